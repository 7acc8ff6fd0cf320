#include <cstring>

#include "xerCapture.h"
#include "xerLeafWriter.h"

/* The capture steps record nothing of their own; what they call records on
   the capture context. */

namespace {

/* prefix, name and ">" in one write when they fit a tag buffer. */
int putTag(ASN1CTXT* pctxt, const char* prefix, const char* name) {
  unsigned char buf[xer::kTagBuf];
  const unsigned char* const limit = buf + sizeof buf;
  unsigned char* p = xer::putText(buf, limit, prefix);
  if (p != nullptr && name != nullptr) p = xer::putText(p, limit, name);
  if (p != nullptr && p != limit) {
    *p++ = '>';
    return rtWriteBytes(pctxt, buf, static_cast<size_t>(p - buf));
  }
  int stat = xerCopyPrefixedText(pctxt, prefix, name);
  return stat != 0 ? stat : rtWriteBytes(pctxt, ">", 1);
}

}  // namespace

int xerCaptureStartTag(ASN1CTXT* pctxt, const char* name, const char* const* attrs) {
  if (attrs == nullptr || attrs[0] == nullptr) return putTag(pctxt, "<", name);
  int stat = xerCopyPrefixedText(pctxt, "<", name);
  if (stat == 0) stat = xerPutAttributes(pctxt, attrs);
  if (stat == 0) stat = rtWriteBytes(pctxt, ">", 1);
  return stat;
}

/* Always the escaping of non-canonical character data, whatever the
   capture context's flags: a carriage return must stay "&#13;" to survive
   being read again. */
int xerCaptureCharData(ASN1CTXT* pctxt, const char* chars, size_t length) {
  const uint16_t flags = pctxt->optionFlags;
  pctxt->optionFlags = static_cast<uint16_t>(flags & ~FLAG_CANONICAL);
  /* The escaping writer takes a 32-bit length; longer text goes in parts. */
  const size_t kMaxPart = 0x40000000;
  int stat = 0;
  while (length != 0 && stat == 0) {
    const size_t part = length < kMaxPart ? length : kMaxPart;
    stat = xerPutCharStr(pctxt, chars, static_cast<int32_t>(part));
    chars += part;
    length -= part;
  }
  pctxt->optionFlags = flags;
  return stat;
}

/* Start tags are written whole, with their attributes quoted and escaped,
   and character data is escaped, so the last ">" ends the last tag and the
   "<" before it begins that tag. It is the start tag of name when it does
   not end in "/>" and its text up to the first space is name. */
int xerCaptureEmptyElement(ASN1CTXT* pctxt, const char* name) {
  ASN1BUFFER& b = pctxt->msgBuffer;
  if (name == nullptr || b.data == nullptr || b.index < 2) return 0;
  const unsigned char* const gt = b.data + b.index - 1;
  if (*gt != '>' || gt[-1] == '/') return 0;
  const unsigned char* lt = gt;
  while (lt != b.data && *--lt != '<') {
  }
  if (*lt != '<') return 0;
  const unsigned char* const tagName = lt + 1;
  const void* space = std::memchr(tagName, ' ', static_cast<size_t>(gt - tagName));
  const size_t len = static_cast<size_t>(
      (space != nullptr ? static_cast<const unsigned char*>(space) : gt) - tagName);
  if (len != std::strlen(name) || std::memcmp(tagName, name, len) != 0) return 0;
  --b.index;
  const int stat = rtWriteBytes(pctxt, "/>", 2);
  if (stat != 0) {
    ++b.index;  // the ">" is still there: a failed write leaves the buffer as it was
    return stat;
  }
  return 1;
}

int xerCaptureEndTag(ASN1CTXT* pctxt, const char* name) { return putTag(pctxt, "</", name); }

/* Character data is escaped, so scanning back from the end the first ">"
   ends the last tag, and a carriage return reads "&#13;". */
void xerCaptureDropBlank(ASN1CTXT* pctxt, int atEnd) {
  ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.data == nullptr) return;
  size_t i = b.index;
  while (i != 0) {
    const unsigned char c = b.data[i - 1];
    if (c == ' ' || c == '\t' || c == '\n') {
      --i;
    } else if (c == ';' && i >= 5 && std::memcmp(b.data + i - 5, "&#13;", 5) == 0) {
      i -= 5;
    } else if (c == '>' && atEnd) {
      break;
    } else {
      return;
    }
  }
  b.index = static_cast<uint32_t>(i);
}

int xerCaptureIsBlank(const char* chars, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = chars[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return 0;
  }
  return 1;
}
