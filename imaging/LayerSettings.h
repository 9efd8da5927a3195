#pragma once
// LAYERSETTINGS: the layer settings the program's image files carry (layer
// colour, separation descriptor, drop, repeat type, masking-line run counts),
// in two byte orders. All fields are 32-bit little-endian signed integers.
//
// Direct order, 448 bytes:
//   0   4    layer colour (-1 none)
//   4   4    separation type
//   8   4    separation count
//   12  400  50 entries {first index, count}
//   412 4    drop numerator
//   416 4    drop denominator
//   420 4    repeat type
//   424 4    entry count of masking-line run list 1
//   428 4    entry count of masking-line run list 2
//   432 16   zero
//
// Tagged order, 448 bytes (a 208-byte variant stops before offset 208):
//   0   4    layer colour
//   4   4    separation type
//   8   4    separation count, at most 20
//   12  160  entries 0..19 {first index, count}
//   172 4    drop numerator
//   176 4    drop denominator
//   180 4    repeat type
//   184 4    entry count of masking-line run list 1
//   188 4    entry count of masking-line run list 2
//   192 3    the bytes 0x6E 0x65 0x00
//   195 1    signed byte: separation count minus 20 (added to the count at
//            offset 8 by a reader when it is greater than 0)
//   196 12   zero
//   208 240  entries 20..49 (a reader of a longer record takes
//            (length - 208) / 8 entries from here)
#include "platform/core/Types.h"

#include <cstddef>

constexpr std::size_t LAYERSETTINGS_SIZE = 448;
constexpr std::size_t LAYERSETTINGS_SHORT_SIZE = 208;

struct LAYERSETTINGS
{
  int crColor = -1;
  int nSepType = 0;
  int nSepColors = 0;
  int aSepRange[50][2] = {}; // {first index, count}
  int nDropNum = 1;
  int nDropDen = 1;
  int nRepeatType = 1;
  int nMaskRuns[2] = {0, 0};
};

// Writes the 448-byte direct order into out.
void WriteLayerSettingsDirect(const LAYERSETTINGS& s, BYTE* out);
// Reads the first len bytes of a direct-order record; fields the record does
// not reach keep the defaults of an absent record.
void ReadLayerSettingsDirect(const BYTE* in, std::size_t len, LAYERSETTINGS& s);

// Writes the tagged order in len bytes (448, or 208 for the short variant).
void WriteLayerSettingsTagged(const LAYERSETTINGS& s, BYTE* out, std::size_t len);
// Reads a tagged-order record of len bytes (at least 208 for every field but
// the entries 20..49; shorter records keep defaults for what they lack).
void ReadLayerSettingsTagged(const BYTE* in, std::size_t len, LAYERSETTINGS& s);
