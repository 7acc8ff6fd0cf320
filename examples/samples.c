/* The sample values declared in samples.h. Arrays are const; the values'
 * element pointers are not, as in any value a decoder fills, and nothing
 * writes through them. */
#include "samples.h"

static const ChildInformation annexAChildren[2] = {
  { .name = { "Ralph", "T", "Smith" }, .dateOfBirth = "19571111" },
  { .name = { "Susan", "B", "Jones" }, .dateOfBirth = "19590717" }
};

const PersonnelRecord personnelAnnexA = {
  .m.childrenPresent = 1,
  .name = { "John", "P", "Smith" },
  .title = "Director",
  .number = 51,
  .dateOfHire = "19710917",
  .nameOfSpouse = { "Mary", "T", "Smith" },
  .children = { 2, (ChildInformation*)annexAChildren }
};

static const unsigned char sampleOctets[] = { 0x00, 0x7F, 0x80, 0xAB, 0xFF };
/* 11 bits: 1010 0101 111 */
static const unsigned char sampleBits[] = { 0xA5, 0xE0 };
/* "Grüße, Ωμέγα": Latin-1 and Greek */
static const uint16_t sampleBmp[] = { 0x0047, 0x0072, 0x00FC, 0x00DF, 0x0065, 0x002C, 0x0020,
                                      0x03A9, 0x03BC, 0x03AD, 0x03B3, 0x03B1 };
/* "a€😀𝄞": up to the supplementary planes */
static const uint32_t sampleUniv[] = { 0x61, 0x20AC, 0x1F600, 0x1D11E };
static const char sampleOpen[] = "<Thing><a>1</a></Thing>";
static const int32_t sampleList[] = { 1, -2, 2147483647, 0, -2147483647 - 1 };

const AllTypes allTypesSample = {
  .m.utcTimePresent = 1,
  .m.openPresent = 1,
  .m.optIntPresent = 1,
  .int32 = -123456,
  .int64 = -9000000000000000000LL,
  .bigInt = "-123456789012345678901234567890", /* beyond 64 bits */
  .flag = 1,
  .colour = Colour_green,
  .real = -1.5e-7,
  .octets = { sizeof sampleOctets, sampleOctets },
  .bits = { 11, sampleBits },
  .oid = { 7, { 1, 2, 840, 113549, 1, 1, 11 } },
  .relOid = { 3, { 8571, 3, 2 } },
  .utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 & <ok>", /* café € 😀 */
  .bmp = { sizeof sampleBmp / sizeof sampleBmp[0], (uint16_t*)sampleBmp },
  .univ = { sizeof sampleUniv / sizeof sampleUniv[0], (uint32_t*)sampleUniv },
  .genTime = "20240229123456.789Z",
  .utcTime = "991231235959Z",
  .open = { sizeof sampleOpen - 1, (const unsigned char*)sampleOpen },
  .optInt = 42,
  .list = { sizeof sampleList / sizeof sampleList[0], (int32_t*)sampleList },
};
