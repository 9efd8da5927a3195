/*
 * Keeps the strip's samples and their links consistent, and turns strip pixels, profile values and
 * page options into the indexes and choices a separation needs. nComponents and nUsedBy count the
 * two ends of the same links, so adding or dropping a component changes both together. Links name
 * samples by array index, so a deletion has to renumber them.
 */
#include "separation/OverlapSamples.h"

#include "imaging/ColorPickPage.h"
#include "platform/core/Profile.h"

#include <cmath>

void COverlapSamples::Reset()
{
  // Old colours and component entries stay in place, because m_nSamples and nComponents bound what
  // is read.
  for (int i = 0; i < kOverlapMaxSamples; ++i)
  {
    m_aSamples[i].nComponents = 0;
    m_aSamples[i].nUsedBy = 0;
  }
  m_nSamples = 0;
}

BOOL COverlapSamples::Pick(COLORREF colour, int kind, BOOL colorBlock)
{
  if (kind == SEED_PICK_PRESS)
  {
    if (m_nSamples >= kOverlapMaxSamples)
      return FALSE;
    OVERLAPSAMPLE& s = m_aSamples[m_nSamples++];
    s.crColor = colour;
    s.nComponents = 0;
    s.nUsedBy = 0;
    return TRUE;
  }
  if (m_nSamples == 0)
    return FALSE;
  OVERLAPSAMPLE& last = m_aSamples[m_nSamples - 1];
  last.crColor = colour;
  // Only earlier samples are compared, so the last one cannot match itself; dropping it just
  // lowers the count.
  if (kind == SEED_PICK_RELEASE && colorBlock)
    for (int i = 0; i < m_nSamples - 1; ++i)
      if (m_aSamples[i].crColor == colour)
      {
        // The last sample is always plain and unused: nothing refers to it.
        --m_nSamples;
        break;
      }
  return TRUE;
}

BOOL COverlapSamples::AddComponent(int pressed, int target)
{
  if (pressed < 0 || pressed >= m_nSamples || target < 0 || target >= m_nSamples || target == pressed ||
      !IsPlain(pressed))
    return FALSE;
  OVERLAPSAMPLE& t = m_aSamples[target];
  // A sample that others list must stay plain. Otherwise a component could be an overlap colour,
  // which has no layer of its own.
  if (t.nUsedBy > 0 || t.nComponents >= kOverlapMaxComponents)
    return FALSE;
  for (int k = 0; k < t.nComponents; ++k)
    if (t.aComponent[k] == pressed)
      return FALSE;
  t.aComponent[t.nComponents++] = pressed;
  ++m_aSamples[pressed].nUsedBy;
  return TRUE;
}

BOOL COverlapSamples::RemoveComponent(int sample, int k)
{
  if (sample < 0 || sample >= m_nSamples)
    return FALSE;
  OVERLAPSAMPLE& s = m_aSamples[sample];
  if (k < 0 || k >= s.nComponents)
    return FALSE;
  OVERLAPSAMPLE& used = m_aSamples[s.aComponent[k]];
  if (used.nUsedBy > 0)
    --used.nUsedBy;
  // Closes the gap so that the entries stay packed, which AddComponent relies on when it appends.
  for (int j = k; j + 1 < s.nComponents; ++j)
    s.aComponent[j] = s.aComponent[j + 1];
  --s.nComponents;
  return TRUE;
}

BOOL COverlapSamples::Delete(int index)
{
  if (index < 0 || index >= m_nSamples || m_aSamples[index].nUsedBy > 0)
    return FALSE;
  const OVERLAPSAMPLE& gone = m_aSamples[index];
  for (int k = 0; k < gone.nComponents; ++k)
  {
    OVERLAPSAMPLE& used = m_aSamples[gone.aComponent[k]];
    if (used.nUsedBy > 0)
      --used.nUsedBy;
  }
  // No list holds index itself, as its nUsedBy is 0, so only higher values move: after deleting
  // sample 2, component 4 becomes 3. The uses were released first because the shift below
  // overwrites this sample's list.
  for (int i = 0; i < m_nSamples; ++i)
    for (int k = 0; k < m_aSamples[i].nComponents; ++k)
      if (m_aSamples[i].aComponent[k] > index)
        --m_aSamples[i].aComponent[k];
  for (int i = index; i + 1 < m_nSamples; ++i)
    m_aSamples[i] = m_aSamples[i + 1];
  --m_nSamples;
  return TRUE;
}

int COverlapSamples::PlainCount() const
{
  int n = 0;
  for (int i = 0; i < m_nSamples; ++i)
    n += IsPlain(i) ? 1 : 0;
  return n;
}

void COverlapSamples::FillWithColors(const COLORREF* colours, int n)
{
  Reset();
  for (int i = 0; i < n; ++i)
  {
    // The press appends a repeated colour and the release takes it away: red, blue, red leaves two
    // samples.
    Pick(colours[i], SEED_PICK_PRESS, TRUE);
    Pick(colours[i], SEED_PICK_RELEASE, TRUE);
  }
}

int OverlapBarAt(int x, int width, int samples)
{
  // Whole-pixel bars leave a remainder at the right: width 100 with 3 samples gives bars of 33,
  // and x = 99 yields 3, an index past the last sample that AddComponent refuses.
  const int bar = samples > 0 ? width / samples : width;
  return bar > 0 ? x / bar : 0;
}

namespace {

double StripeHeight(int height, int components)
{
  return (height / components) * 0.5;
}

} // namespace

int OverlapStripeAt(int y, int height, int components)
{
  if (components <= 0 || y < height / 2)
    return -1;
  return static_cast<int>((y - height * 0.5) / StripeHeight(height, components));
}

int OverlapStripeTop(int k, int height, int components)
{
  return static_cast<int>(height * 0.5 + k * StripeHeight(height, components));
}

OVERLAPOPTIONS OVERLAPOPTIONS::Load()
{
  OVERLAPOPTIONS o;
  o.nBrightness = static_cast<int>(GetProfileInt(kOverlapSection, "nBrightness", 50));
  o.nSaturation = static_cast<int>(GetProfileInt(kOverlapSection, "nSaturation", 63));
  o.dOverlap = static_cast<int>(GetProfileInt(kOverlapSection, "nOverlap", 10)) * 0.01;
  return o;
}

void OVERLAPOPTIONS::Save() const
{
  WriteProfileInt(kOverlapSection, "nBrightness", nBrightness);
  WriteProfileInt(kOverlapSection, "nSaturation", nSaturation);
  // Rounding matters here: 0.29 * 100 is slightly below 29 as a double, and truncation would store
  // 28.
  WriteProfileInt(kOverlapSection, "nOverlap", static_cast<int>(std::lround(dOverlap * 100)));
}

std::string OverlapQuestion(const OVERLAPOPTIONS& options, const std::string& sure)
{
  std::string text;
  if (options.nBrightness > 64)
    text += "Lightness>64\n";
  if (options.nSaturation > 64)
    text += "Saturation>64\n";
  if (options.dOverlap > 0.1)
    text += "Overlap>0.1\n";
  return text + sure;
}

OverlapPass ChooseOverlapPass(int bits, BOOL colorBlock, BOOL autoOverlap, int plainSamples)
{
  // Colour block wins over autoOverlap. The bracket needs two plain samples at 24 bits but three
  // at 8, so two samples with autoOverlap give HueBracket24 or Graded8.
  if (bits == 24)
    return colorBlock                           ? OverlapPass::ColorBlock24
           : autoOverlap && plainSamples >= 2 ? OverlapPass::HueBracket24
                                              : OverlapPass::Graded24;
  if (bits == 8)
    return colorBlock                           ? OverlapPass::ColorBlock8
           : autoOverlap && plainSamples >= 3 ? OverlapPass::HueBracket8
                                              : OverlapPass::Graded8;
  return OverlapPass::None;
}
