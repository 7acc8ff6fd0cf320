/*
 * Supplies the special double values (the infinities, NaN and minus zero) and tests for them,
 * answering 1 or 0.
 */
#include <cmath>
#include <limits>

#include "asn1rt.h"

double rtGetPlusInfinity(void) { return std::numeric_limits<double>::infinity(); }

double rtGetMinusInfinity(void) { return -std::numeric_limits<double>::infinity(); }

double rtGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }

double rtGetMinusZero(void) { return -0.0; }

uint8_t rtIsPlusInfinity(double value) {
  return value == std::numeric_limits<double>::infinity() ? 1 : 0;
}

uint8_t rtIsMinusInfinity(double value) {
  return value == -std::numeric_limits<double>::infinity() ? 1 : 0;
}

// NaN compares unequal to everything, itself included, so an == test like those for the infinities
// would always answer 0.
uint8_t rtIsNaN(double value) { return std::isnan(value) ? 1 : 0; }

/* Minus zero compares equal to zero; only its sign bit tells it apart. */
uint8_t rtIsMinusZero(double value) { return value == 0.0 && std::signbit(value) ? 1 : 0; }
