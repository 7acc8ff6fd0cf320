#ifndef XERRT_RECORDCODEC_H
#define XERRT_RECORDCODEC_H

// A record holding every primitive type, written with the encoders and read
// back by a handler of the kind generated code derives from
// ASN1XERSAXDecodeHandler. Shared by the end-to-end tests and the reader
// benchmarks.

#include <string.h>

#include <string>
#include <vector>

#include "asn1xer.hpp"

struct Item {
  int32_t n = 0;
  std::string s;
  bool operator==(const Item& o) const { return n == o.n && s == o.s; }
};

struct Record {
  int32_t i = 0;
  uint32_t u = 0;
  int64_t big = 0;
  uint8_t flag = 0;
  double r = 0;
  double special = 0;  // written as an empty element when not finite
  std::vector<unsigned char> octets;
  uint32_t bitCount = 0;
  std::vector<unsigned char> bits;
  std::vector<uint32_t> oid;
  std::string ascii;  // 8-bit text, control characters among it
  std::string utf8;
  std::vector<Item> items;
};

// Writes <Rec> at the context's current level; 0 or the first failure.
inline int writeRecord(ASN1CTXT* c, const Record& v) {
  int stat = xerEncStartElement(c, "Rec", nullptr);
  ++c->indentLevel;
  ASN1OBJID oid{};
  oid.arcCount = static_cast<uint32_t>(v.oid.size());
  for (size_t k = 0; k < v.oid.size(); ++k) oid.arcs[k] = v.oid[k];
  if (stat == 0) stat = xerEncInt(c, v.i, "i");
  if (stat == 0) stat = xerEncUInt(c, v.u, "u");
  if (stat == 0) stat = xerEncInt64(c, v.big, "big");
  if (stat == 0) stat = xerEncBool(c, v.flag, "flag");
  if (stat == 0) stat = xerEncReal(c, v.r, "r");
  if (stat == 0) stat = xerEncReal(c, v.special, "special");
  if (stat == 0) stat = xerEncOctStr(c, static_cast<uint32_t>(v.octets.size()), v.octets.data(), "os");
  if (stat == 0) stat = xerEncBitStr(c, v.bitCount, v.bits.data(), "bs", ASN1STRTYPE_BINARY);
  if (stat == 0) stat = xerEncObjId(c, &oid, "oid");
  if (stat == 0) stat = xerEncAscCharStr(c, v.ascii.c_str(), "ascii");
  if (stat == 0) stat = xerEncAscCharStr(c, v.utf8.c_str(), "utf8");
  if (stat == 0) stat = xerEncStartElement(c, "items", nullptr);
  ++c->indentLevel;
  for (const Item& it : v.items) {
    if (stat == 0) stat = xerEncStartElement(c, "Item", nullptr);
    ++c->indentLevel;
    if (stat == 0) stat = xerEncInt(c, it.n, "n");
    if (stat == 0) stat = xerEncAscCharStr(c, it.s.c_str(), "s");
    --c->indentLevel;
    if (stat == 0) stat = xerEncEndElement(c, "Item");
  }
  --c->indentLevel;
  if (stat == 0) stat = xerEncEndElement(c, "items");
  --c->indentLevel;
  if (stat == 0) stat = xerEncEndElement(c, "Rec");
  return stat;
}

// Decodes <Rec> elements (alone, or inside any container element) into
// records. A decoder's failure stops the parse through throwSAXException;
// an element of no known name fails with ERR_NAME_NOT_FOUND.
class RecordHandler : public ASN1XERSAXDecodeHandler {
 public:
  enum Kind { NONE, CONTAINER, REC, ITEM, INT, UINT, INT64, BOOL, REAL, SPECIAL, OCTETS, BITS, OID, ASCII, UTF8, N, S };

  explicit RecordHandler(ASN1MessageBufferIF& buffer) : msgBuf(&buffer) {
    rtMemBufInit(buffer.getCtxtPtr(), &memBuf, 256);
  }
  ~RecordHandler() override { rtMemBufFree(&memBuf); }
  RecordHandler(const RecordHandler&) = delete;
  RecordHandler& operator=(const RecordHandler&) = delete;

  std::vector<Record> records;
  // When false, each record is dropped once complete, with the heap memory
  // its decoders took; only the count and a checksum stay.
  bool keep = true;
  uint64_t count = 0;
  uint64_t checksum = 0;

  void startElement(const char*, const char*, const char* qName, const char* const*) override {
    ++level;
    if (leaf != NONE) {  // an empty element inside a value
      if (leaf == ASCII || leaf == UTF8 || leaf == S) {
        int ch = xerGetEscapeChar(qName);
        if (ch < 0) throwSAXException(ERR_BAD_VALUE, __FILE__, __LINE__);
        char c = static_cast<char>(ch);
        append(&c, 1);
      } else {  // <true/>, <PLUS-INFINITY/>: the name is the value's text
        append(qName, static_cast<uint32_t>(strlen(qName)));
      }
      return;
    }
    Kind k = kindOf(qName);
    if (k == NONE) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if (k == REC) {
      records.emplace_back();
    } else if (k == ITEM) {
      if (records.empty()) throwSAXException(ERR_BAD_STATE, __FILE__, __LINE__);
      records.back().items.emplace_back();
    } else if (k != CONTAINER) {
      if (records.empty()) throwSAXException(ERR_BAD_STATE, __FILE__, __LINE__);
      leaf = k;
      leafLevel = level;
      rtMemBufReset(&memBuf);
    }
  }

  void characters(const char* text, uint32_t length) override {
    if (leaf != NONE) append(text, length);
  }

  void endElement(const char*, const char*, const char* qName) override {
    if (leaf != NONE && level == leafLevel) {
      decodeLeaf();
      leaf = NONE;
    } else if (leaf == NONE && kindOf(qName) == REC) {
      const Record& r = records.back();
      ++count;
      checksum += static_cast<uint64_t>(r.i) + r.u + r.items.size() + r.utf8.size();
      if (!keep) {
        records.clear();
        rtMemHeapFreeAll(&msgBuf->getCtxtPtr()->memHeap);
      }
    }
    --level;
  }

 private:
  static Kind kindOf(const char* name) {
    static const struct {
      const char* name;
      Kind kind;
    } names[] = {{"Recs", CONTAINER}, {"items", CONTAINER}, {"Rec", REC},     {"Item", ITEM},
                 {"i", INT},          {"u", UINT},          {"big", INT64},   {"flag", BOOL},
                 {"r", REAL},         {"special", SPECIAL},    {"os", OCTETS},   {"bs", BITS},
                 {"oid", OID},        {"ascii", ASCII},     {"utf8", UTF8},   {"n", N},
                 {"s", S}};
    for (const auto& e : names)
      if (strcmp(e.name, name) == 0) return e.kind;
    return NONE;
  }

  void append(const char* text, uint32_t length) {
    int stat = rtMemBufAppend(&memBuf, text, length);
    if (stat != 0) throwSAXException(stat, __FILE__, __LINE__);
  }

  void decodeLeaf() {
    ASN1CTXT* c = finalizeMemBuf(msgBuf, memBuf);
    Record& r = records.back();
    int stat = 0;
    const char* text = nullptr;
    switch (leaf) {
      case INT: stat = xerDecInt(c, &r.i); break;
      case UINT: stat = xerDecUInt(c, &r.u); break;
      case INT64: stat = xerDecInt64(c, &r.big); break;
      case BOOL: stat = xerDecBool(c, &r.flag); break;
      case REAL: stat = xerDecReal(c, &r.r); break;
      case SPECIAL: stat = xerDecReal(c, &r.special); break;
      case OCTETS: {
        ASN1DynOctStr os{};
        stat = xerDecDynOctStr(c, &os);
        if (stat == 0) r.octets.assign(os.data, os.data + os.octetCount);
        break;
      }
      case BITS: {
        ASN1DynBitStr bs{};
        stat = xerDecDynBitStr(c, &bs);
        if (stat == 0) {
          r.bitCount = bs.bitCount;
          r.bits.assign(bs.data, bs.data + (bs.bitCount + 7) / 8);
        }
        break;
      }
      case OID: {
        ASN1OBJID oid{};
        stat = xerDecObjId(c, &oid);
        if (stat == 0) r.oid.assign(oid.arcs, oid.arcs + oid.arcCount);
        break;
      }
      case ASCII:
        stat = xerDecDynAscCharStr(c, &text);
        if (stat == 0) r.ascii = text;
        break;
      case UTF8:
        stat = xerDecDynUTF8Str(c, &text);
        if (stat == 0) r.utf8 = text;
        break;
      case N:
        if (r.items.empty()) throwSAXException(ERR_BAD_STATE, __FILE__, __LINE__);
        stat = xerDecInt(c, &r.items.back().n);
        break;
      case S:
        if (r.items.empty()) throwSAXException(ERR_BAD_STATE, __FILE__, __LINE__);
        stat = xerDecDynUTF8Str(c, &text);
        if (stat == 0) r.items.back().s = text;
        break;
      default: break;
    }
    if (stat != 0) throwSAXException(stat, __FILE__, __LINE__);
  }

  ASN1MessageBufferIF* msgBuf;
  ASN1MemBuf memBuf;
  Kind leaf = NONE;
  int32_t leafLevel = 0;
};

#endif  // XERRT_RECORDCODEC_H
