#ifndef XERINTERNAL_H
#define XERINTERNAL_H

/* Private to the library: the failure macros and the internal routines that
   several units share. Never installed. */

#include "asn1xer.h"

/* Each unit defines XER_UNIT, its relative source path, before using these:
     #define XER_UNIT "..\\..\\rtxersrc\\xerEncInt"
   XER_FAIL records stat under the unit and the current line and returns it;
   XER_FAIL_UNIT does the same for a step carried out on behalf of another
   unit. */
#define XER_FAIL(pctxt, stat) rtErrSetData(&(pctxt)->errorInfo, (stat), XER_UNIT, __LINE__)
#define XER_FAIL_UNIT(pctxt, stat, unit) rtErrSetData(&(pctxt)->errorInfo, (stat), (unit), __LINE__)

#define XER_UNIT_OF(name) "..\\..\\rtxersrc\\" name

#ifdef __cplusplus
extern "C" {
#endif

/* Writes prefix and then name, each unchanged; a null prefix writes nothing
   at all. Returns the first failure of rtWriteBytes unrecorded. */
int xerCopyPrefixedText(ASN1CTXT* pctxt, const char* prefix, const char* name);

/* Writes length bytes through the escape table of character data, staged
   in 80-byte pieces. Records failures under xerPutCharStr. */
int xerPutCharStr(ASN1CTXT* pctxt, const char* text, int32_t length);

/* Writes one character as escaped UTF-8. Records failures under xerEncChar. */
int xerEncChar(ASN1CTXT* pctxt, uint32_t ch);

/* Writes ' name="value"' for each pair of a null-terminated array of name and
   value pointers (null: nothing), each value escaped for an attribute: &amp;
   &lt; &quot; and &#9; &#10; &#13;. Records failures under xerPutAttributes. */
int xerPutAttributes(ASN1CTXT* pctxt, const char* const* attrs);

/* The steps of open-type capture, shared by the capture handler and
   ASN1CXerOpenType; they return a status and record nothing of their own.
   The start tag "<name>", with xerPutAttributes between name and ">"; the
   character data escaped as non-canonical content whatever the flags; the
   empty-element check (1: the last tag was name's start tag and now ends in
   "/>"; 0: it was not; or a status); and the end tag "</name>", for an
   element that the check did not close. */
int xerCaptureStartTag(ASN1CTXT* pctxt, const char* name, const char* const* attrs);
int xerCaptureCharData(ASN1CTXT* pctxt, const char* chars, size_t length);
int xerCaptureEmptyElement(ASN1CTXT* pctxt, const char* name);
int xerCaptureEndTag(ASN1CTXT* pctxt, const char* name);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstring>

/* Writes an element whose content is the len bytes of text (or, when
   emptyElement, <text/>) as one write: the indentation and start tag as
   xerEncStartElement writes them, the content, and the end tag, leaving
   WRITER_END_TAG; returns 1. Returns 0 and writes nothing when the name is
   null or empty or the element, indentation included, does not fit
   xer::kTagBuf: the caller then writes it in pieces. A failed write has
   written nothing; it is recorded as a failure of the start tag's line break
   (xerEncNewLine, xerEncIndent, xerEncStartElement; only the last when
   canonical) and returned for the caller to record again; the writer state
   is then unchanged. */
int xerEncJoinedElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                        const char* text, size_t len, bool emptyElement);

namespace xer {

/* Tags are assembled in a local buffer of this size and written in one call,
   together with the indentation of up to kJoinLevels levels before them;
   longer ones go out in pieces. */
constexpr size_t kTagBuf = 256;
constexpr unsigned kJoinLevels = 40;

constexpr char kSpaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
static_assert(1 + (3 * kJoinLevels + 15) / 16 * 16 < kTagBuf, "indentation blocks fit the buffer");

/* A line break and 3 spaces per level at p, copied in whole blocks of spaces
   (up to 15 bytes beyond the end, which kTagBuf leaves room for). */
inline unsigned char* putIndent(unsigned char* p, unsigned level) {
  *p++ = '\n';
  const size_t n = 3 * static_cast<size_t>(level);
  for (size_t i = 0; i < n; i += sizeof kSpaces) std::memcpy(p + i, kSpaces, sizeof kSpaces);
  return p + n;
}

/* Copies text up to its NUL; null when it does not end before limit. Names
   are short, so a byte loop that measures as it copies beats strlen and
   memcpy. */
inline unsigned char* putText(unsigned char* p, const unsigned char* limit, const char* text) {
  for (; *text != '\0'; ++text) {
    if (p == limit) return nullptr;
    *p++ = static_cast<unsigned char>(*text);
  }
  return p;
}

/* The X.680 names of the control characters 0 to 31, by value, as escape
   elements of character strings use them. */
constexpr const char* kControlNames[32] = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs",  "ht",  "lf",
    "vt",  "ff",  "cr",  "so",  "si",  "dle", "dc1", "dc2", "dc3", "dc4", "nak",
    "syn", "etb", "can", "em",  "sub", "esc", "is4", "is3", "is2", "is1"};

/* The element of a BMPString or UniversalString: each character as escaped
   UTF-8 through xerEncChar; failures recorded under unit. */
template <typename Ch>
int encCharArray(ASN1CTXT* pctxt, uint32_t count, const Ch* data, const char* elemName,
                 const char* unit) {
  if (count != 0 && data == nullptr) return XER_FAIL_UNIT(pctxt, ERR_BAD_PARAM, unit);
  int stat = xerEncStartElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  pctxt->writerState = WRITER_CONTENT;
  for (uint32_t i = 0; i < count; ++i) {
    stat = xerEncChar(pctxt, data[i]);
    if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  }
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

/* Decodes the message text into characters of type Ch (the low bits of each)
   taken from the heap; failures recorded under unit. A null allocation for
   an empty text fails only when nullEmptyFails. The count and data are set
   once the memory is there; a decoding failure keeps what was stored. */
template <typename Ch>
int decCharArray(ASN1CTXT* pctxt, uint32_t* pcount, Ch** pdata, bool nullEmptyFails,
                 const char* unit) {
  const unsigned char* text =
      pctxt->msgBuffer.data != nullptr ? pctxt->msgBuffer.data + pctxt->msgBuffer.index : nullptr;
  const int32_t n = rtUTF8Len(text);
  if (n < 0) return XER_FAIL_UNIT(pctxt, n, unit);
  auto* data = static_cast<Ch*>(rtMemHeapAlloc(&pctxt->memHeap, static_cast<size_t>(n) * sizeof(Ch)));
  if (data == nullptr && (n != 0 || nullEmptyFails)) return XER_FAIL_UNIT(pctxt, ERR_NO_MEMORY, unit);
  *pcount = static_cast<uint32_t>(n);
  *pdata = data;
  for (int32_t i = 0; i < n; ++i) {
    size_t used = 0x7FFFFFFF;  // the text is NUL-terminated; the decoder stops there
    const int32_t ch = rtUTF8DecodeChar(pctxt, text, &used);
    if (ch < 0) return XER_FAIL_UNIT(pctxt, ch, unit);
    // A 16-bit array holds the Basic Multilingual Plane only; cutting a wider
    // character to its low bits would make it another character.
    if (sizeof(Ch) < 4 && ch > 0xFFFF) return XER_FAIL_UNIT(pctxt, ERR_BAD_VALUE, unit);
    data[i] = static_cast<Ch>(ch);
    text += used;
  }
  return 0;
}

/* A value's element: joined as above when it can be, else the start tag,
   WRITER_CONTENT, the content through writeContent() and the end tag.
   text and len are the content as the joined write gives it. Failures are
   recorded under unit. */
template <typename WriteContent>
int encValueElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                    const char* text, size_t len, bool emptyElement, WriteContent writeContent,
                    const char* unit) {
  int stat = xerEncJoinedElement(pctxt, elemName, attributes, text, len, emptyElement);
  if (stat > 0) return 0;
  if (stat < 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncStartElement(pctxt, elemName, attributes);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  pctxt->writerState = WRITER_CONTENT;
  stat = writeContent();
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

/* A GeneralizedTime or UTCTime string, read by parse, as a dateTime element
   through xerEncAscCharStr; failures recorded under unit. */
inline int encTimeElement(ASN1CTXT* pctxt, const char* value, const char* elemName,
                          int (*parse)(ASN1CTXT*, const char*, ASN1DateTime*), const char* unit) {
  ASN1DateTime dt;
  int stat = parse(pctxt, value, &dt);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  char buf[46];  // 45 characters and the NUL: the longest dateTime of a GeneralizedTime
  char* text = buf;
  stat = rtMakeXmlDateTime(pctxt, &dt, &text, sizeof buf);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncAscCharStr(pctxt, text, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

/* The dateTime text of the message read and made again by make into a
   string from the heap, which *ppvalue then receives; failures recorded
   under unit, *ppvalue unchanged. */
inline int decTimeText(ASN1CTXT* pctxt, const char** ppvalue,
                       int (*make)(ASN1CTXT*, const ASN1DateTime*, char**, size_t),
                       const char* unit) {
  if (ppvalue == nullptr) return XER_FAIL_UNIT(pctxt, ERR_BAD_PARAM, unit);
  const char* text = pctxt->msgBuffer.data != nullptr
                         ? reinterpret_cast<const char*>(pctxt->msgBuffer.data + pctxt->msgBuffer.index)
                         : nullptr;
  ASN1DateTime dt;
  int stat = rtParseXmlDateTime(pctxt, text, &dt);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  char* value = nullptr;
  stat = make(pctxt, &dt, &value, 0);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  *ppvalue = value;
  return 0;
}

}  // namespace xer
#endif /* __cplusplus */

#endif /* XERINTERNAL_H */
