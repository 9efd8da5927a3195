#pragma once
// The row code of RIP files and of the printers' compressed rows, a
// PackBits-style code. A packed row is a sequence of items, each starting
// with a signed control byte n:
//   0 .. 127    the next n + 1 bytes are copied as they stand (a literal);
//   -1 .. -127  the next byte is repeated 1 - n times (a run of 2 .. 128);
//   -128        never written; a reader expands it to 129 repeats.
// Runs are 2 to 128 equal bytes; a literal is 1 to 128 bytes and ends
// before two equal neighbouring bytes, so such a pair always starts a run.
#include "platform/core/Types.h"

#include <cstddef>

// Largest packed size of length bytes. The worst case is a one-byte literal
// before every run of two (3 bytes become 4), plus a one-byte literal at the
// end; the callers' buffers of 3 x length + 3 bytes hold it with room to spare.
constexpr std::size_t PackBitsBound(std::size_t length)
{
  return length + length / 3 + 2;
}

// Packs length bytes of source into target (PackBitsBound(length) bytes of
// room) and returns the packed length. Target may lie before source in the
// same buffer when the gap is at least PackBitsBound(length) - length bytes:
// the output never overtakes the bytes still to be read.
std::size_t PackBitsEncode(const BYTE* source, std::size_t length, BYTE* target);

// Unpacks packed bytes into target, which has room for capacity bytes.
// Returns the number of bytes written, or -1 when the items would expand
// beyond capacity or an item's bytes run past the end of the packed data.
// Damaged data never writes outside target.
std::ptrdiff_t PackBitsDecode(const BYTE* packed, std::size_t packedLength, BYTE* target,
                              std::size_t capacity);

// The number of bytes packed bytes unpack to, found without unpacking them,
// or -1 when they would expand beyond capacity or are damaged as above: a
// reader learns what a row really holds before it allocates for it.
std::ptrdiff_t PackBitsDecodedLength(const BYTE* packed, std::size_t packedLength, std::size_t capacity);

// Packs count dots of one byte each into bits, 8 dots a byte, the first dot
// in the most significant bit; a dot is set when its byte is not 0, and the
// unused low bits of the last byte are 0. Writes (count + 7) / 8 bytes.
std::size_t PackDotsToBits(const BYTE* dots, std::size_t count, BYTE* bits);
