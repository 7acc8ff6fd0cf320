// The code xerrt-gen writes for the LDAP module: messages of every
// protocolOp alternative round-trip through both readers in BASIC-XER and
// CANONICAL-XER, over the alternatives, OPTIONALs and DEFAULTs below them;
// the module says EXTENSIBILITY IMPLIED, so unknown elements of its
// SEQUENCEs are skipped, which the same module without it refuses.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LDAP_Without_Implied_ExtensibilityDec.hpp"
#include "Lightweight_Directory_Access_Protocol_V3Dec.hpp"
#include "ldapValues.h"
#include "moduleTest.hpp"

namespace {

namespace k {
// The codecs passed as K to the test helpers. They carry the names of the C types they serve, so
// they need a namespace of their own: k::LDAPMessage is the codec, LDAPMessage the struct. The
// second belongs to the module without EXTENSIBILITY IMPLIED and decodes the same documents.
XER_CODEC(LDAPMessage)
XER_CODEC(Closed_LDAPMessage)
}  // namespace k

using modtest::ValueHeap;
using modtest::roundTrip;

ASN1DynOctStr str(const char* text) {
  ASN1DynOctStr o{};
  o.octetCount = static_cast<uint32_t>(std::strlen(text));
  o.data = reinterpret_cast<const unsigned char*>(text);
  return o;
}

TEST(Ldap, EveryProtocolOpRoundTrips) {
  // Counts through the tags, so they must be consecutive from the first to the last operation: at
  // a gap ldapMessage would return ERR_BAD_VALUE and the assertion below stop the test.
  for (int alt = LDAPMessage_protocolOp_bindRequest; alt <= LDAPMessage_protocolOp_intermediateResponse; ++alt) {
    SCOPED_TRACE(alt);
    ValueHeap heap;
    LDAPMessage v;
    ASSERT_EQ(0, ldapMessage(heap.ctx(), alt, 17, &v));
    ASSERT_EQ(alt, v.protocolOp.t);
    roundTrip<k::LDAPMessage>(v);
  }
}

// A change to the message that ldapMessage builds for an alternative.
struct Case {
  const char* name;
  int alternative;
  // Runs after the message is built and before it is encoded. It gets the context so that whatever
  // it adds can come from the same heap and live as long as the message.
  std::function<void(ASN1CTXT*, LDAPMessage&)> change;
};

TEST(Ldap, OptionalsDefaultsAndAlternativesRoundTrip) {
  const std::vector<Case> cases = {
      {"messageID 0, unbind", LDAPMessage_protocolOp_unbindRequest,
       [](ASN1CTXT*, LDAPMessage& v) { v.messageID = 0; }},
      {"messageID maxInt", LDAPMessage_protocolOp_delRequest,
       [](ASN1CTXT*, LDAPMessage& v) { v.messageID = 2147483647; }},
      {"controls: criticality absent, given FALSE (the DEFAULT), no value", LDAPMessage_protocolOp_searchRequest,
       [](ASN1CTXT* c, LDAPMessage& v) {
         // Three controls from one: the first copy drops criticality, the second keeps its
         // presence bit but says FALSE, the third starts from zeroed memory. The copies are
         // shallow and share the strings and value octets of the original.
         auto* ctl = static_cast<Control*>(rtMemHeapAllocZ(&c->memHeap, 3 * sizeof(Control)));
         ctl[0] = v.controls.elem[0];
         ctl[0].m.criticalityPresent = 0;
         ctl[1] = v.controls.elem[0];
         ctl[1].criticality = 0;
         // Only the mandatory type is set; the zeroed bits leave both criticality and value
         // absent.
         ctl[2].controlType = str("1.3.6.1.4.1.42.2.27.8.5.1");
         v.controls.n = 3;
         v.controls.elem = ctl;
       }},
      {"controls present and empty", LDAPMessage_protocolOp_abandonRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         // The bit says present and the count says empty, a list that must not come back as an
         // absent one.
         v.m.controlsPresent = 1;
         v.controls.n = 0;
       }},
      {"bind: simple authentication", LDAPMessage_protocolOp_bindRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         // Tag and union member change together: simple overlays the sasl fields filled by
         // ldapMessage, which are lost here.
         v.protocolOp.u.bindRequest.authentication.t = AuthenticationChoice_simple;
         v.protocolOp.u.bindRequest.authentication.u.simple = str("s3cr\xC3\xABt");
       }},
      {"bind: SASL without credentials, anonymous name", LDAPMessage_protocolOp_bindRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         v.protocolOp.u.bindRequest.name = str("");
         v.protocolOp.u.bindRequest.authentication.u.sasl.m.credentialsPresent = 0;
       }},
      {"bind response: no referral, no server credentials", LDAPMessage_protocolOp_bindResponse,
       [](ASN1CTXT*, LDAPMessage& v) {
         v.protocolOp.u.bindResponse.m.referralPresent = 0;
         v.protocolOp.u.bindResponse.m.serverSaslCredsPresent = 0;
       }},
      {"search: base scope, no attributes, types only", LDAPMessage_protocolOp_searchRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         SearchRequest& s = v.protocolOp.u.searchRequest;
         s.scope.value = SearchRequest_scope_baseObject;
         s.derefAliases.value = SearchRequest_derefAliases_derefAlways;
         s.sizeLimit = 0;
         s.timeLimit = 2147483647;
         s.typesOnly = 1;
         // n alone makes the list empty; elem still points at the three old names.
         s.attributes.n = 0;
         v.m.controlsPresent = 0;
       }},
      {"search: extensibleMatch with OPTIONALs absent and dnAttributes FALSE given",
       LDAPMessage_protocolOp_searchRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         Filter& f = v.protocolOp.u.searchRequest.filter.u.and_.elem[4];
         f.u.extensibleMatch.m.matchingRulePresent = 0;
         f.u.extensibleMatch.dnAttributes = 0;
         Filter& g = v.protocolOp.u.searchRequest.filter.u.and_.elem[0];
         // Copied after the two changes to f, so g also lacks the matching rule; it then loses its
         // type and dnAttributes. Of the filter's items, f at index 4 gives dnAttributes as FALSE
         // and g at index 0, once an equalityMatch, leaves it out.
         g = f;
         g.u.extensibleMatch.m.typePresent = 0;
         g.u.extensibleMatch.m.dnAttributesPresent = 0;
       }},
      {"search: a filter of one present alone", LDAPMessage_protocolOp_searchRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         Filter& f = v.protocolOp.u.searchRequest.filter;
         f.t = Filter_present;
         f.u.present = str("objectClass");
       }},
      {"search entry: no attributes, an attribute of no values", LDAPMessage_protocolOp_searchResEntry,
       [](ASN1CTXT*, LDAPMessage& v) {
         // Cuts the ten attributes to the first, objectClass, and then empties its value list,
         // leaving an attribute with a type alone.
         v.protocolOp.u.searchResEntry.attributes.n = 1;
         v.protocolOp.u.searchResEntry.attributes.elem[0].vals.n = 0;
       }},
      {"results: no referral, other codes", LDAPMessage_protocolOp_modifyResponse,
       [](ASN1CTXT*, LDAPMessage& v) {
         v.protocolOp.u.modifyResponse.m.referralPresent = 0;
         v.protocolOp.u.modifyResponse.resultCode.value = LDAPResult_resultCode_other;
       }},
      {"modify DN: no newSuperior, keep the old RDN", LDAPMessage_protocolOp_modDNRequest,
       [](ASN1CTXT*, LDAPMessage& v) {
         v.protocolOp.u.modDNRequest.m.newSuperiorPresent = 0;
         v.protocolOp.u.modDNRequest.deleteoldrdn = 0;
       }},
      {"extended request: no value", LDAPMessage_protocolOp_extendedReq,
       [](ASN1CTXT*, LDAPMessage& v) { v.protocolOp.u.extendedReq.m.requestValuePresent = 0; }},
      {"extended response: every OPTIONAL absent", LDAPMessage_protocolOp_extendedResp,
       [](ASN1CTXT*, LDAPMessage& v) {
         // Zeroing the whole of m clears every presence bit at once, whatever their number.
         std::memset(&v.protocolOp.u.extendedResp.m, 0, sizeof v.protocolOp.u.extendedResp.m);
         v.protocolOp.u.extendedResp.resultCode.value = ExtendedResponse_resultCode_success;
       }},
      {"intermediate response: both OPTIONALs absent", LDAPMessage_protocolOp_intermediateResponse,
       [](ASN1CTXT*, LDAPMessage& v) {
         std::memset(&v.protocolOp.u.intermediateResponse.m, 0, sizeof v.protocolOp.u.intermediateResponse.m);
       }},
      {"octets of every value, markup and a NUL", LDAPMessage_protocolOp_compareRequest,
       [](ASN1CTXT* c, LDAPMessage& v) {
         // Octet i has the value i, so 256 octets cover 0 to 255. The first is NUL, which is why
         // the length is set directly and str is not used.
         auto* all = static_cast<unsigned char*>(rtMemHeapAlloc(&c->memHeap, 256));
         for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
         v.protocolOp.u.compareRequest.ava.assertionValue.octetCount = 256;
         v.protocolOp.u.compareRequest.ava.assertionValue.data = all;
         // Octet strings are written as hex digits, so these six characters come out as
         // 636E3D3C263E and need no escaping.
         v.protocolOp.u.compareRequest.entry = str("cn=<&>");
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    LDAPMessage v;
    ASSERT_EQ(0, ldapMessage(heap.ctx(), row.alternative, 5, &v));
    row.change(heap.ctx(), v);
    roundTrip<k::LDAPMessage>(v);
  }
}

// Unknown elements in LDAP's SEQUENCEs, inserted into a message's document
// after the first occurrence of an anchor: skipped with their subtrees
// wherever they stand, the value decoded being the message without them.
// The module without EXTENSIBILITY IMPLIED refuses each at its path.
struct Unknown {
  const char* name;
  int alternative;
  // Matched at its first occurrence in the document, so the end tag of type, for example, picks
  // the first attribute of the entry.
  const char* anchor;  // inserted after it
  const char* inserted;
  // The element path at which the module without EXTENSIBILITY IMPLIED reports the error. Items of
  // a list are numbered from 1 and the first carries no number: filter[5] is the fifth item, a
  // plain control the first.
  const char* closedPath;
  // CANONICAL-XER sorts the items of a SET OF. The AND's items, built as equalityMatch, or, not,
  // present, extensibleMatch, are written as equalityMatch, extensibleMatch, not, or, present, so
  // extensibleMatch moves from filter[5] to filter[2].
  const char* closedCanonicalPath = nullptr;  // where CANONICAL order moves it; null: the same
};

std::string inserted(const std::string& doc, const Unknown& u) {
  const size_t at = doc.find(u.anchor);
  // Without the anchor the text returned is no XML, so the decoding that follows fails instead of
  // passing on an unchanged document.
  if (at == std::string::npos) return "(no anchor " + std::string(u.anchor) + ")";
  return doc.substr(0, at + std::strlen(u.anchor)) + u.inserted + doc.substr(at + std::strlen(u.anchor));
}

TEST(Ldap, UnknownSequenceElementsSkipped) {
  const std::vector<Unknown> cases = {
      {"in LDAPMessage, a subtree holding the names of its components", LDAPMessage_protocolOp_delRequest,
       "</messageID>", "<future><messageID>9</messageID><protocolOp><x a=\"1\">t<y/></x></protocolOp></future>",
       "/LDAPMessage/future"},
      {"first in a SEQUENCE", LDAPMessage_protocolOp_searchRequest, "<searchRequest>", "<first/>",
       "/LDAPMessage/protocolOp/searchRequest/first"},
      {"last in a SEQUENCE, after its last OPTIONAL", LDAPMessage_protocolOp_modDNRequest, "</newSuperior>",
       "<last>text &amp; more</last>", "/LDAPMessage/protocolOp/modDNRequest/last"},
      {"two in a row, in an item of a SEQUENCE OF", LDAPMessage_protocolOp_searchResEntry, "</type>",
       "<one>1</one><two><deep><deeper/></deep></two>",
       "/LDAPMessage/protocolOp/searchResEntry/attributes/partialAttribute/one"},
      {"among the components copied from LDAPResult", LDAPMessage_protocolOp_bindResponse, "</diagnosticMessage>",
       "<resultCode2/>", "/LDAPMessage/protocolOp/bindResponse/resultCode2"},
      {"in a filter's SEQUENCE, beside its DEFAULT", LDAPMessage_protocolOp_searchRequest, "</matchValue>",
       "<caseFolding>on</caseFolding>",
       "/LDAPMessage/protocolOp/searchRequest/filter/and/filter[5]/extensibleMatch/caseFolding",
       "/LDAPMessage/protocolOp/searchRequest/filter/and/filter[2]/extensibleMatch/caseFolding"},
      {"in a Control, after the message's last component", LDAPMessage_protocolOp_searchRequest,
       "</controlValue>", "<extra/>", "/LDAPMessage/controls/control/extra"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    LDAPMessage v;
    ASSERT_EQ(0, ldapMessage(heap.ctx(), row.alternative, 9, &v));
    // Taken from the message before anything is inserted. Each decoded value is compared with it
    // as well as by xerEqual_LDAPMessage, so a difference that the equality function missed could
    // still show in the text.
    const std::string canon = modtest::canonical<k::LDAPMessage>(v);
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(canonical ? "canonical" : "basic");
      std::string doc;
      ASSERT_EQ(0, modtest::encode<k::LDAPMessage>(v, canonical, doc));
      doc = inserted(doc, row);
      modtest::decodeEach<k::LDAPMessage>(doc, [&](const LDAPMessage& got) {
        EXPECT_TRUE(xerEqual_LDAPMessage(&v, &got)) << doc;
        EXPECT_EQ(canon, modtest::canonical<k::LDAPMessage>(got));
      });
      // The same document goes to the other module, which must fail with ERR_NAME_NOT_FOUND at the
      // row's path, the canonical one where the row has one and the document is canonical.
      modtest::refused<k::Closed_LDAPMessage>(
          doc, ERR_NAME_NOT_FOUND,
          canonical && row.closedCanonicalPath != nullptr ? row.closedCanonicalPath : row.closedPath);
    }
  }
}

// Unknown alternatives of LDAP's CHOICEs and unknown identifiers of its
// ENUMERATEDs, put into a message's document in place of a known one: kept
// as the element read and written back unchanged. Without EXTENSIBILITY
// IMPLIED, the module keeps them only where the type has an extension
// marker of its own (protocolOp, resultCode, AuthenticationChoice, Filter,
// scope, operation) and refuses them elsewhere.
struct Kept {
  const char* name;
  int alternative;
  const char* known;     // the first element of this start (or empty) tag,
  const char* knownEnd;  // to the end of this text after it, is replaced by unknown
  const char* unknown;
  std::function<const ASN1TOpenType*(const LDAPMessage&)> held;  // the unknown's record; null if none
  // Otherwise the status that module must fail with: in the rows below, ERR_BAD_VALUE for an
  // unknown identifier of an ENUMERATED and ERR_NAME_NOT_FOUND for an unknown alternative of a
  // CHOICE.
  int closedStatus;     // 0: kept by the module without EXTENSIBILITY IMPLIED too
  const char* closedPath;
  const char* closedCanonicalPath = nullptr;  // where CANONICAL order moves it; null: the same
};

// The fallback text equals no row's unknown element, so a value decoded as something known fails
// the comparison with a readable message.
std::string text(const ASN1TOpenType* o) {
  return o == nullptr ? "(not unknown)" : std::string(reinterpret_cast<const char*>(o->data), o->octetCount);
}

TEST(Ldap, UnknownAlternativesAndIdentifiersKept) {
  using M = LDAPMessage;
  const std::vector<Kept> cases = {
      {"protocolOp alternative of a later version", LDAPMessage_protocolOp_delRequest,
       "<delRequest>", "</delRequest>", "<syncRequest><mode><refreshOnly/></mode><cookie>00FF</cookie></syncRequest>",
       [](const M& m) {
         // In a CHOICE the record is a member of the union, valid only under the unknown_ tag, so
         // t is tested first. An ENUMERATED keeps it in a field beside value instead.
         return m.protocolOp.t == LDAPMessage_protocolOp_unknown_ ? &m.protocolOp.u.unknown_ : nullptr;
       },
       0, nullptr},
      {"resultCode of a later version", LDAPMessage_protocolOp_delResponse, "<notAllowedOnNonLeaf/>", "<notAllowedOnNonLeaf/>",
       "<purple/>",
       [](const M& m) {
         const auto& r = m.protocolOp.u.delResponse.resultCode;
         return r.value == LDAPResult_resultCode_unknown_ ? &r.unknown : nullptr;
       },
       0, nullptr},
      {"resultCode of the copy in BindResponse", LDAPMessage_protocolOp_bindResponse, "<saslBindInProgress/>",
       "<saslBindInProgress/>", "<e-syncRefreshRequired/>",
       [](const M& m) {
         const auto& r = m.protocolOp.u.bindResponse.resultCode;
         return r.value == BindResponse_resultCode_unknown_ ? &r.unknown : nullptr;
       },
       0, nullptr},
      {"authentication choice", LDAPMessage_protocolOp_bindRequest, "<sasl>", "</sasl>",
       "<sicily><x>1</x>\n<y/></sicily>",
       [](const M& m) {
         const auto& a = m.protocolOp.u.bindRequest.authentication;
         return a.t == AuthenticationChoice_unknown_ ? &a.u.unknown_ : nullptr;
       },
       0, nullptr},
      // An alternative whose name sorts last, as present's did: the
      // CANONICAL order of the SET OF stays as it was.
      {"filter alternative, an item of a SET OF", LDAPMessage_protocolOp_searchRequest, "<present>", "</present>",
       "<superiorMatch><attr>cn</attr></superiorMatch>",
       [](const M& m) -> const ASN1TOpenType* {
         // Looked up by tag, not by index, since the item's place depends on the encoding: fourth
         // of five in BASIC-XER, last in CANONICAL-XER.
         const Filter_and& items = m.protocolOp.u.searchRequest.filter.u.and_;
         for (uint32_t i = 0; i < items.n; ++i)
           if (items.elem[i].t == Filter_unknown_) return &items.elem[i].u.unknown_;
         return nullptr;
       },
       0, nullptr},
      {"scope identifier", LDAPMessage_protocolOp_searchRequest, "<wholeSubtree/>", "<wholeSubtree/>",
       "<subordinateSubtree/>",
       [](const M& m) {
         const auto& r = m.protocolOp.u.searchRequest.scope;
         return r.value == SearchRequest_scope_unknown_ ? &r.unknown : nullptr;
       },
       0, nullptr},
      {"derefAliases identifier, extensible by the module alone", LDAPMessage_protocolOp_searchRequest,
       "<derefFindingBaseObj/>", "<derefFindingBaseObj/>", "<derefNever/>",
       [](const M& m) {
         const auto& r = m.protocolOp.u.searchRequest.derefAliases;
         return r.value == SearchRequest_derefAliases_unknown_ ? &r.unknown : nullptr;
       },
       ERR_BAD_VALUE, "/LDAPMessage/protocolOp/searchRequest/derefAliases"},
      {"substring alternative, extensible by the module alone", LDAPMessage_protocolOp_searchRequest,
       "<final>", "</final>", "<middle>6E</middle>",
       [](const M& m) -> const ASN1TOpenType* {
         const Filter_and& items = m.protocolOp.u.searchRequest.filter.u.and_;
         for (uint32_t i = 0; i < items.n; ++i) {
           // The OR is second in BASIC-XER and fourth in CANONICAL-XER, and its substrings item
           // first or third, so both are searched for.
           if (items.elem[i].t != Filter_or_2) continue;
           const Filter_or& alts = items.elem[i].u.or_;
           for (uint32_t j = 0; j < alts.n; ++j) {
             if (alts.elem[j].t != Filter_substrings) continue;
             const auto& parts = alts.elem[j].u.substrings.substrings;
             // The pieces are a SEQUENCE OF and keep their order, so the one that replaced final
             // is still the fourth.
             if (parts.n == 4 && parts.elem[3].t == SubstringFilter_substrings_substring_unknown_)
               return &parts.elem[3].u.unknown_;
           }
         }
         return nullptr;
       },
       ERR_NAME_NOT_FOUND,
       "/LDAPMessage/protocolOp/searchRequest/filter/and/filter[2]/or/filter/substrings/substrings/substring[4]/middle",
       "/LDAPMessage/protocolOp/searchRequest/filter/and/filter[4]/or/filter[3]/substrings/substrings/substring[4]/"
       "middle"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    LDAPMessage v;
    ASSERT_EQ(0, ldapMessage(heap.ctx(), row.alternative, 9, &v));
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(canonical ? "canonical" : "basic");
      std::string doc;
      ASSERT_EQ(0, modtest::encode<k::LDAPMessage>(v, canonical, doc));
      const size_t at = doc.find(row.known);
      // If known is missing, at is npos, this search gives npos too and the assertion below
      // catches both cases. For an empty tag known and knownEnd are the same text, so end equals
      // at.
      const size_t end = doc.find(row.knownEnd, at);
      ASSERT_NE(std::string::npos, end) << doc;
      // The span runs from the start of known to the end of knownEnd. For the empty tag of
      // wholeSubtree, end - at is 0 and its 15 characters are replaced.
      doc.replace(at, end + std::strlen(row.knownEnd) - at, row.unknown);
      modtest::decodeEach<k::LDAPMessage>(doc, [&](const LDAPMessage& got) {
        EXPECT_EQ(std::string(row.unknown), text(row.held(got)));
        std::string again;
        EXPECT_EQ(0, modtest::encode<k::LDAPMessage>(got, canonical, again));
        // Written in the same form as it was read, the message must match octet for octet, which
        // also shows that the unknown part did not move anything around it.
        EXPECT_EQ(doc, again);
      });
      if (row.closedStatus == 0) {
        modtest::accepted<k::Closed_LDAPMessage>(doc);
      } else {
        modtest::refused<k::Closed_LDAPMessage>(
            doc, row.closedStatus,
            canonical && row.closedCanonicalPath != nullptr ? row.closedCanonicalPath : row.closedPath);
      }
    }
  }
}

}  // namespace
