# awk -v n=COUNT -f bigcrl.awk: writes a CertificateList document with
# COUNT revoked certificates to standard output, entry by entry, so that it
# can be piped into a converter without being held anywhere. Serial numbers
# count up from 2^64, entries alternate between the two Time alternatives,
# and every tenth has an extension.
BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<CertificateList>"
  print "  <tbsCertList>"
  print "    <version>1</version>"
  print "    <signature><algorithm>1.2.840.113549.1.1.11</algorithm><parameters>05 00</parameters></signature>"
  print "    <issuer><rdnSequence><RelativeDistinguishedName><AttributeTypeAndValue><type>2.5.4.3</type>" \
        "<value>0c 03 41 42 43</value></AttributeTypeAndValue></RelativeDistinguishedName></rdnSequence></issuer>"
  print "    <thisUpdate><utcTime>250101000000Z</utcTime></thisUpdate>"
  print "    <nextUpdate><generalTime>20250201000000Z</generalTime></nextUpdate>"
  print "    <revokedCertificates>"
  for (i = 0; i < n; i++) {
    time = i % 2 == 0 ? "<utcTime>250101000000Z</utcTime>" : "<generalTime>20250101000000Z</generalTime>"
    ext = i % 10 == 0 ? "<crlEntryExtensions><Extension><extnID>2.5.29.21</extnID><extnValue>0a 01 01</extnValue></Extension></crlEntryExtensions>" : ""
    printf "      <SEQUENCE><userCertificate>18446744073%09d</userCertificate><revocationDate>%s</revocationDate>%s</SEQUENCE>\n", i, time, ext
  }
  print "    </revokedCertificates>"
  print "    <crlExtensions><Extension><extnID>2.5.29.20</extnID><extnValue>02 01 01</extnValue></Extension></crlExtensions>"
  print "  </tbsCertList>"
  print "  <signatureAlgorithm><algorithm>1.2.840.113549.1.1.11</algorithm><parameters>05 00</parameters></signatureAlgorithm>"
  print "  <signature>0110</signature>"
  print "</CertificateList>"
}
