#ifndef ASN1RTCPP_HPP
#define ASN1RTCPP_HPP

// Class bases of the base run-time layer: contexts and their counted owner,
// message buffers, streams, control classes and exceptions.

#include <stddef.h>

#include "asn1rt.h"

// Base of streams.
class XER_API OSCStream {
 public:
  virtual ~OSCStream() {}
  virtual int close() = 0;
  virtual int flush() { return 0; }
};

// A source of bytes, read in chunks.
class XER_API OSCInputStream : public OSCStream {
 public:
  // Reads up to size bytes into buffer: the count read, 0 at the end of the
  // input, or a negative status.
  virtual long read(unsigned char* buffer, size_t size) = 0;
};

#endif  // ASN1RTCPP_HPP
