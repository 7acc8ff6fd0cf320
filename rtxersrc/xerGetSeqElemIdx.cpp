#include "xerInternal.h"

int32_t xerGetSeqElemIdx(const char* elemName, const ASN1SeqElemEntry* tab, int32_t count,
                         int32_t startIdx) {
  /* A negative start searches from the first entry; a missing table has none. */
  if (tab == nullptr) return -1;
  for (int32_t i = startIdx < 0 ? 0 : startIdx; i < count; ++i) {
    const char* name = tab[i].name;
    /* The sense is deliberate: an entry that does not match ends the search
       with its index; a match ends it with -1 unless it may be passed over. */
    if (elemName == nullptr || name == nullptr) return i;
    if (!xerCmpText(elemName, name)) return i;
    if (!tab[i].skipOnMatch) return -1;
  }
  return -1;
}
