#!/usr/bin/env bash
# converter_test.sh PKIX LDAP DIR COUNT LIMIT: runs the generated converters of
# the PKIX modules (PKIX) and of LDAP (LDAP) as a user runs them, on the
# documents in DIR/data: output forms, standard input and output, -o, -p,
# --check, both readers, the one CANONICAL text of differently written
# documents, the report and exit status of invalid documents and of usage
# errors; last, a CertificateList of COUNT revoked certificates made by
# DIR/bigcrl.awk, and an Extensions document of COUNT/4 items, are piped
# through the converter, never stored, and its peak memory (GNU time) must
# stay under LIMIT KiB (0: not measured, in a sanitizer build).
set -uo pipefail
pkix=$(realpath "$1")
ldap=$(realpath "$2")
dir=$(realpath "$3")
count=$4
limit=$5
data=$dir/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run PROG ARG...: standard input from $stdin (or nothing); sets rc, out
# (standard output, kept exactly in $work/out) and err.
stdin=/dev/null
run() {
  "$@" <"$stdin" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# Valid documents, through each reader: BASIC is written with the
# declaration and a final line break, CANONICAL without either; converting
# either output again gives it back, and the readers give the same bytes.
for row in "pkix cert-a.xml" "pkix cert-b.xml" "pkix crl.xml" "ldap ldap-entry.xml" "ldap ldap-done.xml"; do
  set -- $row
  prog=${!1}
  doc=$data/$2
  for reader in libxml2 expat builtin; do
    run "$prog" --reader "$reader" "$doc"
    [ "$rc" = 0 ] && [ -z "$err" ] || { fail "$2 ($reader): status $rc: $err"; continue; }
    cp "$work/out" "$work/basic.$reader"
    [[ "$out" == '<?xml version="1.0" encoding="UTF-8"?>'$'\n''<'* ]] || fail "$2: BASIC starts: ${out:0:60}"
    [ "$(tail -c 1 "$work/basic.$reader" | od -An -c | tr -d ' ')" = '\n' ] || fail "$2: BASIC ends without a line break"
    run "$prog" --reader "$reader" -c "$doc"
    [ "$rc" = 0 ] || { fail "$2 -c ($reader): status $rc: $err"; continue; }
    cp "$work/out" "$work/canon.$reader"
    [[ "$out" != *$'\n'* && "$out" != '<?xml'* ]] || fail "$2: CANONICAL has a line break or a declaration"
    stdin=$work/basic.$reader run "$prog" --reader "$reader" -b
    cmp -s "$work/out" "$work/basic.$reader" || fail "$2 ($reader): BASIC output read again differs"
    stdin=$work/basic.$reader run "$prog" --reader "$reader" -c
    cmp -s "$work/out" "$work/canon.$reader" || fail "$2 ($reader): CANONICAL of the BASIC output differs"
    stdin=$work/canon.$reader run "$prog" --reader "$reader" -c
    cmp -s "$work/out" "$work/canon.$reader" || fail "$2 ($reader): CANONICAL output read again differs"
  done
  for reader in expat builtin; do
    cmp -s "$work/basic.libxml2" "$work/basic.$reader" || fail "$2: $reader gives other BASIC text than libxml2"
    cmp -s "$work/canon.libxml2" "$work/canon.$reader" || fail "$2: $reader gives other CANONICAL text than libxml2"
  done
done

# One CANONICAL text: cert-a and cert-b hold the same value, indented
# differently, hex in either case and spaced differently, DEFAULT values
# left out in one and written in the other; the SET OF of the LDAP entry
# comes out sorted. The expected texts were checked by hand.
for row in "pkix cert-a.xml cert.canonical.xml" "pkix cert-b.xml cert.canonical.xml" \
           "ldap ldap-entry.xml ldap-entry.canonical.xml"; do
  set -- $row
  run "${!1}" -c "$data/$2"
  cmp -s "$work/out" "$data/$3" || fail "$2: CANONICAL text is not $3: $out"
done

# Standard input and output: FILE, - and nothing read the same; -o FILE
# writes the file and nothing else, replacing what it held, and may name
# the input itself; -o - is standard output.
run "$pkix" "$data/crl.xml"
cp "$work/out" "$work/crl.basic"
stdin=$data/crl.xml run "$pkix" -
cmp -s "$work/out" "$work/crl.basic" || fail "- as input differs from the file"
stdin=$data/crl.xml run "$pkix" -o -
cmp -s "$work/out" "$work/crl.basic" || fail "-o - differs from standard output"
echo "old text" >"$work/written.xml"
run "$pkix" -o "$work/written.xml" "$data/crl.xml"
[ "$rc" = 0 ] && [ -z "$out" ] && [ -z "$err" ] || fail "-o FILE: status $rc, printed: $out$err"
cmp -s "$work/written.xml" "$work/crl.basic" || fail "-o FILE holds other text"
cp "$data/cert-b.xml" "$work/inplace.xml"
run "$pkix" -c -o "$work/inplace.xml" "$work/inplace.xml"
cmp -s "$work/inplace.xml" "$data/cert.canonical.xml" || fail "-o on the input file: $(cat "$work/inplace.xml")"
# A failed conversion leaves -o FILE as it was, and no temporary file.
sed 's/<signature>0101</<signature>0121</' "$data/crl.xml" >"$work/bad.xml"
run "$pkix" -o "$work/written.xml" "$work/bad.xml"
[ "$rc" = 1 ] || fail "-o with an invalid document: status $rc"
cmp -s "$work/written.xml" "$work/crl.basic" || fail "a failed conversion changed -o FILE"
[ -z "$(find "$work" -name '.written.xml.*')" ] || fail "a failed conversion left its temporary file"
run "$pkix" -o /dev/full "$data/crl.xml"
[ "$rc" = 1 ] && [[ "$err" == *"cannot write /dev/full"* ]] || fail "-o /dev/full: status $rc: $err"

# --check writes no document: a line on standard output for a valid one,
# the report for an invalid one.
run "$ldap" --check "$data/ldap-done.xml"
[ "$rc" = 0 ] && [ "$out" = "$data/ldap-done.xml: valid" ] && [ -z "$err" ] || fail "--check: $rc: $out$err"
stdin=$work/bad.xml run "$pkix" --check
[ "$rc" = 1 ] && [ -z "$out" ] && [[ "$err" == "<stdin>:"* ]] || fail "--check invalid: $rc: $out$err"

# -p: the type by name or by Module.Type; the document element must then be
# that type's; without -p, any type of the modules may be the document's.
run "$pkix" -p Certificate -c "$data/cert-a.xml"
cmp -s "$work/out" "$data/cert.canonical.xml" || fail "-p Certificate: $rc: $err"
run "$pkix" -p PKIX1Explicit88.Certificate -c "$data/cert-b.xml"
cmp -s "$work/out" "$data/cert.canonical.xml" || fail "-p PKIX1Explicit88.Certificate: $rc: $err"
printf '<Extensions><Extension><extnID>2.5.29.19</extnID><extnValue>3000</extnValue></Extension></Extensions>' >"$work/ext.xml"
run "$pkix" -c "$work/ext.xml"
[ "$rc" = 0 ] && [ "$out" = "$(sed 's,</extnID>,&<critical><false/></critical>,' "$work/ext.xml")" ] ||
  fail "an Extensions document: $rc: $out$err"

# Invalid documents: status 1, one line FILE:LINE:COLUMN: STATUS at PATH:
# text, and no -o FILE (standard output may have taken the part before the
# fault: lists are written as they are read). Each row: converter, document,
# sed script that spoils it ("" for none), options, the report's start.
# Line and column are where the reader stood: these are libxml2's, named,
# which stands after the tag.
rows=(
  "pkix|crl.xml|s/<version>1/<version>x/||crl.xml:4:25: ERR_BAD_VALUE at /CertificateList/tbsCertList/version: "
  "pkix|cert-a.xml|s/<extnID>2.5.29.19/<bogus\/>&/||cert-a.xml:50:15: ERR_NAME_NOT_FOUND at /Certificate/tbsCertificate/extensions/Extension[1]/bogus: "
  "pkix|crl.xml|/<signatureAlgorithm>/d||crl.xml:14:19: ERR_MISSING_ELEMENT at /CertificateList: "
  "pkix|cert-a.xml||-p CertificateList|cert-a.xml:4:13: ERR_NAME_NOT_FOUND at /Certificate: "
  "pkix|cert-a.xml|s/<Certificate>/<Nothing>/||cert-a.xml:4:9: ERR_NAME_NOT_FOUND at /Nothing: "
  "pkix|crl.xml|s/<\/tbsCertList>/<\/tbsCertLis>/||crl.xml:12:16: ERR_XML_PARSE at /CertificateList/tbsCertList: "
  "ldap|ldap-entry.xml|s/>7</>-1</||ldap-entry.xml:3:28: ERR_CONSTRAINT at /LDAPMessage/messageID: "
  "pkix|crl.xml|s/<version>1/<version>1<\/version><version>1/||crl.xml:4:33: ERR_UNEXPECTED_ELEMENT at /CertificateList/tbsCertList/version[2]: "
  "ldap|ldap-entry.xml|s/>7</>2147483648</||ldap-entry.xml:3:36: ERR_TOO_BIG at /LDAPMessage/messageID: "
)
for row in "${rows[@]}"; do
  IFS='|' read -r which doc spoil opts want <<<"$row"
  if [ -n "$spoil" ]; then sed "$spoil" "$data/$doc" >"$work/$doc"; else cp "$data/$doc" "$work/$doc"; fi
  rm -f "$work/res.xml"
  (cd "$work" && "${!which}" --reader libxml2 $opts -o res.xml "$doc" >out 2>err)
  rc=$?
  err=$(cat "$work/err")
  [ "$rc" = 1 ] || fail "$doc ($spoil): status $rc"
  [ ! -s "$work/out" ] && [ ! -e "$work/res.xml" ] || fail "$doc ($spoil): wrote something"
  [ -z "$(find "$work" -name '.res.xml.*')" ] || fail "$doc ($spoil): left its temporary file"
  [[ "$err" == "$want"* && "$err" != *$'\n'* ]] || fail "$doc ($spoil): reported '$err', not '$want...'"
done
# A list written as it is read is still counted: OrganizationalUnitNames
# holds 1 to 4 items, so a fifth is refused (after four were written).
ous() {
  printf '<OrganizationalUnitNames>'
  for i in $(seq "$1"); do printf '<OrganizationalUnitName>u%d</OrganizationalUnitName>' "$i"; done
  printf '</OrganizationalUnitNames>'
}
ous 4 >"$work/ou4.xml"
ous 5 >"$work/ou5.xml"
run "$pkix" -c "$work/ou4.xml"
[ "$rc" = 0 ] && [ "$out" = "$(cat "$work/ou4.xml")" ] || fail "4 OrganizationalUnitNames: $rc: $out$err"
run "$pkix" -c -o "$work/ou.out" "$work/ou5.xml"
[ "$rc" = 1 ] && [ ! -e "$work/ou.out" ] && [[ "$err" == *": ERR_CONSTRAINT at /OrganizationalUnitNames: "* ]] ||
  fail "5 OrganizationalUnitNames: $rc: $err"

# The README's example: an empty Extensions is refused by its SIZE.
sed '/<extensions>/,/<\/extensions>/c\    <extensions/>' "$data/cert-a.xml" >"$work/no-extensions.xml"
want=$(grep '^no-extensions.xml:' "$dir/../../../README.md")
(cd "$work" && "$pkix" --check no-extensions.xml >out 2>err)
rc=$?
[ "$rc" = 1 ] && [ -n "$want" ] && [ "$(cat "$work/err")" = "$want" ] ||
  fail "the README's example: $rc: $(cat "$work/err"), the README: $want"
# LDAP says EXTENSIBILITY IMPLIED: an unknown resultCode and an unknown
# protocolOp alternative are valid, and written back as they came.
sed 's/noSuchObject/noSuchThing/' "$data/ldap-done.xml" >"$work/unknown.xml"
run "$ldap" -c "$work/unknown.xml"
[ "$rc" = 0 ] && [[ "$out" == *"<resultCode><noSuchThing/></resultCode>"* ]] || fail "unknown resultCode: $rc: $out$err"
printf '<LDAPMessage><messageID>9</messageID><protocolOp><newOp><x>1</x></newOp></protocolOp></LDAPMessage>' \
  >"$work/unknown.xml"
run "$ldap" -c "$work/unknown.xml"
[ "$rc" = 0 ] && [ "$out" = "$(cat "$work/unknown.xml")" ] || fail "unknown protocolOp: $rc: $out$err"

# expat and builtin give the same status and path at their own position.
sed 's/<version>1/<version>x/' "$data/crl.xml" >"$work/crl.xml"
for reader in expat builtin; do
  stdin=$work/crl.xml run "$pkix" --reader $reader
  [ "$rc" = 1 ] && [[ "$err" == "<stdin>:4:"*": ERR_BAD_VALUE at /CertificateList/tbsCertList/version: "* ]] ||
    fail "$reader's report: $rc: $err"
done
stdin=/dev/null run "$pkix" --reader builtin
[ "$rc" = 1 ] && [[ "$err" == "<stdin>:"*"ERR_XML_PARSE"* ]] || fail "empty input, builtin: $rc: $err"
# Without --reader the converter reads through builtin, which takes UTF-8
# alone: a document declared in ISO-8859-1 is refused, libxml2 and expat
# read it when named.
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<OrganizationalUnitNames><OrganizationalUnitName>u</OrganizationalUnitName></OrganizationalUnitNames>' \
  >"$work/latin1.xml"
run "$pkix" -c "$work/latin1.xml"
[ "$rc" = 1 ] && [[ "$err" == *"latin1.xml:1:"*"ERR_XML_ENCODING"* ]] || fail "ISO-8859-1 by default: $rc: $err"
for reader in libxml2 expat; do
  run "$pkix" --reader $reader -c "$work/latin1.xml"
  [ "$rc" = 0 ] && [ "$out" = "$(tail -n 1 "$work/latin1.xml")" ] || fail "ISO-8859-1, $reader: $rc: $out$err"
done
stdin=/dev/null run "$pkix"
[ "$rc" = 1 ] && [[ "$err" == "<stdin>:"*"ERR_XML_PARSE"* ]] || fail "empty input: $rc: $err"
run "$pkix" "$work/none.xml"
[ "$rc" = 1 ] && [[ "$err" == *"cannot read $work/none.xml: No such file"* ]] || fail "missing input: $rc: $err"

# Usage errors: status 2, the usage on standard error, nothing written.
usage_rows=("-x" "-c -b" "-p" "--reader" "--reader other" "-p NoSuchType" "--check -o $work/u.xml"
            "-o" "$data/crl.xml $data/crl.xml")
for u in "${usage_rows[@]}"; do
  run "$pkix" $u
  [ "$rc" = 2 ] && [ -z "$out" ] && [[ "$err" == *"usage: pkix-convert [-p PDU]"* ]] || fail "'$u': $rc: $out$err"
done
[ ! -e "$work/u.xml" ] || fail "a usage error wrote -o FILE"
run "$ldap" --help
[ "$rc" = 0 ] && [[ "$out" == "usage: ldap-convert "* && "$out" == *LDAPMessage* && "$out" == *"--check"* ]] ||
  fail "--help: $rc: $out"

# Lists are written as they are read. The parts written apart from the
# encoder's whole value give its bytes: a CertificateList of 3 and of no
# revoked certificates, as the encoder writes them whole (kept in data/).
awk -v n=3 -f "$dir/bigcrl.awk" >"$work/crl3.xml"
for form in basic canonical; do
  run "$pkix" "-${form:0:1}" "$work/crl3.xml"
  cmp -s "$work/out" "$data/crl3.$form.xml" || fail "CertificateList of 3, $form: $out"
done
awk -v n=0 -f "$dir/bigcrl.awk" | "$pkix" -c >"$work/out"
grep -q '<nextUpdate><generalTime>20250201000000Z</generalTime></nextUpdate><revokedCertificates/><crlExtensions>' \
  "$work/out" || fail "CertificateList of none: $(cat "$work/out")"

# big NAME COUNT PATTERN GENERATOR...: the document GENERATOR writes is
# piped through the PKIX converter to CANONICAL-XER, and what comes out is
# counted as it comes, never stored: COUNT start tags PATTERN (without its
# '>'), ending in an end tag. With a limit, the converter's peak memory
# (GNU time's maximum resident set) stays under it.
big() {
  local name=$1 n=$2 pattern=$3
  shift 3
  "$@" | /usr/bin/time -o "$work/rss" -f %M "$pkix" -c | tr '>' '\n' |
    awk -v p="$pattern" '$0 == p { n++ } { last = $0 } END { print n + 0; if (last !~ /^<\//) print "unended" }' \
      >"$work/big"
  local status=("${PIPESTATUS[@]}")
  local rss
  rss=$(tail -n 1 "$work/rss")
  [ "${status[1]}" = 0 ] || fail "$name: status ${status[1]}: $(cat "$work/rss")"
  [ "$(cat "$work/big")" = "$n" ] || fail "$name came out as: $(cat "$work/big")"
  if [ "$limit" -gt 0 ]; then
    echo "$name: peak RSS $rss KiB"
    [ "$rss" -lt "$limit" ] 2>/dev/null || fail "$name took $rss KiB (limit $limit KiB)"
  fi
}
extensions() {
  printf '<Extensions>\n'
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++)
    printf "  <Extension><extnID>2.5.29.%d</extnID><extnValue>04 02 %04x</extnValue></Extension>\n", i % 50, i % 65536 }'
  printf '</Extensions>\n'
}
if [ ! -x /usr/bin/time ]; then
  fail "GNU time (/usr/bin/time) is needed to measure the converter's memory"
else
  big "CertificateList of $count revoked certificates" "$count" '<userCertificate' \
      awk -v n="$count" -f "$dir/bigcrl.awk"
  big "Extensions of $((count / 4)) items" "$((count / 4))" '<Extension' extensions $((count / 4))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "converter tests passed"
