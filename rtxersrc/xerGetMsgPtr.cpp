/*
 * Gives access to the message buffer's start and, as length, its current index.
 */
#include "xerInternal.h"

unsigned char* xerGetMsgPtr(ASN1CTXT* pctxt) { return pctxt->msgBuffer.data; }

int32_t xerGetMsgLen(ASN1CTXT* pctxt) { return static_cast<int32_t>(pctxt->msgBuffer.index); }
