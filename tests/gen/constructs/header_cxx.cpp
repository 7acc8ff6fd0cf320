// The generated C headers, read by a C++17 compiler with warnings as
// errors: the declarations are valid C++ as well as C99.
#include "Constructs.h"
#include "Constructs_Base.h"
#include "Constructs_Cross.h"
