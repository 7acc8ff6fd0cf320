/* Sample values of the two example modules, written by hand: the record of
 * X.693 Annex A and an AllTypes value with every field present. The types
 * and functions come from the code generated for the modules. */
#ifndef XERRT_EXAMPLES_SAMPLES_H
#define XERRT_EXAMPLES_SAMPLES_H

#include "AllTypesModule.h"
#include "PersonnelRecordModule.h"

#ifdef __cplusplus
extern "C" {
#endif

/* John P Smith, number 51, with two children. */
extern const PersonnelRecord personnelAnnexA;

/* Every field present and none empty, for examples and as the starting
 * point of test values. */
extern const AllTypes allTypesSample;

#ifdef __cplusplus
}
#endif

#endif /* XERRT_EXAMPLES_SAMPLES_H */
