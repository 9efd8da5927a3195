#pragma once
// Colour-range presets (.spx): 364 bytes, little-endian. A 256-byte field
// holding the signature text and zeros, the nine values (hue, saturation,
// lightness low; the same centres; the same highs) as 32-bit integers, and
// the nine gains as IEEE doubles in the order of RANGESEPARATION::m_dGain.
#include "separation/RangeSeparate.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kSpxPresetSize = 364;
extern const char kSpxSignature[];

std::vector<BYTE> WriteSpxPreset(const RANGESEPARATION& r);

// Reads a whole preset and checks it (the signature up to its end, the
// saturations and lightnesses 0..255, the gains finite in 0..1) before
// taking it: out changes only when TRUE. Bytes after the signature text
// within its field, and after the preset, are not read.
BOOL ReadSpxPreset(const BYTE* data, size_t size, RANGESEPARATION* out);

// The files: FALSE when the file cannot be written.
BOOL SaveSpxPreset(const std::string& path, const RANGESEPARATION& r);
enum class SpxLoad
{
  Loaded,
  BadData,    // refused: IDS_FILE_BAD_DATA, the values as they were
  Unreadable, // the file could not be opened
};
SpxLoad LoadSpxPreset(const std::string& path, RANGESEPARATION* out);
