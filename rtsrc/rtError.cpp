/*
 * Keeps the error record of a context and turns status codes into names and messages. Failing code
 * calls rtErrSetData at each level it returns through, so the stack lists the innermost site
 * first; rtErrFormatTrace prints that record and rtErrReset clears it. Names and texts come from
 * one table, with status 0 handled apart as success.
 */
#include <cstdio>
#include <cstring>

#include "rtInternal.h"

namespace {

struct StatusInfo {
  int status;
  const char* name;
  const char* text;
};

const StatusInfo kStatuses[] = {
    {ERR_NAME_NOT_FOUND, "ERR_NAME_NOT_FOUND", "name not found in the table"},
    {ERR_BAD_OBJID, "ERR_BAD_OBJID", "invalid object identifier"},
    {ERR_NO_MEMORY, "ERR_NO_MEMORY", "out of memory"},
    {ERR_BAD_HEX, "ERR_BAD_HEX", "invalid hexadecimal text"},
    {ERR_BAD_BINARY, "ERR_BAD_BINARY", "invalid binary-digit text"},
    {ERR_BAD_REAL, "ERR_BAD_REAL", "invalid real value"},
    {ERR_STRING_OVERFLOW, "ERR_STRING_OVERFLOW", "value does not fit the buffer"},
    {ERR_BAD_VALUE, "ERR_BAD_VALUE", "invalid value"},
    {ERR_BAD_PARAM, "ERR_BAD_PARAM", "invalid argument"},
    {ERR_TOO_BIG, "ERR_TOO_BIG", "value or size too large for its type or limit"},
    {ERR_BAD_CHAR, "ERR_BAD_CHAR", "invalid character in integer text"},
    {ERR_BAD_STATE, "ERR_BAD_STATE", "not valid in the current state"},
    {ERR_BAD_BASE64, "ERR_BAD_BASE64", "invalid base64 text"},
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED", "operation not supported"},
    {ERR_BUF_OVERFLOW, "ERR_BUF_OVERFLOW", "output does not fit the fixed buffer"},
    {ERR_BAD_UTF8, "ERR_BAD_UTF8", "invalid UTF-8"},
    {ERR_WRITE_FAILED, "ERR_WRITE_FAILED", "write to the output stream failed"},
    {ERR_OPEN_FAILED, "ERR_OPEN_FAILED", "file could not be opened"},
    {ERR_BAD_MODE, "ERR_BAD_MODE", "unsupported stream mode"},
    {ERR_READ_FAILED, "ERR_READ_FAILED", "read from the input stream failed"},
    {ERR_BAD_CHAR_VALUE, "ERR_BAD_CHAR_VALUE", "not a Unicode scalar value"},
    {ERR_NO_STREAM, "ERR_NO_STREAM", "no stream attached"},
    {ERR_XML_PARSE, "ERR_XML_PARSE", "malformed XML"},
    {ERR_XML_DTD, "ERR_XML_DTD", "document type declaration or external entity refused"},
    {ERR_BAD_DATETIME, "ERR_BAD_DATETIME", "impossible date or time"},
    {ERR_MISSING_ELEMENT, "ERR_MISSING_ELEMENT", "mandatory component missing"},
    {ERR_UNEXPECTED_ELEMENT, "ERR_UNEXPECTED_ELEMENT", "unexpected element or text"},
    {ERR_CONSTRAINT, "ERR_CONSTRAINT", "a value outside the constraints of its type"},
    {ERR_XML_ENCODING, "ERR_XML_ENCODING", "an XML declaration names an encoding other than UTF-8"},
};

// Linear search; nullptr means the status is not in the table, and both callers must handle that.
const StatusInfo* findStatus(int stat) {
  for (const auto& s : kStatuses)
    if (s.status == stat) return &s;
  return nullptr;
}

}  // namespace

extern "C" {

// Returns stat unchanged, so a caller can record a failure and return it in one expression. A stat
// of 0 leaves the record alone: success does not clear an earlier error.
int rtErrSetData(ASN1ErrInfo* pErrInfo, int stat, const char* module, int lineno) {
  if (pErrInfo == nullptr || stat == 0) return stat;
  // A different status starts a new trace, while the same status adds a further site to the
  // present one.
  if (pErrInfo->status != stat) {
    pErrInfo->status = stat;
    pErrInfo->stkx = 0;
    pErrInfo->lost = 0;
  }
  // When the stack is full, the earliest sites stay and later ones are only counted, up to 255.
  // Three sites too many leave lost at 3.
  if (pErrInfo->stkx < ASN_K_MAXERRSTK) {
    ASN1ErrLocn& l = pErrInfo->stack[pErrInfo->stkx++];
    // Only the pointer is kept, so the module string must outlive the record.
    l.module = module;
    l.lineno = lineno;
  } else if (pErrInfo->lost < 255) {
    ++pErrInfo->lost;
  }
  return stat;
}

void rtErrReset(ASN1CTXT* pctxt) {
  if (pctxt == nullptr) return;
  pctxt->errorInfo.status = 0;
  pctxt->errorInfo.stkx = 0;
  pctxt->errorInfo.lost = 0;
}

const char* rtErrStatusName(int stat) {
  if (stat == 0) return "OK";
  const StatusInfo* s = findStatus(stat);
  // An unknown status gives nullptr here, whereas rtErrStatusText gives a fixed text, so callers
  // of this one need their own fallback.
  return s ? s->name : nullptr;
}

const char* rtErrStatusText(int stat) {
  if (stat == 0) return "success";
  const StatusInfo* s = findStatus(stat);
  return s ? s->text : "unknown status";
}

// Returns the length of the whole trace without the closing NUL, even when buf was too small. A
// caller can measure with a null buf and then allocate that length plus 1.
size_t rtErrFormatTrace(const ASN1CTXT* pctxt, char* buf, size_t bufsize) {
  if (buf == nullptr) bufsize = 0;  // measure only
  if (bufsize > 0) buf[0] = '\0';
  if (pctxt == nullptr || pctxt->errorInfo.status == 0) return 0;
  const ASN1ErrInfo& e = pctxt->errorInfo;
  size_t total = 0;
  // Appends one formatted piece, cutting at the end of buf as snprintf does.
  auto put = [&](int n) {
    if (n > 0) total += static_cast<size_t>(n);
  };
  // Once total reaches bufsize, room is 0 and at is null, so snprintf only measures. With a
  // bufsize of 10 and a first piece of 30 characters, 9 are stored, total becomes 30, and later
  // pieces just add their lengths.
  auto room = [&]() -> size_t { return total < bufsize ? bufsize - total : 0; };
  auto at = [&]() -> char* { return total < bufsize ? buf + total : nullptr; };
  const char* name = rtErrStatusName(e.status);
  put(std::snprintf(at(), room(), "status %d %s: %s\n", e.status, name ? name : "(unknown)",
                    rtErrStatusText(e.status)));
  for (unsigned i = 0; i < e.stkx; ++i)
    put(std::snprintf(at(), room(), "  at %s:%d\n", e.stack[i].module ? e.stack[i].module : "?",
                      e.stack[i].lineno));
  if (e.lost != 0) put(std::snprintf(at(), room(), "  (%u outer sites not kept)\n", e.lost));
  return total;
}

}  // extern "C"
