// The generated LDAP headers, read by a C++17 compiler with warnings as
// errors: the declarations are valid C++ as well as C99.
#include "Lightweight_Directory_Access_Protocol_V3.h"
#include "Lightweight_Directory_Access_Protocol_V3Dec.hpp"
