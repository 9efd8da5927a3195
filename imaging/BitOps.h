#pragma once
// Operations on packed 1-bit rows. Bit position k of a row is bit 7 - (k mod 8)
// of byte k / 8. A bit field is a byte pointer, a bit offset 0..7 into that
// byte and a length in bits; bits of the first and last byte outside the field
// keep their values.
#include "platform/core/Types.h"

// dst field = src field.
void CopyBits(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n);
// Bit i of the dst field = 1 when src byte i is non-zero.
void PackBytesToBits(BYTE* dst, const BYTE* src, int dstBit, int n);
// dst byte i = bit i of the src field (0 or 1).
void UnpackBitsToBytes(BYTE* dst, const BYTE* src, int srcBit, int n);
