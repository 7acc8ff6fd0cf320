#ifndef ASN1XER_HPP
#define ASN1XER_HPP

// The C++ interface of the XER run-time: the free functions of asn1xer.h
// and every class of the library.

#include "asn1xer.h"
#include "asn1rtcpp.hpp"
#include "asn1sax.hpp"
#include "asn1xmlstr.hpp"
#include "asn1XerSaxHandler.hpp"
#include "asn1XerMsgBuf.hpp"
#include "asn1XerStream.hpp"
#include "asn1CXerOpenType.hpp"
#include "asn1XerSaxValueHandler.hpp"

#endif  // ASN1XER_HPP
