#pragma once
// Operations on packed 1-bit rows. Bit position k of a row is bit 7 - (k mod 8)
// of byte k / 8. A bit field is a byte pointer, a bit offset into that byte
// and a length in bits; bits of the first and last byte outside the field
// keep their values unless a function says otherwise.
//
// Callers pass offsets 0..7; a larger offset is taken as bit k of the row
// (the pointer moves on k / 8 bytes). A negative offset or length, or a
// length of 0, does nothing, so a bad length never reaches memory around the
// caller's buffers. The functions read only the bytes that hold field bits.
//
// All of them work a byte at a time with shifts and masks; only the first and
// last byte of a field are masked.
#include "platform/core/Types.h"

#include <memory>

// dst field = src field. The fields may overlap when the destination field
// starts at or before the source field (closing up a row in place).
void CopyBits(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n);
// dst field from dstBit &= (|=) the first n bits of src.
void AndBits(BYTE* dst, const BYTE* src, int dstBit, int n);
void OrBits(BYTE* dst, const BYTE* src, int dstBit, int n);
// dst field |= (^=, &=) src field.
void OrBitsAt(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n);
void XorBitsAt(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n);
void AndBitsAt(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n);
// Sets (clears) every bit of the field.
void SetBits(BYTE* dst, int bit, int n);
void ClearBits(BYTE* dst, int bit, int n);
// Bit i of the dst field = 1 when src byte i is non-zero.
void PackBytesToBits(BYTE* dst, const BYTE* src, int dstBit, int n);
// dst byte i = bit i of the src field (0 or 1).
void UnpackBitsToBytes(BYTE* dst, const BYTE* src, int srcBit, int n);

// Widening: a table of 256 entries of `factor` bytes each; entry v holds the
// eight bits of v, most significant first, each repeated factor times.
// nullptr for a factor below 1.
std::unique_ptr<BYTE[]> BuildBitExpandTable(int factor);
// dst = the first nbits bits of src with every bit repeated factor times;
// writes exactly (nbits x factor + 7) / 8 bytes, the bits after the widened
// field in the last one 0. table comes from BuildBitExpandTable(factor).
// Works from the last byte backwards, so dst may be src itself.
void ExpandBits(BYTE* dst, const BYTE* src, int nbits, int factor, const BYTE* table);
// Narrowing by factor 2 or 4 (the only ones in use; any other factor leaves
// dst alone): output bit k = input bit k x factor for ceil(nbits / factor)
// output bits; the last output byte is filled from its top, zeros after.
// dst may be src itself.
void ShrinkBits(BYTE* dst, const BYTE* src, int factor, int nbits);

// Mirroring: 256 bytes, entry v = v with its bit order reversed.
std::unique_ptr<BYTE[]> BuildBitReverseTable();
// Writes the first nbits bits in reverse order right behind them: the row
// becomes 2 x nbits bits long and must have room for them.
void AppendMirroredBits(BYTE* row, int nbits, const BYTE* reverse);
// Puts the first nbits bits of src, in reverse order, into dst from dstBit
// on. The first byte of the field takes them by OR, unless dstBit is 0 and
// nbits a multiple of 8 (then it is a whole byte and is overwritten); every
// later byte of the field is overwritten, and when the field spans more than
// one byte the bits after it in its last byte become 0. The bits of src after
// nbits are ignored, which lets AppendMirroredBits work in place.
void OrMirroredBits(BYTE* dst, int dstBit, const BYTE* src, int nbits, const BYTE* reverse);

// Removes count bits and closes up the row in place; it becomes nbits - count
// bits long and the count bits freed at its end become 0. positions holds
// count non-decreasing byte indices (callers follow them with the row's byte
// count, which is not needed here). The k-th removed bit is the one that,
// after the earlier removals, stands at bit 8 x max(positions[k] - 1,
// positions[0]): the first is the top bit of byte positions[0]. Positions
// that would remove a bit beyond the row leave the row as it is.
void RemoveBitsAtBytes(BYTE* row, int nbits, const int* positions, int count);
// Inserts count bits in place; the row must hold (nbits + count + 7) / 8
// bytes. For each of the count non-decreasing byte indices of positions, the
// top bit of that byte of the row as passed in gets one more copy right after
// it (an index given twice adds two copies). Indices outside the row leave
// the row as it is.
void DuplicateBitsAtBytes(BYTE* row, int nbits, const int* positions, int count);
