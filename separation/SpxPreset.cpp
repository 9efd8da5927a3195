/*
 * Converts a colour range between RANGESEPARATION and the fixed 364-byte preset image, and moves
 * that image to and from disk. Saving passes WriteSpxPreset's bytes to SaveFileSafely; loading
 * reads the bytes and lets ReadSpxPreset judge them. Both directions share ValueSlot and the two
 * offsets below, so a change to the layout there reaches reader and writer alike.
 */
#include "separation/SpxPreset.h"

#include "platform/core/Exceptions.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SafeSave.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

const char kSpxSignature[] = "spx Quorvan Color Separation Data File V1.00";

namespace {

// The nine 4-byte values start at 256 and end at 256 + 36 = 292, where the gains start; nine
// 8-byte gains end at 292 + 72 = 364, exactly kSpxPresetSize.
constexpr size_t kValues = 256, kGains = kValues + 9 * 4;

int* ValueSlot(RANGESEPARATION& r, int i)
{
  // The order here is the order in the file.
  int* const slots[9] = {&r.m_nHueLow,  &r.m_nSatLow,    &r.m_nLightLow,    &r.m_nHueCenter, &r.m_nSatCenter,
                         &r.m_nLightCenter, &r.m_nHueHigh, &r.m_nSatHigh, &r.m_nLightHigh};
  return slots[i];
}

void PutLe(BYTE* p, uint64_t v, int bytes)
{
  for (int b = 0; b < bytes; ++b)
    p[b] = static_cast<BYTE>(v >> (8 * b));
}

uint64_t GetLe(const BYTE* p, int bytes)
{
  uint64_t v = 0;
  for (int b = 0; b < bytes; ++b)
    v |= static_cast<uint64_t>(p[b]) << (8 * b);
  return v;
}

} // namespace

std::vector<BYTE> WriteSpxPreset(const RANGESEPARATION& r)
{
  std::vector<BYTE> out(kSpxPresetSize, 0);
  std::memcpy(out.data(), kSpxSignature, sizeof kSpxSignature - 1);
  // ValueSlot hands out writable pointers, so the const argument is copied to be read through it.
  RANGESEPARATION copy = r;
  for (int i = 0; i < 9; ++i)
  {
    PutLe(&out[kValues + 4 * static_cast<size_t>(i)], static_cast<uint32_t>(*ValueSlot(copy, i)), 4);
    uint64_t bits;
    std::memcpy(&bits, &r.m_dGain[i], 8);
    PutLe(&out[kGains + 8 * static_cast<size_t>(i)], bits, 8);
  }
  return out;
}

BOOL ReadSpxPreset(const BYTE* data, size_t size, RANGESEPARATION* out)
{
  if (data == nullptr || size < kSpxPresetSize || std::memcmp(data, kSpxSignature, sizeof kSpxSignature - 1) != 0)
    return FALSE;
  // Everything into a copy first: a preset is taken whole or not at all.
  RANGESEPARATION r;
  for (int i = 0; i < 9; ++i)
  {
    *ValueSlot(r, i) = static_cast<int32_t>(static_cast<uint32_t>(GetLe(data + kValues + 4 * static_cast<size_t>(i), 4)));
    const uint64_t bits = GetLe(data + kGains + 8 * static_cast<size_t>(i), 8);
    std::memcpy(&r.m_dGain[i], &bits, 8);
    // A NaN compares false with both bounds, so without isfinite it would pass.
    if (!std::isfinite(r.m_dGain[i]) || r.m_dGain[i] < 0 || r.m_dGain[i] > 1)
      return FALSE;
  }
  for (int v : {r.m_nSatLow, r.m_nSatCenter, r.m_nSatHigh, r.m_nLightLow, r.m_nLightCenter, r.m_nLightHigh})
    if (v < 0 || v > 255)
      return FALSE;
  *out = r;
  return TRUE;
}

BOOL SaveSpxPreset(const std::string& path, const RANGESEPARATION& r)
{
  // The whole preset to a temporary renamed over the file: a save killed
  // half-way leaves the old preset, never an emptied one.
  const std::vector<BYTE> bytes = WriteSpxPreset(r);
  try
  {
    SaveFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  catch (const CFileException&)
  {
    return FALSE;
  }
  return TRUE;
}

SpxLoad LoadSpxPreset(const std::string& path, RANGESEPARATION* out)
{
  std::FILE* file = OpenRegularFile(path);
  if (!file)
    return SpxLoad::Unreadable;
  std::vector<BYTE> bytes(kSpxPresetSize);
  // A short file gives got below 364, which ReadSpxPreset refuses, so it ends as BadData and not
  // as Unreadable; bytes past 364 are ignored.
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return ReadSpxPreset(bytes.data(), got, out) ? SpxLoad::Loaded : SpxLoad::BadData;
}
