// The floor of the encode benchmarks: hand-written encoders for exactly the
// values of recordsData.hpp that produce the library's bytes with direct
// copies and std::to_chars into one buffer, with nothing general about
// them (no writer state, no calls per element).
#ifndef XERRT_BENCH_RECORDSFLOOR_HPP
#define XERRT_BENCH_RECORDSFLOOR_HPP

#include <stddef.h>

#include "AllTypesModule.h"
#include "PersonnelRecordModule.h"

namespace recbench {

// Each writes one whole document (as recordsData.hpp's encodePersonnel and
// encodeAllTypes do) into buf of capacity bytes and returns its length, or
// 0 when it does not fit or a value needs what the floor does not write
// (escape elements for control characters).
size_t floorPersonnel(char* buf, size_t capacity, const PersonnelRecords& records, bool canonical);
size_t floorAllTypes(char* buf, size_t capacity, const AllTypes& value, bool canonical);

}  // namespace recbench

#endif  // XERRT_BENCH_RECORDSFLOOR_HPP
