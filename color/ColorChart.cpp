/*
 * Fills the colour entries of chart images and works out the colour each ink combination shows on
 * screen. SetInkCombinationEntry sorts the inks by id, stores the amounts and takes the colour
 * from MixInkColorsToRgb, which looks up inks beyond the first four in the mix table. That table
 * and the chart writer are process-wide pointers installed from outside; SaveColorChart does no
 * writing of its own and needs the writer set first.
 */
#include "color/ColorChart.h"

#include "color/ColorSpace.h"
#include "color/InkDefineTable.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Not owned: the table must outlive its use here. The exchange is atomic for the pointer, not for
// the table's contents, and hands back the former table so that a caller can restore it.
std::atomic<const CInkDefineTable*> g_pMixTable{nullptr};
std::atomic<ColorChartWriter> g_chartWriter{nullptr};

} // namespace

CHARTCOLORRECORD::CHARTCOLORRECORD()
{
  std::memset(aBlock1, 0xFF, sizeof aBlock1);
  std::memset(aBlock2, 0xFF, sizeof aBlock2);
}

CColorChartImage::CColorChartImage()
{
  // Entries start white with no channels, and the palette agrees with them.
  for (auto& entry : m_ColorEntries)
  {
    std::memset(entry, 0, sizeof entry);
    entry[0] = entry[1] = entry[2] = 255;
  }
  if (m_pPalette)
    for (int i = 0; i < 256; ++i)
      m_pPalette[i] = {255, 255, 255, 0};
}

CColorChartImage::~CColorChartImage() = default;

// What it finds is a channel count, not an amount: byte 4 of an entry is where
// SetInkCombinationEntry puts n.
void ComputeColorTableMaxLevel(CHARTINKTABLE* table)
{
  if (!table)
    return;
  BYTE most = 0;
  for (int i = 0; i < 256; ++i)
    most = std::max(most, table->aEntries[i * CHART_ENTRY_SIZE + 4]);
  table->aChannels[0] = most;
}

void SetInkCombinationEntry(const short* amounts, const short* ids, int n, CColorChartImage* image, int e)
{
  // Bad arguments leave the image untouched; null arrays are accepted when n is 0 or less.
  if (!image || e < 0 || e > 255 || (n > 0 && (!amounts || !ids)))
    return;
  n = std::clamp(n, 0, CHART_MAX_INKS);
  // At least four channels for the mixer, which always reads CMYK.
  short a[CHART_MAX_INKS] = {}, id[CHART_MAX_INKS] = {};
  std::copy(amounts, amounts + n, a);
  std::copy(ids, ids + n, id);
  // Ids and amounts move together: ids 2, 0 with amounts 40, 10 become 0, 2 with 10, 40.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (id[j] < id[i])
      {
        std::swap(id[i], id[j]);
        std::swap(a[i], a[j]);
      }
  for (int i = 0; i < n; ++i)
    a[i] = std::clamp<short>(a[i], 0, 100);

  BYTE* entry = image->m_ColorEntries[e];
  std::memset(entry, 0, CHART_ENTRY_SIZE);
  entry[4] = static_cast<BYTE>(n);
  for (int i = 0; i < n; ++i)
    entry[5 + i] = static_cast<BYTE>(a[i]);
  BYTE bgr[3];
  // After the sort the four lowest ids stand in the CMYK places, whatever they are. With fewer
  // than four inks the zeros fill up.
  MixInkColorsToRgb(bgr, a, id, std::max(n, 4));
  std::memcpy(entry, bgr, 3);
  if (image->m_pPalette)
    image->m_pPalette[e] = {bgr[0], bgr[1], bgr[2], 0};

  // Each entry its own record, so entries of the same channel count never
  // share one.
  CHARTCOLORRECORD& record = image->m_Records[e];
  record = CHARTCOLORRECORD();
  record.nNumber1 = static_cast<short>(e);
  record.nNumber2 = static_cast<short>(e - 1);
  record.dLevel = 100.0;
  record.bFlag1 = 1;
  record.bFlag2 = 1;
  // One past the highest entry set so far, not the number of entries set.
  image->m_nRecordCount = std::max(image->m_nRecordCount, e + 1);
}

const CInkDefineTable* SetInkMixTable(const CInkDefineTable* table)
{
  return g_pMixTable.exchange(table);
}

const CInkDefineTable* GetInkMixTable()
{
  return g_pMixTable.load();
}

// Writes blue, green, red. Up to four channels give the plain CMYK colour; with more, each part
// darkens white by its share of the total amount.
void MixInkColorsToRgb(BYTE out[3], const short* values, const short* ids, int count)
{
  CColorSpace* space = CColorSpace::GetColSpacePoint();
  short cmyk[4] = {};
  for (int i = 0; i < std::min(count, 4); ++i)
    cmyk[i] = values[i];
  // Turns percent of ink into a byte that falls as ink rises: 0 gives 255, 50 gives 255 - 127 =
  // 128.
  auto inkByte = [](short percent) { return static_cast<BYTE>(std::clamp(255 - static_cast<int>(percent * 2.55), 0, 255)); };
  tgRGB c;
  space->CmykToRgb({inkByte(cmyk[0]), inkByte(cmyk[1]), inkByte(cmyk[2]), inkByte(cmyk[3])}, c);
  const BYTE plain[3] = {c.blue, c.green, c.red};
  std::memcpy(out, plain, 3);
  if (count <= 4)
    return;
  double total = 0, part = 0;
  for (int i = 0; i < count; ++i)
    total += values[i];
  for (int i = 0; i < 4; ++i)
    part += values[i];
  // With no ink at all the plain colour already in out stands, and the divisions by total are
  // avoided.
  if (total > -0.0001 && total < 0.0001)
    return;
  // Darkness of each part weighted by its share of the total amount.
  double dark[3];
  for (int k = 0; k < 3; ++k)
    dark[k] = static_cast<int>((255 - plain[k]) * part / total);
  const CInkDefineTable* table = g_pMixTable.load();
  for (int i = 4; i < count; ++i)
  {
    tgLab lab = {255, 0, 0}; // an ink the table does not know shows as white
    // An ink that is not found adds no darkness, yet its amount still counts in total and so
    // lightens the mix.
    if (table)
      for (int k = 0; k < table->GetKind1Count(); ++k)
        if (table->GetKind1Inks()[k].nId == ids[i])
        {
          const InkDefineEntry& ink = table->GetKind1Inks()[k];
          // Flipping the top bit turns a byte centred on 128 into a signed value: 128 becomes 0,
          // 144 becomes 16.
          lab = {ink.L, static_cast<signed char>(ink.a ^ 0x80), static_cast<signed char>(ink.b ^ 0x80)};
          break;
        }
    tgRGB rgb;
    space->LabToRgb(lab, rgb);
    // Example: 50 percent in the first four with plain 155 gives darkness 100 x 50 / 100 = 50. A
    // fifth ink of 55 at 50 percent covers to 155 and adds 50 more, so out is 255 - 100 = 155.
    const double f = values[i] / 100.0;
    const BYTE inkColor[3] = {rgb.blue, rgb.green, rgb.red};
    for (int k = 0; k < 3; ++k)
    {
      const int covered = static_cast<int>(255 - (255 - inkColor[k]) * f);
      dark[k] += static_cast<int>((255 - covered) * values[i] / total);
    }
  }
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<BYTE>(255 - std::clamp(static_cast<int>(dark[k]), 0, 255));
}

ColorChartWriter SetColorChartWriter(ColorChartWriter writer)
{
  return g_chartWriter.exchange(writer);
}

void SaveColorChart(const char* path, CTiledImage* image, const CHARTINKTABLE& table)
{
  // Read once into a local, so that a change from another thread cannot come between the test and
  // the call.
  ColorChartWriter writer = g_chartWriter.load();
  if (!writer)
    throw IDS_FILE_TYPE_ERROR;
  writer(path, image, table);
}
