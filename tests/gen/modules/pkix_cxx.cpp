// The generated PKIX headers, read by a C++17 compiler with warnings as
// errors: the declarations are valid C++ as well as C99.
#include "PKIX1Explicit88.h"
#include "PKIX1Explicit88Dec.hpp"
#include "PKIX1Implicit88.h"
#include "PKIX1Implicit88Dec.hpp"
