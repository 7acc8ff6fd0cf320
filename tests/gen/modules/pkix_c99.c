/* A C99 program over the code generated for the two PKIX modules together:
   values built with designated initializers round-trip through the C
   interface alone. Exits non-zero on the first mismatch. */
#include "PKIX1Explicit88.h"
#include "PKIX1Implicit88.h"
#include "roundtrip_c99.h"

ROUNDTRIP_ADAPTERS(GeneralNames)
ROUNDTRIP_ADAPTERS(Validity)

int main(void)
{
  static const unsigned char ip[] = {192, 0, 2, 1};
  GeneralName names[2] = {{.t = GeneralName_dNSName, .u.dNSName = "example.org"},
                          {.t = GeneralName_iPAddress, .u.iPAddress = {.octetCount = sizeof ip, .data = ip}}};
  GeneralNames gns = {.n = 2, .elem = names}, gnsOut;
  Validity validity = {.notBefore = {.t = Time_utcTime, .u.utcTime = "260101000000Z"},
                       .notAfter = {.t = Time_generalTime, .u.generalTime = "20510101000000Z"}};
  Validity validityOut;

  roundTrip(enc_GeneralNames, dec_GeneralNames, eq_GeneralNames, &gns, &gnsOut, sizeof gnsOut,
            "<GeneralNames><dNSName>example.org</dNSName><iPAddress>C0000201</iPAddress></GeneralNames>",
            "GeneralNames");
  roundTrip(enc_Validity, dec_Validity, eq_Validity, &validity, &validityOut, sizeof validityOut,
            "<Validity><notBefore><utcTime>260101000000Z</utcTime></notBefore><notAfter><generalTime>"
            "20510101000000Z</generalTime></notAfter></Validity>",
            "Validity");
  return failures != 0;
}
