/* A C interface to the code asn1c generates for PersonnelRecord.asn1 and
   AllTypes.asn1, for the benchmarks. Its types stay behind void pointers:
   asn1c's headers define names (PersonnelRecord, Name, ...) that ours do
   too, so no file includes both. */
#ifndef XERRT_BENCH_PEERSHIM_H
#define XERRT_BENCH_PEERSHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum PeerType { PEER_PERSONNEL_RECORDS = 0, PEER_ALL_TYPES = 1 };

/* Decodes one XER document of the type with xer_decode: the value, to be
   given to peerFree, or NULL when the peer refuses the document. */
void* peerDecode(int type, const char* data, size_t length);

/* Frees a value of peerDecode (ASN_STRUCT_FREE); NULL is ignored. */
void peerFree(int type, void* value);

/* Encodes the value with xer_encode, BASIC-XER or (canonical non-zero)
   CANONICAL-XER, into buf of capacity bytes: the length, or -1 when the
   encoder fails or the text does not fit. */
long peerEncode(int type, void* value, int canonical, char* buf, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* XERRT_BENCH_PEERSHIM_H */
