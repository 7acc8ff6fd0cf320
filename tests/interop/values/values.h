/* The values that peer-gen.c gives the peer's encoder and that
   peerValues_test.cpp expects back from our decoders. Valid C and C++. */
#ifndef PEER_ASN1C_VALUES_H
#define PEER_ASN1C_VALUES_H

#include <stdint.h>

static const int64_t peerIntSmall = 5;
static const int64_t peerIntNeg = -123;
static const int64_t peerIntMin64 = INT64_MIN;
static const int64_t peerIntMax64 = INT64_MAX;
static const uint64_t peerUIntMax64 = UINT64_MAX;

static const int peerBoolTrue = 1;
static const int peerBoolFalse = 0;

/* Colour ::= ENUMERATED { red, green, blue } */
static const char* const peerColourNames[] = {"red", "green", "blue"};
static const int peerColour = 1;

/* The finite reals; the special ones are built in place, since a constant
   expression cannot spell them portably in C. */
static const double peerRealTenth = 0.1;
static const double peerReal1024 = 1024.0;
static const double peerRealHuge = 1.5e300;
static const double peerRealThird = 1.0 / 3.0;
/* 0.1 + 0.2: the double next above 0.3, which takes 17 digits to name. */
static const double peerRealNear = 0.30000000000000004;
static const double peerRealTiny = 4.9406564584124654e-324; /* least subnormal */

static const unsigned char peerOctets[] = {0x01, 0xAB, 0xFF};
static const unsigned char peerOctetsLong[] = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
    0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x0F, 0xF0, 0x5A, 0xA5,
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFE, 0xFD,
    0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F, 0xC3, 0x3C, 0x96, 0x69};

/* 1011001110: ten bits, six unused in the last octet. */
static const unsigned char peerBits[] = {0xB3, 0x80};
static const uint32_t peerBitsCount = 10;
/* Seventy bits. */
static const unsigned char peerBitsLong[] = {0xF0, 0x0F, 0xAA, 0x55, 0xCC, 0x33, 0x81, 0x7E, 0xC0};
static const uint32_t peerBitsLongCount = 70;

static const uint32_t peerOid[] = {1, 2, 840, 113549, 1, 1, 11};
/* An arc wider than 32 bits: 2^40. */
static const uint64_t peerOidWide[] = {2, 999, 1099511627776ULL};
static const uint32_t peerRelOid[] = {8571, 3, 2};

/* Markup characters, both quotes, a TAB, a LF, a control character that XML
   cannot carry as such, and non-ASCII UTF-8 (u-umlaut, euro sign). */
static const char peerUtf8[] = "a<b>&c\"d'e\tf\ng\x01h \xC3\xBC\xE2\x82\xAC";
static const char peerIa5[] = "x < y && y > z, \"q\" 'a'";

static const char peerGenTime[] = "20240229123456.789Z";
static const char peerGenTimeOffset[] = "19991231235959-0130";
static const char peerUtcTime[] = "991231235959Z";

#endif
