/* Values of the LDAP module of realistic size and content. */
#include "ldapValues.h"

#include <string.h>

/* Sets a component of an ENUMERATED type of the module: each is extensible
   (EXTENSIBILITY IMPLIED), its value in .value, .unknown empty. */
#define SET_ENUM(field, v) ((field).value = (v))

/* Gives n zeroed octets of the context's heap, or null when it has none left. Zeroing matters to
   the callers: presence bits and counts they never set read as 0. A size of 0 becomes 1, so that a
   list of no items still gets a pointer and null means failure alone. */
static void* take(ASN1CTXT* pctxt, size_t n)
{
  return rtMemHeapAllocZ(&pctxt->memHeap, n == 0 ? 1 : n);
}

/* LDAPString and its relatives: text as its UTF-8 octets. */
static ASN1DynOctStr str(const char* text)
{
  /* Only the pointer is stored, no copy is made, so text must live as long as the value; the
     callers here pass literals and static strings. The length comes from strlen, so text ends at
     its first NUL: data that may hold one, such as the photo below, sets octetCount itself. */
  ASN1DynOctStr o;
  o.octetCount = (uint32_t)strlen(text);
  o.data = (const unsigned char*)text;
  return o;
}

/* An attribute of the values given, count of them. */
static int attribute(ASN1CTXT* pctxt, PartialAttribute* a, const char* type, const char* const* values,
                     uint32_t count)
{
  uint32_t i;
  a->type = str(type);
  a->vals.n = count;
  /* With count 0 the loop below never runs, so values may be NULL, and elem is still non-null
     because take rounds the size up to 1. The array lives in the heap while its items point at the
     caller's strings. */
  a->vals.elem = (AttributeValue*)take(pctxt, count * sizeof *a->vals.elem);
  if (a->vals.elem == NULL) return ERR_NO_MEMORY;
  for (i = 0; i < count; ++i) a->vals.elem[i] = str(values[i]);
  return 0;
}

int ldapSearchResultEntry(ASN1CTXT* pctxt, MessageID messageID, LDAPMessage* msg)
{
  static const char* const objectClass[] = {"top", "person", "organizationalPerson", "inetOrgPerson"};
  static const char* const cn[] = {"J\xC3\xB6rg M\xC3\xBCller"};
  static const char* const sn[] = {"M\xC3\xBCller"};
  static const char* const givenName[] = {"J\xC3\xB6rg"};
  static const char* const mail[] = {"joerg.mueller@example.org", "jm@example.org"};
  static const char* const uid[] = {"jmueller"};
  static const char* const phone[] = {"+49 89 1234 5678"};
  static const char* const description[] = {
      "Leiter der Abteilung Kryptographie, Geb\xC3\xA4ude 3, Raum 217 \xE2\x80\x93 "
      "\xE6\x9A\x97\xE5\x8F\xB7\xE6\x8A\x80\xE8\xA1\x93"};
  static const char* const memberOf[] = {"cn=crypto,ou=groups,dc=example,dc=org",
                                         "cn=staff,ou=groups,dc=example,dc=org",
                                         "cn=vpn-users,ou=groups,dc=example,dc=org"};
  /* The start of a JPEG file and some of its data. */
  static const char photo[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00H\x00H\x00\x00\xFF\xDB\x00"
                              "C\x00\x08\x06\x06\x07\x06\x05\x08\x07\x07\x07\t\t\x08\n\x0C\x14\r\x0C\x0B"
                              "\x0B\x0C\x19\x12\x13\x0F\x14\x1D\x1A\x1F\x1E\x1D\x1A\x1C\x1C $.' \",#\x1C"
                              "\x1C(7),01444\x1F'9=82<.342\xFF\xD9";
  SearchResultEntry* e = &msg->protocolOp.u.searchResEntry;
  /* Allocated before msg is written: if this fails, msg is left as the caller passed it. */
  PartialAttribute* a = (PartialAttribute*)take(pctxt, 10 * sizeof *a);
  AttributeValue* jpeg;
  int stat = 0;

  if (a == NULL) return ERR_NO_MEMORY;
  memset(msg, 0, sizeof *msg);
  msg->messageID = messageID;
  msg->protocolOp.t = LDAPMessage_protocolOp_searchResEntry;
  e->objectName = str("uid=jmueller,ou=people,dc=example,dc=org");
  /* Each call runs only while stat is 0, so the first failure is the one returned. The counts are
     written by hand and must equal the lengths of the arrays above, such as 4 for objectClass and
     3 for memberOf. */
  if (stat == 0) stat = attribute(pctxt, &a[0], "objectClass", objectClass, 4);
  if (stat == 0) stat = attribute(pctxt, &a[1], "cn", cn, 1);
  if (stat == 0) stat = attribute(pctxt, &a[2], "sn", sn, 1);
  if (stat == 0) stat = attribute(pctxt, &a[3], "givenName", givenName, 1);
  if (stat == 0) stat = attribute(pctxt, &a[4], "mail", mail, 2);
  if (stat == 0) stat = attribute(pctxt, &a[5], "uid", uid, 1);
  if (stat == 0) stat = attribute(pctxt, &a[6], "telephoneNumber", phone, 1);
  if (stat == 0) stat = attribute(pctxt, &a[7], "description", description, 1);
  if (stat == 0) stat = attribute(pctxt, &a[8], "memberOf", memberOf, 3);
  /* Only the type is set here, with a list of no values. attribute measures strings with strlen,
     which would cut the photo at the NUL that is its fifth octet, to a length of 4, so its single
     value is built by hand below. */
  if (stat == 0) stat = attribute(pctxt, &a[9], "jpegPhoto", NULL, 0);
  if (stat != 0) return stat;
  jpeg = (AttributeValue*)take(pctxt, sizeof *jpeg);
  if (jpeg == NULL) return ERR_NO_MEMORY;
  /* Subtracting 1 drops the NUL that ends the literal, while the NULs inside the photo stay
     counted. */
  jpeg->octetCount = sizeof photo - 1;
  jpeg->data = (const unsigned char*)photo;
  a[9].vals.n = 1;
  a[9].vals.elem = jpeg;
  /* The list is attached last, so after a failure above the entry still has no attributes, as
     memset left it. */
  e->attributes.n = 10;
  e->attributes.elem = a;
  return 0;
}

/* Two URIs, for a Referral or a SearchResultReference. */
static int uris(ASN1CTXT* pctxt, uint32_t* n, URI** elem)
{
  /* The two members are passed apart because Referral and SearchResultReference are distinct C
     types of the same shape. Both are written only once the allocation has succeeded, so a failure
     leaves the caller's list as it was. */
  URI* u = (URI*)take(pctxt, 2 * sizeof *u);
  if (u == NULL) return ERR_NO_MEMORY;
  u[0] = str("ldap://ldap2.example.org/dc=example,dc=org");
  u[1] = str("ldaps://ldap3.example.org:636/dc=example,dc=org??sub");
  *n = 2;
  *elem = u;
  return 0;
}

static int referral(ASN1CTXT* pctxt, Referral* r)
{
  return uris(pctxt, &r->n, &r->elem);
}

/* A result with a referral: every component present. */
static int result(ASN1CTXT* pctxt, LDAPResult* r, LDAPResult_resultCode_Value code, const char* message)
{
  /* Serves the operations whose C type is LDAPResult itself. BindResponse and ExtendedResponse
     have their own structs and resultCode constants, so ldapMessage fills those field by field.
     The presence bit is set before the URIs are allocated, and a failure there comes back as the
     status. */
  SET_ENUM(r->resultCode, code);
  r->matchedDN = str("dc=example,dc=org");
  r->diagnosticMessage = str(message);
  r->m.referralPresent = 1;
  return referral(pctxt, &r->referral);
}

static void ava(AttributeValueAssertion* a, const char* type, const char* value)
{
  a->attributeDesc = str(type);
  a->assertionValue = str(value);
}

/* (&(objectClass=person)(|(cn=Jo*hn*so*n)(createTimestamp>=...)(uidNumber<=5000))
     (!(sn~=Smith))(telephoneNumber=*)(cn:caseExactMatch:dn:=Fred)) */
static int filter(ASN1CTXT* pctxt, Filter* f)
{
  /* All four arrays are requested before the one check, so f is untouched if any is missing; those
     that were obtained stay in the heap until it is freed. Their sizes, 5, 3, 1 and 4, must match
     the n values and the indices used below. */
  Filter* and_ = (Filter*)take(pctxt, 5 * sizeof *and_);
  Filter* or_ = (Filter*)take(pctxt, 3 * sizeof *or_);
  Filter* negated = (Filter*)take(pctxt, sizeof *negated);
  SubstringFilter_substrings_substring* parts =
      (SubstringFilter_substrings_substring*)take(pctxt, 4 * sizeof *parts);
  MatchingRuleAssertion* mra;
  if (and_ == NULL || or_ == NULL || negated == NULL || parts == NULL) return ERR_NO_MEMORY;

  f->t = Filter_and_2;
  f->u.and_.n = 5;
  f->u.and_.elem = and_;
  /* Tests rely on the positions of these items: ldap_test.cpp changes items 0 and 4 by index, and
     expects errors at filter[2] for the OR and filter[5] for the extensible match, counting from
     1. */
  and_[0].t = Filter_equalityMatch;
  ava(&and_[0].u.equalityMatch, "objectClass", "person");

  and_[1].t = Filter_or_2;
  and_[1].u.or_.n = 3;
  and_[1].u.or_.elem = or_;
  or_[0].t = Filter_substrings;
  or_[0].u.substrings.type = str("cn");
  or_[0].u.substrings.substrings.n = 4;
  or_[0].u.substrings.substrings.elem = parts;
  /* The pieces of Jo*hn*so*n in order: one initial, two any, one final. The final piece must stay
     fourth, since a test replaces it and looks for the result at index 3. */
  parts[0].t = SubstringFilter_substrings_substring_initial;
  parts[0].u.initial = str("Jo");
  parts[1].t = SubstringFilter_substrings_substring_any;
  parts[1].u.any = str("hn");
  parts[2].t = SubstringFilter_substrings_substring_any;
  parts[2].u.any = str("so");
  parts[3].t = SubstringFilter_substrings_substring_final;
  parts[3].u.final = str("n");
  or_[1].t = Filter_greaterOrEqual;
  ava(&or_[1].u.greaterOrEqual, "createTimestamp", "20260101000000Z");
  or_[2].t = Filter_lessOrEqual;
  ava(&or_[2].u.lessOrEqual, "uidNumber", "5000");

  and_[2].t = Filter_not;
  /* NOT holds a pointer to its operand, since a Filter cannot contain another Filter by value; AND
     and OR reach theirs through elem for the same reason. */
  and_[2].u.not_ = negated;
  negated->t = Filter_approxMatch;
  ava(&negated->u.approxMatch, "sn", "Smith");

  and_[3].t = Filter_present;
  and_[3].u.present = str("telephoneNumber");

  and_[4].t = Filter_extensibleMatch;
  mra = &and_[4].u.extensibleMatch;
  /* An OPTIONAL or DEFAULT component counts only when its bit in m is set, so each bit goes with
     its field. matchValue is mandatory and is set without one. */
  mra->m.matchingRulePresent = 1;
  mra->matchingRule = str("caseExactMatch");
  mra->m.typePresent = 1;
  mra->type = str("cn");
  mra->matchValue = str("Fred");
  mra->m.dnAttributesPresent = 1;
  mra->dnAttributes = 1;
  return 0;
}

/* Takes the whole message, not just the operation, because the paging control belongs to the
   LDAPMessage around it. Expects msg already cleared and tagged, as ldapMessage leaves it. */
static int searchRequest(ASN1CTXT* pctxt, LDAPMessage* msg)
{
  /* The simple paged results control, a page of 500 entries. */
  static const unsigned char paging[] = {0x30, 0x05, 0x02, 0x02, 0x01, 0xF4, 0x04, 0x00};
  SearchRequest* s = &msg->protocolOp.u.searchRequest;
  Control* c = (Control*)take(pctxt, sizeof *c);
  if (c == NULL) return ERR_NO_MEMORY;
  s->baseObject = str("ou=people,dc=example,dc=org");
  SET_ENUM(s->scope, SearchRequest_scope_wholeSubtree);
  SET_ENUM(s->derefAliases, SearchRequest_derefAliases_derefFindingBaseObj);
  s->sizeLimit = 1000;
  s->timeLimit = 30;
  s->typesOnly = 0;
  s->attributes.n = 3;
  s->attributes.elem = (LDAPString*)take(pctxt, 3 * sizeof *s->attributes.elem);
  if (s->attributes.elem == NULL) return ERR_NO_MEMORY;
  s->attributes.elem[0] = str("cn");
  s->attributes.elem[1] = str("mail");
  s->attributes.elem[2] = str("+");
  c->controlType = str("1.2.840.113556.1.4.319");
  c->m.criticalityPresent = 1;
  c->criticality = 1;
  c->m.controlValuePresent = 1;
  c->controlValue.octetCount = sizeof paging;
  c->controlValue.data = paging;
  msg->m.controlsPresent = 1;
  msg->controls.n = 1;
  msg->controls.elem = c;
  return filter(pctxt, &s->filter);
}

static int modifyRequest(ASN1CTXT* pctxt, ModifyRequest* r)
{
  static const char* const mail[] = {"j.mueller@example.org"};
  static const char* const phone[] = {"+49 89 1234 0", "+49 89 1234 5679"};
  ModifyRequest_changes_change* c = (ModifyRequest_changes_change*)take(pctxt, 3 * sizeof *c);
  int stat;
  if (c == NULL) return ERR_NO_MEMORY;
  r->object = str("uid=jmueller,ou=people,dc=example,dc=org");
  r->changes.n = 3;
  r->changes.elem = c;
  SET_ENUM(c[0].operation, ModifyRequest_changes_change_operation_add);
  stat = attribute(pctxt, &c[0].modification, "mail", mail, 1);
  SET_ENUM(c[1].operation, ModifyRequest_changes_change_operation_delete);
  /* A delete without values, which in LDAP removes the whole attribute, and which also puts an
     empty value list into the round trip. */
  if (stat == 0) stat = attribute(pctxt, &c[1].modification, "description", NULL, 0);
  SET_ENUM(c[2].operation, ModifyRequest_changes_change_operation_replace);
  if (stat == 0) stat = attribute(pctxt, &c[2].modification, "telephoneNumber", phone, 2);
  return stat;
}

static int addRequest(ASN1CTXT* pctxt, AddRequest* r)
{
  static const char* const objectClass[] = {"top", "organizationalUnit"};
  static const char* const ou[] = {"Vertrieb & Marketing"};
  Attribute* a = (Attribute*)take(pctxt, 2 * sizeof *a);
  int stat;
  if (a == NULL) return ERR_NO_MEMORY;
  r->entry = str("ou=sales,dc=example,dc=org");
  r->attributes.n = 2;
  r->attributes.elem = a;
  stat = attribute(pctxt, &a[0], "objectClass", objectClass, 2);
  if (stat == 0) stat = attribute(pctxt, &a[1], "ou", ou, 1);
  return stat;
}

int ldapMessage(ASN1CTXT* pctxt, int alternative, MessageID messageID, LDAPMessage* msg)
{
  static const unsigned char saslCreds[] = {0x60, 0x81, 0x02, 0xA0, 0x03, 0x0A, 0x01, 0x00};
  LDAPMessage_protocolOp* op = &msg->protocolOp;
  /* Handed over before msg is touched, since ldapSearchResultEntry clears and tags the message
     itself. */
  if (alternative == LDAPMessage_protocolOp_searchResEntry) return ldapSearchResultEntry(pctxt, messageID, msg);
  /* Everything below depends on this clearing: the cases set just the fields they need, and the
     presence bits and .unknown records they leave alone must be zero. */
  memset(msg, 0, sizeof *msg);
  msg->messageID = messageID;
  op->t = alternative;
  switch (alternative) {
    case LDAPMessage_protocolOp_bindRequest:
      op->u.bindRequest.version = 3;
      op->u.bindRequest.name = str("cn=admin,dc=example,dc=org");
      op->u.bindRequest.authentication.t = AuthenticationChoice_sasl;
      op->u.bindRequest.authentication.u.sasl.mechanism = str("GSSAPI");
      op->u.bindRequest.authentication.u.sasl.m.credentialsPresent = 1;
      op->u.bindRequest.authentication.u.sasl.credentials.octetCount = sizeof saslCreds;
      op->u.bindRequest.authentication.u.sasl.credentials.data = saslCreds;
      return 0;
    case LDAPMessage_protocolOp_bindResponse: {
      BindResponse* r = &op->u.bindResponse;
      SET_ENUM(r->resultCode, BindResponse_resultCode_saslBindInProgress);
      r->matchedDN = str("");
      r->diagnosticMessage = str("continue");
      r->m.referralPresent = 1;
      r->m.serverSaslCredsPresent = 1;
      /* The same octets serve as credentials in both directions and as the values of the extended
         and intermediate messages; the tests need an octet string there, not a particular content. */
      r->serverSaslCreds.octetCount = sizeof saslCreds;
      r->serverSaslCreds.data = saslCreds;
      return referral(pctxt, &r->referral);
    }
    /* The operation has no content, so the tag set above is the whole value. */
    case LDAPMessage_protocolOp_unbindRequest:
      return 0;
    case LDAPMessage_protocolOp_searchRequest:
      return searchRequest(pctxt, msg);
    case LDAPMessage_protocolOp_searchResDone:
      return result(pctxt, &op->u.searchResDone, LDAPResult_resultCode_sizeLimitExceeded,
                    "size limit of 1000 entries reached");
    /* This operation is itself a list of URIs, with no struct around it, so its n and elem go
       straight to uris. */
    case LDAPMessage_protocolOp_searchResRef:
      return uris(pctxt, &op->u.searchResRef.n, &op->u.searchResRef.elem);
    case LDAPMessage_protocolOp_modifyRequest:
      return modifyRequest(pctxt, &op->u.modifyRequest);
    case LDAPMessage_protocolOp_modifyResponse:
      return result(pctxt, &op->u.modifyResponse, LDAPResult_resultCode_success, "");
    case LDAPMessage_protocolOp_addRequest:
      return addRequest(pctxt, &op->u.addRequest);
    case LDAPMessage_protocolOp_addResponse:
      return result(pctxt, &op->u.addResponse, LDAPResult_resultCode_entryAlreadyExists,
                    "Eintrag existiert bereits: ou=sales");
    case LDAPMessage_protocolOp_delRequest:
      op->u.delRequest = str("ou=sales,dc=example,dc=org");
      return 0;
    case LDAPMessage_protocolOp_delResponse:
      return result(pctxt, &op->u.delResponse, LDAPResult_resultCode_notAllowedOnNonLeaf, "entry has children");
    case LDAPMessage_protocolOp_modDNRequest: {
      ModifyDNRequest* r = &op->u.modDNRequest;
      r->entry = str("uid=jmueller,ou=people,dc=example,dc=org");
      r->newrdn = str("uid=joerg.mueller");
      r->deleteoldrdn = 1;
      r->m.newSuperiorPresent = 1;
      r->newSuperior = str("ou=alumni,dc=example,dc=org");
      return 0;
    }
    case LDAPMessage_protocolOp_modDNResponse:
      return result(pctxt, &op->u.modDNResponse, LDAPResult_resultCode_success, "");
    case LDAPMessage_protocolOp_compareRequest:
      op->u.compareRequest.entry = str("uid=jmueller,ou=people,dc=example,dc=org");
      ava(&op->u.compareRequest.ava, "sn", "M\xC3\xBCller");
      return 0;
    case LDAPMessage_protocolOp_compareResponse:
      return result(pctxt, &op->u.compareResponse, LDAPResult_resultCode_compareTrue, "");
    case LDAPMessage_protocolOp_abandonRequest:
      /* Abandons the request before this one: messageID 17 gives 16. The caller should pass at
         least 1, as 0 would give -1, below the range of a MessageID. */
      op->u.abandonRequest = messageID - 1;
      return 0;
    case LDAPMessage_protocolOp_extendedReq:
      op->u.extendedReq.requestName = str("1.3.6.1.4.1.4203.1.11.1"); /* password modify */
      op->u.extendedReq.m.requestValuePresent = 1;
      op->u.extendedReq.requestValue.octetCount = sizeof saslCreds;
      op->u.extendedReq.requestValue.data = saslCreds;
      return 0;
    case LDAPMessage_protocolOp_extendedResp: {
      ExtendedResponse* r = &op->u.extendedResp;
      SET_ENUM(r->resultCode, ExtendedResponse_resultCode_unwillingToPerform);
      r->matchedDN = str("");
      r->diagnosticMessage = str("password policy");
      r->m.responseNamePresent = 1;
      r->responseName = str("1.3.6.1.4.1.4203.1.11.1");
      r->m.responseValuePresent = 1;
      r->responseValue.octetCount = sizeof saslCreds;
      r->responseValue.data = saslCreds;
      r->m.referralPresent = 1;
      return referral(pctxt, &r->referral);
    }
    case LDAPMessage_protocolOp_intermediateResponse:
      op->u.intermediateResponse.m.responseNamePresent = 1;
      op->u.intermediateResponse.responseName = str("1.3.6.1.4.1.4203.1.9.1.4"); /* sync info */
      op->u.intermediateResponse.m.responseValuePresent = 1;
      op->u.intermediateResponse.responseValue.octetCount = sizeof saslCreds;
      op->u.intermediateResponse.responseValue.data = saslCreds;
      return 0;
    default:
      return ERR_BAD_VALUE;
  }
}
