// The LDAP module on both sides, as RFC 4511 prints it: our generated
// code and asn1c's, in the program ldap-peer. An LDAPMessage of every
// protocolOp alternative, with and without controls: asn1c reads our
// documents and writes its own, which we read back as the value we wrote
// (see peerTable.h).

#include <type_traits>

#include "Lightweight_Directory_Access_Protocol_V3Dec.hpp"
#include "peerTable.h"

namespace {

using peertable::Expected;
using peertable::list;
using peertable::Row;
using peertable::row;
using peertable::Store;

// The string is the type name given to the peer program, so it has to match a name in the types
// table of ldap-peer.c, which holds just this one. The rows below refer to the codec as
// k_LDAPMessage.
XER_PEER_CODEC(LDAPMessage, "LDAPMessage")

// An ENUMERATED of the module, whether a plain enum or, extensible, a value
// beside the unknown identifier's text.
template <class E, class V>
void setEnum(E& e, V v) {
  // The test has to be if constexpr: inside a template the branch not taken is not instantiated,
  // and neither branch compiles for the other kind of type, since a plain enum has no member value
  // and a struct cannot be cast from a number.
  if constexpr (std::is_enum<E>::value) {
    e = static_cast<E>(v);
  } else {
    // The reset clears the unknown identifier's text along with the value, so nothing of an
    // earlier setting stays beside the new one. The cast to the member's own type lets callers
    // pass either an enumerator or a plain int, as change() does.
    e = E{};
    e.value = static_cast<decltype(e.value)>(v);
  }
}

// The length is s.size(), not a search for a terminator, so zero bytes inside s count. A caller
// with such bytes must build the std::string with an explicit length. The data pointer is the one
// st hands back, because s is often a temporary that is gone once the caller's statement ends.
ASN1DynOctStr str(Store& st, const std::string& s) {
  return ASN1DynOctStr{static_cast<uint32_t>(s.size()), st.octets(s)};
}

// The escapes C3 BC are the two UTF-8 bytes of one letter. A hex escape takes in every hex digit
// that follows, so this works because the next character, r, is not one; a letter from a to f
// there would have to go into a separate literal.
const char* const kDN = "cn=J\xC3\xBCrgen,ou=People,dc=example,dc=com";

// Without a referral both texts are empty, which is what puts most users of this result into
// kExpected under kEmptyContent. With one, both texts have content and the message holds markup
// characters, which travel as hex digits like the other octet strings.
LDAPResult result(Store& st, bool withReferral) {
  LDAPResult r{};
  setEnum(r.resultCode, withReferral ? LDAPResult_resultCode_referral : LDAPResult_resultCode_success);
  r.matchedDN = str(st, withReferral ? "dc=example,dc=com" : "");
  r.diagnosticMessage = str(st, withReferral ? "see <elsewhere> & there" : "");
  if (withReferral) {
    // The presence bit and the value are set together: r starts zeroed, so an OPTIONAL component
    // counts as absent until its bit is set, whatever its field holds.
    r.m.referralPresent = 1;
    r.referral = list<Referral>(st, {str(st, "ldap://a.example.com/"), str(st, "ldap://b.example.com/")});
  }
  return r;
}

// The values stay in the order given, so a caller that wants the canonical order of the SET OF
// must pass them sorted. An empty vals is allowed and gives an attribute with an empty list, which
// searchEntry() and the modifyRequest row use on purpose.
PartialAttribute attribute(Store& st, const char* type, std::vector<std::string> vals) {
  PartialAttribute a{};
  a.type = str(st, type);
  std::vector<AttributeValue> v;
  for (const std::string& s : vals) v.push_back(str(st, s));
  a.vals = list<PartialAttribute_vals>(st, std::move(v));
  return a;
}

AttributeValueAssertion ava(Store& st, const char* type, const char* value) {
  // The initialisers follow the order of the members, attributeDesc and then assertionValue. Both
  // have the same type, so swapping them would still compile.
  return AttributeValueAssertion{str(st, type), str(st, value)};
}

Filter equality(Store& st, const char* type, const char* value) {
  Filter f{};
  f.t = Filter_equalityMatch;
  f.u.equalityMatch = ava(st, type, value);
  return f;
}

// A filter of the alternatives that hold no list of CHOICE items.
Filter simpleFilter(Store& st, int which) {
  // The numbers 0 to 5 and the default run in the order of the filters array in rows(), which
  // names the rows by the same index: 3 gives present and 6, through the default, gives not. A new
  // case needs its name at the same place there, and the loop bound raised.
  Filter f{};
  switch (which) {
    case 0:
      return equality(st, "cn", "J\xC3\xBCrgen");
    case 1:
      f.t = Filter_greaterOrEqual;
      f.u.greaterOrEqual = ava(st, "uidNumber", "1000");
      return f;
    case 2:
      f.t = Filter_lessOrEqual;
      f.u.lessOrEqual = ava(st, "uidNumber", "2000");
      return f;
    case 3:
      f.t = Filter_present;
      f.u.present = str(st, "objectClass");
      return f;
    case 4:
      f.t = Filter_approxMatch;
      f.u.approxMatch = ava(st, "sn", "Mueller");
      return f;
    case 5:
      f.t = Filter_extensibleMatch;
      // An extensibleMatch has three components with a presence bit, and all are set here so that
      // each gets written. Only matchValue has no bit. dnAttributes is given as true, the opposite
      // of its DEFAULT.
      f.u.extensibleMatch.m.matchingRulePresent = 1;
      f.u.extensibleMatch.matchingRule = str(st, "caseExactMatch");
      f.u.extensibleMatch.m.typePresent = 1;
      f.u.extensibleMatch.type = str(st, "cn");
      f.u.extensibleMatch.matchValue = str(st, "Fred");
      f.u.extensibleMatch.m.dnAttributesPresent = 1;
      f.u.extensibleMatch.dnAttributes = 1;
      return f;
    default:
      f.t = Filter_not;
      // A Filter cannot contain itself by value, so the negated filter is reached through a
      // pointer. st.one supplies the object it points to, which must live as long as the value;
      // the address of a local would dangle after the return.
      f.u.not_ = st.one(equality(st, "uid", "root"));
      return f;
  }
}

// The filter is taken and stored by value, but what it points to, such as the operand of a not or
// the items of an and, stays where the Store put it. The result is therefore usable only while st
// lives.
SearchRequest search(Store& st, Filter filter) {
  SearchRequest s{};
  s.baseObject = str(st, "dc=example,dc=com");
  setEnum(s.scope, SearchRequest_scope_wholeSubtree);
  setEnum(s.derefAliases, SearchRequest_derefAliases_derefFindingBaseObj);
  // The two limits sit at the two ends of their range, 0 to 2147483647, so one row checks both the
  // largest value and zero.
  s.sizeLimit = 2147483647;
  s.timeLimit = 0;
  s.typesOnly = 0;
  s.filter = filter;
  s.attributes = list<AttributeSelection>(st, {str(st, "cn"), str(st, "mail"), str(st, "*")});
  return s;
}

// and, or and substrings: the alternatives whose lists hold CHOICE items.
Filter nestedFilter(Store& st) {
  // Builds and(cn equals a name, or(objectClass present, cn matches J*rg*n)) from the inside out,
  // because each list takes its items by value and they must be complete before they go in.
  Filter sub{};
  sub.t = Filter_substrings;
  // Three items, one of each alternative, in the only order that makes sense for a substring
  // match: initial first, final last. In hex they are 4A, 7267 and 6E, as in the written-out
  // document in rows().
  SubstringFilter_substrings_substring initial{}, any{}, final{};
  initial.t = SubstringFilter_substrings_substring_initial;
  initial.u.initial = str(st, "J");
  any.t = SubstringFilter_substrings_substring_any;
  any.u.any = str(st, "rg");
  final.t = SubstringFilter_substrings_substring_final;
  final.u.final = str(st, "n");
  sub.u.substrings.type = str(st, "cn");
  sub.u.substrings.substrings = list<SubstringFilter_substrings>(st, {initial, any, final});
  Filter orF{};
  // The enumerators for or and and end in _2 because Filter_or and Filter_and are already the
  // names of the list types used below.
  orF.t = Filter_or_2;
  // Both SET OFs in the order of CANONICAL.
  orF.u.or_ = list<Filter_or>(st, {simpleFilter(st, 3), sub});
  Filter andF{};
  andF.t = Filter_and_2;
  // The equalityMatch item goes before the or item, as present goes before substrings one level
  // down. Swapping a pair would leave our CANONICAL-XER sorted differently from the value's own
  // order.
  andF.u.and_ = list<Filter_and>(st, {simpleFilter(st, 0), orF});
  return andF;
}

// Only the id and the choice of alternative are set; the rest is zero, so there are no controls.
// The caller must then fill the union member that op names. An unbindRequest has no content, so
// for it this is already the whole message.
LDAPMessage message(int32_t id, int op) {
  LDAPMessage m{};
  m.messageID = id;
  m.protocolOp.t = op;
  return m;
}

LDAPMessage bindRequest(Store& st, bool sasl) {
  LDAPMessage m = message(1, LDAPMessage_protocolOp_bindRequest);
  // b refers into m, so what is written through it is part of the message that is returned.
  BindRequest& b = m.protocolOp.u.bindRequest;
  b.version = 3;
  b.name = str(st, kDN);
  if (sasl) {
    b.authentication.t = AuthenticationChoice_sasl;
    b.authentication.u.sasl.mechanism = str(st, "DIGEST-MD5");
    b.authentication.u.sasl.m.credentialsPresent = 1;
    // The length 4 is needed because the first byte is zero: built from the bare literal, the
    // string would end there and be empty.
    b.authentication.u.sasl.credentials = str(st, std::string("\x00\x01\xFE\xFF", 4));
  } else {
    b.authentication.t = AuthenticationChoice_simple;
    b.authentication.u.simple = str(st, "secret");
  }
  return m;
}

LDAPMessage bindResponse(Store& st) {
  LDAPMessage m = message(1, LDAPMessage_protocolOp_bindResponse);
  BindResponse& b = m.protocolOp.u.bindResponse;
  // BindResponse has the components of an LDAPResult as its own members, not as a nested struct,
  // so they are copied one at a time. The result code is of a different type and is set
  // separately, and the referral's presence bit does not come along with the list, so it is set
  // again below.
  const LDAPResult r = result(st, true);
  setEnum(b.resultCode, BindResponse_resultCode_saslBindInProgress);
  b.matchedDN = r.matchedDN;
  b.diagnosticMessage = r.diagnosticMessage;
  b.m.referralPresent = 1;
  b.referral = r.referral;
  b.m.serverSaslCredsPresent = 1;
  b.serverSaslCreds = str(st, "rspauth=0123");
  return m;
}

// The values of a SET OF in the order of their encodings (the order of
// CANONICAL), or out of it.
LDAPMessage searchEntry(Store& st, bool ordered) {
  LDAPMessage m = message(2, LDAPMessage_protocolOp_searchResEntry);
  SearchResultEntry& e = m.protocolOp.u.searchResEntry;
  e.objectName = str(st, kDN);
  std::vector<std::string> classes = {"inetOrgPerson", "person", "top"};
  // In hex the three values begin with 69, 70 and 74, which is ascending. Swapping the first and
  // the last gives 74, 70, 69, so every neighbouring pair is out of order.
  if (!ordered) std::swap(classes[0], classes[2]);
  // jpegPhoto has no values, and its empty list is the reason both searchResEntry rows stand in
  // kExpected. The certificate value needs its length of 4, since the bare literal would end after
  // 30 82.
  e.attributes = list<PartialAttributeList>(
      st, {attribute(st, "objectClass", classes),
           attribute(st, "cn", {"J\xC3\xBCrgen M\xC3\xBCller"}), attribute(st, "jpegPhoto", {}),
           attribute(st, "userCertificate;binary", {std::string("\x30\x82\x00\x00", 4)})});
  return m;
}

// A message of each alternative that holds an LDAPResult.
LDAPMessage resultMessage(Store& st, int op) {
  LDAPMessage m = message(7, op);
  // Only searchResDone gets the referral and the non-empty texts. The other five alternatives get
  // the plain success result with empty texts, and so each has a kEmptyContent entry in kExpected.
  const LDAPResult r = result(st, op == LDAPMessage_protocolOp_searchResDone);
  // There is no default: an op outside these six would return a message whose union member is
  // still zero. Each case has to write the member that its own enumerator selects.
  switch (op) {
    case LDAPMessage_protocolOp_searchResDone: m.protocolOp.u.searchResDone = r; break;
    case LDAPMessage_protocolOp_modifyResponse: m.protocolOp.u.modifyResponse = r; break;
    case LDAPMessage_protocolOp_addResponse: m.protocolOp.u.addResponse = r; break;
    case LDAPMessage_protocolOp_delResponse: m.protocolOp.u.delResponse = r; break;
    case LDAPMessage_protocolOp_modDNResponse: m.protocolOp.u.modDNResponse = r; break;
    case LDAPMessage_protocolOp_compareResponse: m.protocolOp.u.compareResponse = r; break;
  }
  return m;
}

// The operation comes in as an int because setEnum casts it to whatever type the generated field
// has.
ModifyRequest_changes_change change(int operation, PartialAttribute a) {
  ModifyRequest_changes_change c{};
  setEnum(c.operation, operation);
  c.modification = a;
  return c;
}

const std::vector<Row>& rows() {
  // The lambda runs once, on the first call, and later calls return the same vector. kExpected
  // repeats the row names word for word, so a renamed row needs its entries there renamed too.
  static const std::vector<Row> r = [] {
    std::vector<Row> r = {
      row<k_LDAPMessage>("bindRequest, simple", [](Store& st) { return bindRequest(st, false); }),
      row<k_LDAPMessage>("bindRequest, sasl", [](Store& st) { return bindRequest(st, true); }),
      row<k_LDAPMessage>("bindResponse", [](Store& st) { return bindResponse(st); }),
      row<k_LDAPMessage>("unbindRequest",
                         [](Store&) { return message(3, LDAPMessage_protocolOp_unbindRequest); }),
      row<k_LDAPMessage>("searchRequest, and, or, substrings",
                         [](Store& st) {
                           LDAPMessage m = message(4, LDAPMessage_protocolOp_searchRequest);
                           m.protocolOp.u.searchRequest = search(st, nestedFilter(st));
                           return m;
                         }),
      row<k_LDAPMessage>("searchRequest, and, or, substrings, asn1c's form in",
                         [](Store& st) {
                           // The same value as in the row above, with a document for it written
                           // out in which list items stand directly under and, or and substrings,
                           // without an identifier around each. That text spells out the values of
                           // search() and nestedFilter() in hex, cn as 636E and * as 2A, so a
                           // change in either must be made here as well.
                           LDAPMessage m = message(4, LDAPMessage_protocolOp_searchRequest);
                           m.protocolOp.u.searchRequest = search(st, nestedFilter(st));
                           return m;
                         },
                         "<LDAPMessage><messageID>4</messageID><protocolOp><searchRequest>"
                         "<baseObject>64633D6578616D706C652C64633D636F6D</baseObject>"
                         "<scope><wholeSubtree/></scope><derefAliases><derefFindingBaseObj/>"
                         "</derefAliases><sizeLimit>2147483647</sizeLimit><timeLimit>0</timeLimit>"
                         "<typesOnly><false/></typesOnly><filter><and><equalityMatch>"
                         "<attributeDesc>636E</attributeDesc><assertionValue>4AC3BC7267656E"
                         "</assertionValue></equalityMatch><or><present>6F626A656374436C617373</present>"
                         "<substrings><type>636E</type><substrings><initial>4A</initial>"
                         "<any>7267</any><final>6E</final></substrings></substrings>"
                         "</or></and></filter><attributes><selector>636E</selector>"
                         "<selector>6D61696C</selector><selector>2A</selector></attributes>"
                         "</searchRequest></protocolOp></LDAPMessage>"),
      row<k_LDAPMessage>("searchResEntry", [](Store& st) { return searchEntry(st, true); }),
      row<k_LDAPMessage>("searchResEntry, a SET OF out of order",
                         [](Store& st) { return searchEntry(st, false); }),
      row<k_LDAPMessage>("searchResDone",
                         [](Store& st) { return resultMessage(st, LDAPMessage_protocolOp_searchResDone); }),
      row<k_LDAPMessage>("searchResRef",
                         [](Store& st) {
                           LDAPMessage m = message(5, LDAPMessage_protocolOp_searchResRef);
                           // The alternative is itself the list, so it is assigned whole, with no
                           // struct around it.
                           m.protocolOp.u.searchResRef = list<SearchResultReference>(
                               st, {str(st, "ldap://c.example.com/dc=c??sub")});
                           return m;
                         }),
      row<k_LDAPMessage>("modifyRequest",
                         [](Store& st) {
                           LDAPMessage m = message(6, LDAPMessage_protocolOp_modifyRequest);
                           m.protocolOp.u.modifyRequest.object = str(st, kDN);
                           // One change for each of add, delete and replace. The delete names no
                           // values, and its empty list is why this row has a kEmptyContent entry.
                           // The two values of the replace are in ascending order: 4D75 comes
                           // before 4DC3.
                           m.protocolOp.u.modifyRequest.changes = list<ModifyRequest_changes>(
                               st, {change(ModifyRequest_changes_change_operation_add,
                                           attribute(st, "mail", {"j@example.com"})),
                                    change(ModifyRequest_changes_change_operation_delete,
                                           attribute(st, "pager", {})),
                                    change(ModifyRequest_changes_change_operation_replace,
                                           attribute(st, "sn", {"Mueller", "M\xC3\xBCller"}))});
                           return m;
                         }),
      row<k_LDAPMessage>("modifyResponse",
                         [](Store& st) { return resultMessage(st, LDAPMessage_protocolOp_modifyResponse); }),
      row<k_LDAPMessage>("addRequest",
                         [](Store& st) {
                           LDAPMessage m = message(8, LDAPMessage_protocolOp_addRequest);
                           m.protocolOp.u.addRequest.entry = str(st, kDN);
                           // Every attribute here has a value, so nothing in this message is empty
                           // and the row needs no entry in kExpected.
                           m.protocolOp.u.addRequest.attributes = list<AttributeList>(
                               st, {attribute(st, "objectClass", {"person"}),
                                    attribute(st, "sn", {"M\xC3\xBCller"})});
                           return m;
                         }),
      row<k_LDAPMessage>("addResponse",
                         [](Store& st) { return resultMessage(st, LDAPMessage_protocolOp_addResponse); }),
      row<k_LDAPMessage>("delRequest",
                         [](Store& st) {
                           LDAPMessage m = message(9, LDAPMessage_protocolOp_delRequest);
                           // The request is nothing but the name, so the union member is the octet
                           // string itself.
                           m.protocolOp.u.delRequest = str(st, kDN);
                           return m;
                         }),
      row<k_LDAPMessage>("delResponse",
                         [](Store& st) { return resultMessage(st, LDAPMessage_protocolOp_delResponse); }),
      row<k_LDAPMessage>("modDNRequest",
                         [](Store& st) {
                           LDAPMessage m = message(10, LDAPMessage_protocolOp_modDNRequest);
                           ModifyDNRequest& r = m.protocolOp.u.modDNRequest;
                           r.entry = str(st, kDN);
                           r.newrdn = str(st, "cn=J\xC3\xBCrgen M");
                           r.deleteoldrdn = 1;
                           // newSuperior is OPTIONAL and would be left out without this bit.
                           r.m.newSuperiorPresent = 1;
                           r.newSuperior = str(st, "ou=Former,dc=example,dc=com");
                           return m;
                         }),
      row<k_LDAPMessage>("modDNResponse",
                         [](Store& st) { return resultMessage(st, LDAPMessage_protocolOp_modDNResponse); }),
      row<k_LDAPMessage>("compareRequest",
                         [](Store& st) {
                           LDAPMessage m = message(11, LDAPMessage_protocolOp_compareRequest);
                           m.protocolOp.u.compareRequest.entry = str(st, kDN);
                           m.protocolOp.u.compareRequest.ava = ava(st, "sn", "M\xC3\xBCller");
                           return m;
                         }),
      row<k_LDAPMessage>("compareResponse",
                         [](Store& st) { return resultMessage(st, LDAPMessage_protocolOp_compareResponse); }),
      row<k_LDAPMessage>("abandonRequest",
                         [](Store&) {
                           LDAPMessage m = message(12, LDAPMessage_protocolOp_abandonRequest);
                           // The content is the id of the message to abandon, here 11, the id that
                           // the compareRequest row uses.
                           m.protocolOp.u.abandonRequest = 11;
                           return m;
                         }),
      row<k_LDAPMessage>("extendedReq",
                         [](Store& st) {
                           LDAPMessage m = message(13, LDAPMessage_protocolOp_extendedReq);
                           m.protocolOp.u.extendedReq.requestName = str(st, "1.3.6.1.4.1.1466.20037");
                           m.protocolOp.u.extendedReq.m.requestValuePresent = 1;
                           // A value of one zero byte. Without the length 1 the string would be
                           // empty, and the row would test an empty element instead of the byte
                           // 00.
                           m.protocolOp.u.extendedReq.requestValue = str(st, std::string("\x00", 1));
                           return m;
                         }),
      row<k_LDAPMessage>("extendedResp",
                         [](Store& st) {
                           LDAPMessage m = message(13, LDAPMessage_protocolOp_extendedResp);
                           // As in bindResponse(), the result's components are direct members.
                           // matchedDN is empty, which accounts for this row's entry in kExpected.
                           // The bits for the referral and the response value stay clear, so
                           // neither is written.
                           ExtendedResponse& r = m.protocolOp.u.extendedResp;
                           setEnum(r.resultCode, ExtendedResponse_resultCode_other);
                           r.matchedDN = str(st, "");
                           r.diagnosticMessage = str(st, "no");
                           r.m.responseNamePresent = 1;
                           r.responseName = str(st, "1.3.6.1.4.1.1466.20037");
                           return m;
                         }),
      row<k_LDAPMessage>("intermediateResponse",
                         [](Store& st) {
                           LDAPMessage m = message(14, LDAPMessage_protocolOp_intermediateResponse);
                           // Only the value is marked present; the response name keeps its zero
                           // bit and is left out.
                           m.protocolOp.u.intermediateResponse.m.responseValuePresent = 1;
                           m.protocolOp.u.intermediateResponse.responseValue = str(st, "v");
                           return m;
                         }),
      // The module says EXTENSIBILITY IMPLIED: we keep what we do not know.
      row<k_LDAPMessage>("protocolOp, an unknown alternative kept",
                         [](Store& st) {
                           // The alternative unknown_ holds the complete XML element as text, tags
                           // included, in place of a decoded value.
                           LDAPMessage m = message(15, LDAPMessage_protocolOp_unknown_);
                           static const char later[] = "<laterOp><x>1</x></laterOp>";
                           // sizeof counts the terminating zero of the array, so one is taken off:
                           // the array has 28 bytes and the element 27.
                           m.protocolOp.u.unknown_ =
                               ASN1TOpenType{sizeof later - 1, st.octets(later)};
                           return m;
                         }),
      row<k_LDAPMessage>("resultCode, an unknown identifier kept",
                         [](Store& st) {
                           // Starts from a complete delResponse and replaces only its result code.
                           // The peer stops at the identifier, so this row is listed as refused
                           // and not under kEmptyContent, although its texts are empty.
                           LDAPMessage m = resultMessage(st, LDAPMessage_protocolOp_delResponse);
                           static const char later[] = "<laterCode/>";
                           // value and unknown belong together: the first says that the identifier
                           // is not one of the named ones, the second holds its element as text,
                           // 12 bytes without the terminating zero.
                           m.protocolOp.u.delResponse.resultCode.value = LDAPResult_resultCode_unknown_;
                           m.protocolOp.u.delResponse.resultCode.unknown =
                               ASN1TOpenType{sizeof later - 1, st.octets(later)};
                           return m;
                         }),
      row<k_LDAPMessage>("controls",
                         [](Store& st) {
                           // The id is the largest that a message may have. The empty name below
                           // makes delRequest an empty element, hence the entry in kExpected.
                           LDAPMessage m = message(2147483647, LDAPMessage_protocolOp_delRequest);
                           m.protocolOp.u.delRequest = str(st, "");
                           // The three controls cover the combinations of the optional parts:
                           // paged has a criticality of true and a value, sort has a criticality
                           // of false, which equals the DEFAULT, and no value, and plain has
                           // neither.
                           Control paged{}, sort{}, plain{};
                           paged.controlType = str(st, "1.2.840.113556.1.4.319");
                           paged.m.criticalityPresent = 1;
                           paged.criticality = 1;
                           paged.m.controlValuePresent = 1;
                           // The length 7 keeps the last byte, which is zero; the bare literal
                           // would give 6 bytes.
                           paged.controlValue = str(st, std::string("\x30\x05\x02\x01\x0A\x04\x00", 7));
                           sort.controlType = str(st, "1.2.840.113556.1.4.473");
                           sort.m.criticalityPresent = 1;
                           sort.criticality = 0;
                           plain.controlType = str(st, "2.16.840.1.113730.3.4.2");
                           m.m.controlsPresent = 1;
                           m.controls = list<Controls>(st, {paged, sort, plain});
                           return m;
                         }),
    };
    // The order must be that of the cases in simpleFilter(), since the loop below uses one index
    // for both.
    static const char* const filters[] = {"equalityMatch", "greaterOrEqual", "lessOrEqual", "present",
                                          "approxMatch", "extensibleMatch", "not"};
    // The names are static and all in place before the first c_str() is taken. A later push_back
    // could move the strings, and a local vector would free them on return, leaving a row that
    // holds such a pointer with a dangling one.
    static std::vector<std::string> names;
    for (const char* f : filters) names.push_back(std::string("searchRequest, filter ") + f);
    // The bound 7 is the number of entries in filters. The lambda captures i by value because it
    // can be called after the loop has ended, when a reference to i would no longer be valid.
    for (int i = 0; i < 7; ++i)
      r.push_back(row<k_LDAPMessage>(names[static_cast<size_t>(i)].c_str(), [i](Store& st) {
        LDAPMessage m = message(4, LDAPMessage_protocolOp_searchRequest);
        m.protocolOp.u.searchRequest = search(st, simpleFilter(st, i));
        return m;
      }));
    return r;
  }();
  return r;
}

// asn1c 0.9.28's departures, one a line.
const char* const kEmptyContent = "asn1c writes empty content as <x></x>, not <x/>, in CANONICAL";
// This explains why the nested filter has two rows: our own form, which the peer reads but cannot
// write back, and the form without the item identifiers, which it can.
const char* const kNamedItems =
    "asn1c drops the identifier of a SEQUENCE OF or SET OF item whose type takes the value-list "
    "form (a CHOICE's alternative: filter, substring) and takes the item inside it for nothing, "
    "which it then cannot write";
// Unlike an unknown identifier, this does not make the peer refuse the document. It reads the
// message and fails only on writing, so the row has the two kCannotWrite entries.
const char* const kUnknownAlternative =
    "asn1c skips an unknown alternative of an extensible CHOICE and keeps no alternative, which "
    "it then cannot write";
const char* const kUnknownIdentifier =
    "asn1c refuses an identifier that its extensible ENUMERATED does not name";
// Each entry gives a row's name, one departure and the reason for it. A row that departs in both
// encodings has two entries, one for BASIC and one for CANONICAL. searchResDone and bindResponse
// have none, because result() gives them texts that are not empty, and neither do the seven
// single-filter rows.
const Expected kExpected[] = {
    {"unbindRequest", peertable::kCanonicalBytes, kEmptyContent},
    {"searchRequest, and, or, substrings", peertable::kCannotWriteBasic, kNamedItems},
    {"searchRequest, and, or, substrings", peertable::kCannotWriteCanonical, kNamedItems},
    {"searchRequest, and, or, substrings, asn1c's form in", peertable::kCanonicalBytes,
     "asn1c writes the items of filter lists and substrings without their identifiers, as it "
     "reads them (our decoder takes that form too)"},
    {"searchResEntry", peertable::kCanonicalBytes, kEmptyContent},
    {"searchResEntry, a SET OF out of order", peertable::kCanonicalBytes, kEmptyContent},
    {"modifyRequest", peertable::kCanonicalBytes, kEmptyContent},
    {"modifyResponse", peertable::kCanonicalBytes, kEmptyContent},
    {"addResponse", peertable::kCanonicalBytes, kEmptyContent},
    {"delResponse", peertable::kCanonicalBytes, kEmptyContent},
    {"modDNResponse", peertable::kCanonicalBytes, kEmptyContent},
    {"compareResponse", peertable::kCanonicalBytes, kEmptyContent},
    {"extendedResp", peertable::kCanonicalBytes, kEmptyContent},
    {"protocolOp, an unknown alternative kept", peertable::kCannotWriteBasic, kUnknownAlternative},
    {"protocolOp, an unknown alternative kept", peertable::kCannotWriteCanonical, kUnknownAlternative},
    {"resultCode, an unknown identifier kept", peertable::kRefusesBasic, kUnknownIdentifier},
    {"resultCode, an unknown identifier kept", peertable::kRefusesCanonical, kUnknownIdentifier},
    {"controls", peertable::kCanonicalBytes, kEmptyContent},
};

// rows is passed as a function and not as a finished table; the vector comes into being on the
// first call.
XER_PEER_SUITE(LdapPeer, rows, kExpected);

}  // namespace
