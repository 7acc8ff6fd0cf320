/* A C99 program over the code generated for the LDAP module: values built
   with designated initializers round-trip through the C interface alone.
   Exits non-zero on the first mismatch. */
#include "Lightweight_Directory_Access_Protocol_V3.h"
#include "roundtrip_c99.h"

ROUNDTRIP_ADAPTERS(LDAPMessage)

int main(void)
{
  static const unsigned char dn[] = {'c', 'n', '=', 'a'};
  LDAPMessage del = {.messageID = 7,
                     .protocolOp = {.t = LDAPMessage_protocolOp_delRequest,
                                    .u.delRequest = {.octetCount = sizeof dn, .data = dn}}};
  LDAPMessage unbind = {.messageID = 2147483647, .protocolOp = {.t = LDAPMessage_protocolOp_unbindRequest}};
  LDAPMessage out;

  roundTrip(enc_LDAPMessage, dec_LDAPMessage, eq_LDAPMessage, &del, &out, sizeof out,
            "<LDAPMessage><messageID>7</messageID><protocolOp><delRequest>636E3D61</delRequest>"
            "</protocolOp></LDAPMessage>",
            "LDAPMessage delRequest");
  roundTrip(enc_LDAPMessage, dec_LDAPMessage, eq_LDAPMessage, &unbind, &out, sizeof out,
            "<LDAPMessage><messageID>2147483647</messageID><protocolOp><unbindRequest/>"
            "</protocolOp></LDAPMessage>",
            "LDAPMessage unbindRequest");
  return failures != 0;
}
