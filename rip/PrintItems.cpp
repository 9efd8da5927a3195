#include "rip/PrintItems.h"

#include "color/ColorData.h"
#include "color/InkDefineTable.h"
#include "fileio/ImageFile.h"
#include "jobs/PlacedImage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

namespace {

std::atomic<const CInkDefineTable*> g_pPrintInkTable{nullptr};

bool EndsWithZus(const std::string& name)
{
  if (name.size() < 3)
    return false;
  const char* tail = name.c_str() + name.size() - 3;
  return std::toupper(static_cast<unsigned char>(tail[0])) == 'Z' &&
         std::toupper(static_cast<unsigned char>(tail[1])) == 'U' &&
         std::toupper(static_cast<unsigned char>(tail[2])) == 'S';
}

// Source pixels an extent covers; a damaged record's empty extent counts as
// one pixel, so the scales stay finite.
int Extent(int first, int last)
{
  return std::max(1, last - first + 1);
}

// Pixels first..last of a grid at gridDpi as the pixels of the same part of
// the page rendered at dpi: each edge truncated, so the parts of tiles side
// by side stay side by side.
void ScaleSourceRange(int& first, int& last, double scale)
{
  const int a = TruncateCount(first * scale);
  const int b = TruncateCount((static_cast<double>(last) + 1) * scale) - 1;
  first = a;
  last = std::max(a, b);
}

// The output size adjustment of one direction. The dialog takes only sizes
// above zero; a size edited into the profile by hand that is zero, negative
// or no number leaves the direction unadjusted instead of making every item
// zero or endlessly long.
double SizeAdjustRatio(double soft, double measured)
{
  if (!(soft > 0) || !(measured > 0) || !std::isfinite(soft) || !std::isfinite(measured))
    return 1.0;
  return soft / measured;
}

} // namespace

void CPrintJobItems::PrintPostScriptPage(CPrintItem& item, const CPlacedImage& image) const
{
  // The page's columns run across the print, or along it when the item is
  // turned a quarter; its rows the other way.
  const bool quarter = item.m_nRotate == 90 || item.m_nRotate == 270;
  const double xres = quarter ? m_dVerResolution : m_dHorResolution;
  const double yres = quarter ? m_dHorResolution : m_dVerResolution;
  if (!(xres > 0) || !(yres > 0))
    return;
  // The record's source pixels are of the page at its own resolution (72
  // dpi when the import placed the page at its size).
  const double grid = image.m_dResolution > 0 && std::isfinite(image.m_dResolution) ? image.m_dResolution : 72;
  item.m_source.nPage = std::max(image.m_nPage, 0);
  item.m_source.dXRes = xres;
  item.m_source.dYRes = yres;
  auto scale = [grid](int& first, int& last, double dpi, double pageCm) {
    ScaleSourceRange(first, last, dpi / grid);
    // Never beyond the rendered page, whatever resolution a damaged record
    // claims.
    if (pageCm > 0)
    {
      const int limit = std::max(CentimetresToPixels(pageCm, dpi), 1) - 1;
      first = std::clamp(first, 0, limit);
      last = std::clamp(last, first, limit);
    }
  };
  scale(item.m_nSrcLeft, item.m_nSrcRight, xres, image.m_dImportWidth);
  scale(item.m_nSrcTop, item.m_nSrcBottom, yres, image.m_dImportHeight);
}

const CInkDefineTable* SetPrintInkTable(const CInkDefineTable* table)
{
  return g_pPrintInkTable.exchange(table);
}

CPrintJobItems::CPrintJobItems(CColorData& colorData) : m_colorData(colorData) {}

CPrintJobItems::~CPrintJobItems() = default;

void CPrintJobItems::AddSourceRef(const PRINTSOURCE& /*source*/) {}

void CPrintJobItems::FreeItems()
{
  m_aItems.clear();
}

void CPrintJobItems::BuildItems(const CPlacedImage* list, double stripWidth, int tintPercent, int barFlags,
                                double distance, BOOL noSizeAdjust)
{
  FreeItems();
  CPrinterInks* device = m_colorData.m_pPrinter.get();
  if (!device)
    return;

  double widthRatio = 1.0, lengthRatio = 1.0;
  if (!noSizeAdjust)
  {
    widthRatio = SizeAdjustRatio(m_dSizeAdjustSoftWidth, m_dSizeAdjustTrueWidth);
    lengthRatio = SizeAdjustRatio(m_dSizeAdjustSoftLength, m_dSizeAdjustTrueLength);
  }
  device->GetResolution(&m_dHorResolution, &m_dVerResolution);

  m_dBarStripWidth = stripWidth;
  m_nBarTint = tintPercent * 255 / 100;
  m_nBarTintPercent = tintPercent;
  m_nBarFlags = barFlags;
  m_dBarDistance = distance;

  double left = 80000, top = 5000000, right = 0, bottom = 0;
  m_nMaxSourceRow = 0;
  for (const CPlacedImage* image = list; image; image = image->m_pNext)
  {
    CPrintItem item;
    item.m_dX = widthRatio * image->m_dX * 10;
    item.m_dY = lengthRatio * image->m_dY * 10;
    item.m_dWidth = widthRatio * image->m_dWidth * 10;
    item.m_dLength = lengthRatio * image->m_dHeight * 10;
    item.m_nWidth = MillimetresToDots(item.m_dWidth, m_dHorResolution);
    item.m_nLength = MillimetresToDots(item.m_dLength, m_dVerResolution);
    if (image->m_pszFileName)
      item.m_source.strFile = *image->m_pszFileName;
    item.m_nSrcLeft = image->m_nSrcLeft;
    item.m_nSrcTop = image->m_nSrcTop;
    item.m_nSrcRight = image->m_nSrcRight;
    item.m_nSrcBottom = image->m_nSrcBottom;
    item.m_nRotate = image->m_nAngle;
    item.m_bMirror = image->m_bMirror;
    if (CImageFile::GetFileType(item.m_source.strFile.c_str()) == IMAGEFILE_POSTSCRIPT)
      PrintPostScriptPage(item, *image);
    ReadItemInks(item);

    const int across = Extent(item.m_nSrcLeft, item.m_nSrcRight);
    const int along = Extent(item.m_nSrcTop, item.m_nSrcBottom);
    int candidate;
    if (item.m_nRotate == 90 || item.m_nRotate == 270)
    {
      item.m_dHorScale = static_cast<double>(item.m_nWidth) / along;
      item.m_dVerScale = static_cast<double>(item.m_nLength) / across;
      candidate = along - 1 + 100;
    }
    else
    {
      item.m_dHorScale = static_cast<double>(item.m_nWidth) / across;
      item.m_dVerScale = static_cast<double>(item.m_nLength) / along;
      candidate = across - 1 + 100;
    }
    m_nMaxSourceRow = std::max(m_nMaxSourceRow, candidate);

    left = std::min(left, item.m_dX);
    top = std::min(top, item.m_dY);
    right = std::max(right, item.m_dX + item.m_dWidth);
    bottom = std::max(bottom, item.m_dY + item.m_dLength);
    m_aItems.push_back(std::move(item));
  }

  if (m_nCopies > 1 && !m_aItems.empty())
  {
    // Copies repeat with a period of whole millimetres measured from the top
    // of the layout's space, so a copy starts where the first one would on a
    // fresh media. The period never falls below the layout's own length, or
    // copies without a gap would overlap where the layout starts less than a
    // millimetre from the top.
    const double H = std::max(std::trunc(bottom), std::ceil(bottom - top));
    const double period = H + m_nGap;
    std::vector<CPrintItem> copies;
    copies.reserve(m_aItems.size() * static_cast<std::size_t>(m_nCopies));
    for (int k = 0; k < m_nCopies; ++k)
      for (const CPrintItem& item : m_aItems)
      {
        CPrintItem& copy = copies.emplace_back(item);
        copy.m_dY = item.m_dY + k * period;
        copy.m_aPairs.clear();
      }
    m_aItems = std::move(copies);
    // The last copy ends where the layout's lowest image ends, one period per
    // earlier copy further down; counting whole periods only would cut that
    // image's fraction of a millimetre off the job.
    bottom += (m_nCopies - 1) * period;
  }

  for (CPrintItem& item : m_aItems)
  {
    AddSourceRef(item.m_source);
    item.m_dX -= left;
    item.m_dY -= top;
    item.m_nX = MillimetresToDots(item.m_dX, m_dHorResolution);
    item.m_nY = MillimetresToDots(item.m_dY, m_dVerResolution);
    item.m_nWidth = MillimetresToDots(item.m_dX + item.m_dWidth, m_dHorResolution) - item.m_nX;
    item.m_nLength = MillimetresToDots(item.m_dY + item.m_dLength, m_dVerResolution) - item.m_nY;
  }

  try
  {
    CollectInkSet();
  }
  catch (...)
  {
    FreeItems();
    throw;
  }
  for (CPrintItem& item : m_aItems)
    MapItemInks(item);

  const int N = GetJobChannelCount();
  const double leftBarMillimetres = N * stripWidth + distance;
  if ((m_nBarFlags & PRINTBAR_LEFT) && left - leftBarMillimetres < -0.01)
    m_nBarFlags &= ~PRINTBAR_LEFT;
  m_nBarDistanceDots = MillimetresToDots(distance, m_dHorResolution);
  m_nBarStripDots = MillimetresToDots(stripWidth, m_dHorResolution);
  m_nLeftBarDots = (m_nBarFlags & PRINTBAR_LEFT) ? m_nBarStripDots * N + m_nBarDistanceDots : 0;
  m_nRightBarDots = (m_nBarFlags & PRINTBAR_RIGHT) ? m_nBarStripDots * N : 0;
  const double rightBarExtra = (m_nBarFlags & PRINTBAR_RIGHT) ? std::trunc(leftBarMillimetres) : 0;

  if (m_aItems.empty())
  {
    // Nothing placed: an empty job at the media's corner.
    left = top = right = bottom = 0;
  }
  m_dLeftPos = left;
  m_dTopPos = top;
  m_dJobWidth = right - left + rightBarExtra;
  m_dJobLength = bottom - top;
}

void CPrintJobItems::ReadItemInks(CPrintItem& item) const
{
  item.m_aInks.clear();
  if (!EndsWithZus(item.m_source.strFile))
  {
    item.m_aInks = {1, 2, 3, 4};
    return;
  }
  CImageFile file;
  file.ReadZusInfo(item.m_source.strFile.c_str());
  // The reader refuses counts beyond its list, so this stays within it.
  const int count = std::min<int>(file.m_InkChannels[0], ZUS_MAX_CHANNELS);
  item.m_aInks.assign(file.m_InkChannels + 1, file.m_InkChannels + 1 + count);
}

void CPrintJobItems::CollectInkSet()
{
  m_aJobChannels.clear();
  std::vector<int> ids;
  for (const CPrintItem& item : m_aItems)
    for (const BYTE ink : item.m_aInks)
      if (std::find(ids.begin(), ids.end(), ink) == ids.end())
        ids.push_back(ink);

  const CInkDefineTable* table = m_pInkTable ? m_pInkTable : g_pPrintInkTable.load();
  std::vector<PRINTJOBCHANNEL> partners;
  for (const int id : ids)
  {
    const char* name = table ? table->FindInkName(id) : nullptr;
    const int channel = name ? m_colorData.FindChannel(name) : -1;
    if (channel < 0 || channel >= m_colorData.GetChannelCount())
      throw IDS_INK_CONFIGURE_ERROR;
    m_aJobChannels.push_back({id, channel});
    const int light = m_colorData.m_aChannels[static_cast<std::size_t>(channel)].nLightInk;
    if (light >= 0)
      partners.push_back({255 - id, light});
  }
  m_aJobChannels.insert(m_aJobChannels.end(), partners.begin(), partners.end());
  // The band buffers, the halftone pool and the writer hold no more.
  if (GetJobChannelCount() > MAX_JOB_CHANNELS)
  {
    m_aJobChannels.clear();
    throw IDS_TOO_MANY_JOB_CHANNELS;
  }
}

void CPrintJobItems::MapItemInks(CPrintItem& item) const
{
  item.m_aPairs.clear();
  for (int j = 0; j < static_cast<int>(item.m_aInks.size()); ++j)
  {
    const int ink = item.m_aInks[static_cast<std::size_t>(j)];
    for (int k = 0; k < GetJobChannelCount(); ++k)
    {
      const int channelInk = m_aJobChannels[static_cast<std::size_t>(k)].nInk;
      if (channelInk == ink || channelInk + ink == 255)
        item.m_aPairs.push_back({k, j});
    }
  }
}

BOOL CPrintJobItems::IsRowCovered(int row) const
{
  for (const CPrintItem& item : m_aItems)
    if (item.m_nY <= row && row < item.m_nY + item.m_nLength)
      return TRUE;
  return FALSE;
}
