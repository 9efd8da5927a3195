// Fuzz target: the colour-range preset reader (ReadSpxPreset), which reads
// .spx files that any program may have written.
//
// A refused preset leaves the values untouched; a taken one holds
// saturations and lightnesses in 0..255 and gains finite in 0..1, writes
// back to the same first 364 bytes (past the signature text) and gives
// every colour an index in 0..255.
#include "fuzz/FuzzSupport.h"

#include "separation/SpxPreset.h"

#include <cmath>
#include <cstring>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(spx_preset)
{
  if (size > kMaxTextInput)
    return 0;
  RANGESEPARATION r;
  r.m_nHueCenter = 77;
  const RANGESEPARATION before = r;
  if (!ReadSpxPreset(data, size, &r))
  {
    Check(r == before, "a refused preset changed the values");
    return 0;
  }
  for (int v : {r.m_nSatLow, r.m_nSatCenter, r.m_nSatHigh, r.m_nLightLow, r.m_nLightCenter, r.m_nLightHigh})
    Check(v >= 0 && v <= 255, "a saturation or lightness out of 0..255");
  for (double g : r.m_dGain)
    Check(std::isfinite(g) && g >= 0 && g <= 1, "a gain out of 0..1");
  const std::vector<BYTE> written = WriteSpxPreset(r);
  Check(written.size() == kSpxPresetSize, "a preset of another size");
  Check(std::memcmp(written.data() + 256, data + 256, kSpxPresetSize - 256) == 0, "values that do not write back");
  for (int h = 0; h < 360; h += 7)
  {
    const int index = RangeIndex(r, h, (h * 5) & 255, (h * 11) & 255);
    Check(index >= 0 && index <= 255, "an index out of 0..255");
  }
  return 0;
}
