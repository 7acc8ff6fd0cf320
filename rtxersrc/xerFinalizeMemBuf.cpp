#include "xerInternal.h"

int xerFinalizeMemBuf(ASN1MemBuf* pMemBuf) {
  /* Without an owner there is no context to install the text in, nor one to
     record in. */
  if (pMemBuf == nullptr || pMemBuf->ownerCtxt == nullptr) return ERR_BAD_PARAM;
  /* Returned unrecorded: the memory buffer has recorded it in the owner. */
  int stat = rtMemBufPreAllocate(pMemBuf, 1);
  if (stat != 0) return stat;
  /* The NUL follows the data without counting as used, so finalizing again
     installs the same text: packed octets may themselves end in 0x00. */
  pMemBuf->buffer[pMemBuf->usedCount] = 0;
  ASN1BUFFER& b = pMemBuf->ownerCtxt->msgBuffer;
  b.data = pMemBuf->buffer + pMemBuf->startIndex;
  b.size = pMemBuf->usedCount - pMemBuf->startIndex;
  b.isDynamic = 0;  /* the memory stays the memory buffer's */
  b.index = 0;
  b.bitOffset = 8;
  return 0;
}
