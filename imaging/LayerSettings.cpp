/*
 * Packs LAYERSETTINGS into byte records and unpacks them, in two field orders; the writer and
 * reader of an order must keep the same offsets. Each writer zeroes the record first, so bytes
 * that no field covers are 0, and each reader resets the struct first, so nothing from its earlier
 * contents survives a short record. The direct order keeps the separation count and its entries
 * whole, while the tagged order splits both at 20 and its reader joins them again.
 */
#include "imaging/LayerSettings.h"

#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads the 32-bit field at offset when the record reaches its end.
void ReadField(const BYTE* in, std::size_t len, std::size_t offset, int& field)
{
  // A field cut off by the record's end is skipped whole: with len 414 the one at 412 keeps its
  // default.
  if (offset + 4 <= len)
    field = GetLE32s(in + offset);
}

} // namespace

void WriteLayerSettingsDirect(const LAYERSETTINGS& s, BYTE* out)
{
  std::memset(out, 0, LAYERSETTINGS_SIZE);
  PutLE32(out + 0, s.crColor);
  PutLE32(out + 4, s.nSepType);
  PutLE32(out + 8, s.nSepColors);
  for (int i = 0; i < 50; ++i)
  {
    // Entry 49 lands at 404 and 408, ending right where the drop numerator starts.
    PutLE32(out + 12 + 8 * i, s.aSepRange[i][0]);
    PutLE32(out + 16 + 8 * i, s.aSepRange[i][1]);
  }
  PutLE32(out + 412, s.nDropNum);
  PutLE32(out + 416, s.nDropDen);
  PutLE32(out + 420, s.nRepeatType);
  PutLE32(out + 424, s.nMaskRuns[0]);
  PutLE32(out + 428, s.nMaskRuns[1]);
}

void ReadLayerSettingsDirect(const BYTE* in, std::size_t len, LAYERSETTINGS& s)
{
  s = LAYERSETTINGS();
  ReadField(in, len, 0, s.crColor);
  ReadField(in, len, 4, s.nSepType);
  ReadField(in, len, 8, s.nSepColors);
  for (int i = 0; i < 50; ++i)
  {
    ReadField(in, len, 12 + 8 * i, s.aSepRange[i][0]);
    ReadField(in, len, 16 + 8 * i, s.aSepRange[i][1]);
  }
  ReadField(in, len, 412, s.nDropNum);
  ReadField(in, len, 416, s.nDropDen);
  ReadField(in, len, 420, s.nRepeatType);
  ReadField(in, len, 424, s.nMaskRuns[0]);
  ReadField(in, len, 428, s.nMaskRuns[1]);
}

void WriteLayerSettingsTagged(const LAYERSETTINGS& s, BYTE* out, std::size_t len)
{
  // The fixed offsets up to 195 are written whatever len is, so out needs at least 196 bytes.
  std::memset(out, 0, len);
  PutLE32(out + 0, s.crColor);
  PutLE32(out + 4, s.nSepType);
  PutLE32(out + 8, std::min(s.nSepColors, 20));
  for (int i = 0; i < 20; ++i)
  {
    PutLE32(out + 12 + 8 * i, s.aSepRange[i][0]);
    PutLE32(out + 16 + 8 * i, s.aSepRange[i][1]);
  }
  PutLE32(out + 172, s.nDropNum);
  PutLE32(out + 176, s.nDropDen);
  PutLE32(out + 180, s.nRepeatType);
  PutLE32(out + 184, s.nMaskRuns[0]);
  PutLE32(out + 188, s.nMaskRuns[1]);
  out[192] = 0x6E;
  out[193] = 0x65;
  out[194] = 0x00;
  // The count beyond 20 rides in a signed byte; counts are at most 50, and
  // below 20 the byte goes negative, which readers ignore.
  out[195] = static_cast<BYTE>(static_cast<signed char>(std::clamp(s.nSepColors - 20, -128, 127)));
  // The length test comes before the unsigned subtraction, which would otherwise wrap. 448 bytes
  // give 240 / 8 = 30 entries, 208 give none.
  std::size_t extra = len > LAYERSETTINGS_SHORT_SIZE ? std::min<std::size_t>((len - LAYERSETTINGS_SHORT_SIZE) / 8, 30) : 0;
  for (std::size_t i = 0; i < extra; ++i)
  {
    PutLE32(out + 208 + 8 * i, s.aSepRange[20 + i][0]);
    PutLE32(out + 212 + 8 * i, s.aSepRange[20 + i][1]);
  }
}

void ReadLayerSettingsTagged(const BYTE* in, std::size_t len, LAYERSETTINGS& s)
{
  s = LAYERSETTINGS();
  ReadField(in, len, 0, s.crColor);
  ReadField(in, len, 4, s.nSepType);
  ReadField(in, len, 8, s.nSepColors);
  for (int i = 0; i < 20; ++i)
  {
    ReadField(in, len, 12 + 8 * i, s.aSepRange[i][0]);
    ReadField(in, len, 16 + 8 * i, s.aSepRange[i][1]);
  }
  ReadField(in, len, 172, s.nDropNum);
  ReadField(in, len, 176, s.nDropDen);
  ReadField(in, len, 180, s.nRepeatType);
  ReadField(in, len, 184, s.nMaskRuns[0]);
  ReadField(in, len, 188, s.nMaskRuns[1]);
  if (len > 195)
  {
    // A count of 35 is stored as 20 and 15 and summed here; 12 is stored as 12 and -8, and the -8
    // is skipped.
    int more = static_cast<signed char>(in[195]);
    if (more > 0)
      s.nSepColors += more;
  }
  // The cap of 30 keeps index 20 + i below 50 for longer records, and a trailing partial entry is
  // dropped.
  std::size_t extra = len > LAYERSETTINGS_SHORT_SIZE ? std::min<std::size_t>((len - LAYERSETTINGS_SHORT_SIZE) / 8, 30) : 0;
  for (std::size_t i = 0; i < extra; ++i)
  {
    s.aSepRange[20 + i][0] = GetLE32s(in + 208 + 8 * i);
    s.aSepRange[20 + i][1] = GetLE32s(in + 212 + 8 * i);
  }
}
