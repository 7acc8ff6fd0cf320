#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncOctStr")

int xerEncOctStr(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data, const char* elemName) {
  if (elemName == nullptr) elemName = "OCTET_STRING";
  bool done;
  int stat = xer::encBeginValue(pctxt, nocts == 0, data, elemName, nullptr, &done);
  if (stat != 0 || done) return stat != 0 ? XER_FAIL(pctxt, stat) : 0;
  stat = xerEncHexStrValue(pctxt, nocts, data);
  if (stat == 0) stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
