// The "Trans" generator's settings, sources, checks, geometry and the
// preparation of the working film (colour selection, expand and reduce, the
// masked unit, smoothing, coverage).
#include "halftone/FilmTrans.h"

#include "halftone/BitSmooth.h"
#include "halftone/FilmRounding.h"
#include "halftone/FilmStrings.h"
#include "imaging/BitOps.h"
#include "imaging/ColorIndexOps.h"
#include "imaging/Label.h"
#include "imaging/PaintContext.h"
#include "imaging/RepeatBits.h"
#include "imaging/ShareUnits.h"
#include "imaging/TileMemory.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Processors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/SafeSave.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

namespace {

// work(from, to) over bands of rows on the usable processors (ShareUnits.h).
template <class Work>
void ForRowBands(int rows, int align, Work work)
{
  ::ForRowBands(rows, align, std::min(GetUsableProcessorCount(), 8), work, [](int) {});
}

// The rows of one tile band of an image.
int TileBandRows(const CTiledImage& image)
{
  // Row bands that write into an image are aligned to this count, so two threads do not share one
  // band of tiles. The max with 1 keeps the alignment at 1 or more while the image has no tile
  // layout yet.
  return std::max(image.m_nInterleave, 1) * std::max(image.m_nTileHeight, 1);
}

constexpr const char* SECTION = "Trans";
std::string IndexedKey(const char* stem, int i, const char* tail = "")
{
  // The longest stem used here has ten letters; with an int and the one-letter tail it stays well
  // within 40 bytes. A longer stem would be cut by snprintf rather than overflow, and two cut keys
  // could then collide.
  char key[40];
  std::snprintf(key, sizeof key, "%s%d%s", stem, i, tail);
  return key;
}

double ReadReal(const char* key)
{
  // A missing key reads as "1", and text that does not start with a number leaves end at the start
  // of the string and also gives 1.0, so a repeat or ratio factor does not turn into 0 through an
  // unreadable entry.
  const std::string text = GetProfileString(SECTION, key, "1");
  char* end = nullptr;
  const double value = CLocaleStrtod(text.c_str(), &end);
  return end == text.c_str() ? 1.0 : value;
}

void WriteReal(const char* key, double value)
{
  // Six decimals are kept, so 1.23456789 is stored as 1.234568. Writing and reading both go
  // through the CLocale helpers, so the decimal sign has to stay the same on both sides.
  WriteProfileString(SECTION, key, CLocaleFormat("%f", value).c_str());
}

// The runs grouped by row, each row's runs keeping their list order: row y
// holds runs[first[y]] up to runs[first[y + 1]]. Every y lies in [0, h).
struct RUNROWS
{
  std::vector<MASKRUN> runs;
  // Holds h + 1 entries, the last being runs.size(), so Row can read first[y + 1] for the bottom
  // row as well. A row without runs has two equal entries and gives an empty span.
  std::vector<int> first;

  std::span<const MASKRUN> Row(int y) const
  {
    return std::span<const MASKRUN>(runs).subspan(first[y], first[y + 1] - first[y]);
  }
};

// A counting sort by row. For h = 3 and runs on rows 2, 0, 2 the counts, stored one place up, are
// 0, 1, 0, 2 and sum to 0, 1, 1, 3: row 0 holds slot 0, row 1 nothing, row 2 slots 1 and 2. Rows
// outside [0, h) would index past the table, so callers pass runs already clipped by UnitRuns.
RUNROWS GroupRunsByRow(const std::vector<MASKRUN>& runs, int h)
{
  RUNROWS rows;
  rows.first.assign(static_cast<size_t>(h) + 1, 0);
  for (const MASKRUN& r : runs)
    ++rows.first[r.y + 1];
  for (int y = 0; y < h; ++y)
    rows.first[y + 1] += rows.first[y];
  // A moving write position for each row, copied from the starts so that first itself stays intact
  // for Row. Filling in list order is what keeps runs of one row in their original sequence.
  std::vector<int> next(rows.first.begin(), rows.first.end() - 1);
  rows.runs.resize(runs.size());
  for (const MASKRUN& r : runs)
    rows.runs[next[r.y]++] = r;
  return rows;
}

} // namespace

// List 0 holds the left-right runs and list 1 the top-down runs. The result is a copy, empty for a
// null image, a bad list number or an absent list. One run out of range drops the whole list, so
// callers then see no mask at all. With a width of 1000, x may start at -1000 and a run may end at
// 2000, one picture beyond either side.
std::vector<MASKRUN> GetMaskRuns(const CTiledImage* image, int list)
{
  // The files keep a run as three integers in the order x, y, length; the
  // image model's SCANRUN names its fields for row runs, so they are read by
  // position here, in one place.
  std::vector<MASKRUN> runs;
  if (!image || list < 0 || list > 1 || !image->m_pMaskRuns[list])
    return runs;
  const long long w = image->m_nWidth, h = image->m_nHeight;
  for (int i = 0; i < image->m_nMaskRuns[list]; ++i)
  {
    const SCANRUN& r = image->m_pMaskRuns[list][i];
    // The third integer is the length. Runs without length are passed over before the range test,
    // so odd positions in them do not discard the list.
    if (r.x2 <= 0)
      continue;
    const MASKRUN run = {r.y, r.x1, r.x2};
    // 64-bit, and before any geometry is made of it.
    if (run.x < -w || run.x + static_cast<long long>(run.length) > 2 * w || run.y < -h || run.y >= 2 * h)
      return {};
    runs.push_back(run);
  }
  return runs;
}

CTransDlg::CTransDlg()
{
  LoadSharedMarks();
}

// The marks live in the global paint context, not in the dialog. Each is loaded only while its
// pointer is still null, so further dialogs reuse what the first one loaded.
void CTransDlg::LoadSharedMarks()
{
  CPaintContext& pc = g_paintContext;
  if (!pc.m_pLogoBits)
    pc.LoadLogoImage("\\_@logo.tif");
  if (!pc.m_pCrossBits)
    LoadMonoImage("\\_@cross.tif", pc.m_pCrossBits, &pc.m_nCrossWidth, &pc.m_nCrossHeight);
  if (!pc.m_pBCrossBits)
    LoadMonoImage("\\_@bcross.tif", pc.m_pBCrossBits, &pc.m_nBCrossWidth, &pc.m_nBCrossHeight);
}

CTransDlg::~CTransDlg()
{
  // Besides releasing the working images this ends any read still open on the source reader.
  FreeWorkData();
}

// --- Settings -------------------------------------------------------------------------------

void CTransDlg::LoadSettings()
{
  auto num = [](const char* key, int def) { return static_cast<int>(GetProfileInt(SECTION, key, def)); };
  m_bSourceFile = num("CSource", 0);
  m_bDestFile = num("CDest", 0);
  m_strSourceFile = GetProfileString(SECTION, "SourceFile", "");
  m_strDestFile = GetProfileString(SECTION, "DestFile", "");
  m_bExpandReduct = num("ExpandReduct", 0);
  m_bColorLabel = num("ColorLabel", 0);
  m_bEqualResize = num("EqualResize", 1);
  m_bResizeX = num("ResizeX", 0);
  m_bResizeY = num("ResizeY", 0);
  // Stored numbers can be anything, so modes that later code branches on are held to their range
  // here instead of at each use.
  m_nCrossMode = std::clamp(num("CrossMode", 0), 0, 5);
  m_bSmooth = num("Smooth", 0);
  m_bTradeMark = num("TradeMark", 0);
  m_bCoverage = num("CPercent", 0);
  m_strHints = GetProfileString(SECTION, "HintsString", "");
  m_nZoom = std::clamp(num("Zoom", 1), 1, 8);
  m_nMaskModeLR = std::clamp(num("MaskModeLR", 2), 0, 2);
  m_nMaskModeTD = std::clamp(num("MaskModeTD", 2), 0, 2);
  m_nOperateMode = std::clamp(num("OperatorMode", 0), 0, 2);
  m_dTimesX = ReadReal("xRepeatTimes");
  m_dTimesY = ReadReal("yRepeatTimes");
  m_dRatioX = ReadReal("xRatio");
  m_dRatioY = ReadReal("yRatio");
  m_nLabelNo = num("CLNo", 1);
  m_nLabelGapX = num("CLOffsetX", 20);
  m_nLabelGapY = num("CLOffsetY", 30);
  m_nLabelSide = std::clamp(num("ColorLabelLR", 2), 0, 2);
  m_bVerticalCross = num("VerticalCross", 0);
  // The pairs are divided into p - 1 intervals: fewer than 2 would divide by
  // zero, and a stored count outside the range is held to it.
  m_nRozidPairs = std::clamp(num("RozidCrossPair", 3), 2, 12);
  m_bCentralCross = num("CentralCross", 0);
  m_nCrossFX = num("crossFX", 0);
  m_nCrossFY = num("crossFY", 0);
  m_nExpandEdit = std::clamp(num("ErPixel", 0), -20, 20);
  for (int i = 0; i < FILM_COLORS; ++i)
  {
    m_anExpand[i] = std::clamp(num(IndexedKey("ExpandsA", i).c_str(), 0), -20, 20);
    // Colour states are 1, -1 or 0. Any other stored number becomes 0, the state of a colour that
    // is not chosen and that Transform may expand or reduce.
    const int state = num(IndexedKey("ColorsA", i).c_str(), 0);
    m_anColorState[i] = state == 1 || state == -1 ? state : 0;
  }
  // The count is clamped before the loop because it bounds the writes into the fixed array
  // m_aSelfCross.
  m_nSelfCrossCount = std::clamp(num("SelfCrossCount", 0), 0, FILM_MAX_SELF_CROSSES);
  for (int i = 0; i < m_nSelfCrossCount; ++i)
  {
    m_aSelfCross[i].x = num(IndexedKey("SelfCrossA", i, "X").c_str(), 0);
    m_aSelfCross[i].y = num(IndexedKey("SelfCrossA", i, "Y").c_str(), 0);
  }
  m_nOpenSourceFileType = num("OpenSourceFileType", 4);
  std::error_code ec;
  // The error_code overload does not throw, and a path that cannot be examined counts as missing.
  // Name and flag are cleared together, so the dialog does not start with a source switched on but
  // no file behind it.
  if (!m_strSourceFile.empty() && !std::filesystem::exists(m_strSourceFile, ec))
  {
    m_strSourceFile.clear();
    m_bSourceFile = FALSE;
  }
}

// Writes the same keys LoadSettings reads; a setting added to one needs its twin in the other.
// Flags are reduced to 0 or 1, and values are written unclamped because loading does the clamping.
void CTransDlg::SaveSettings() const
{
  auto put = [](const char* key, int v) { WriteProfileInt(SECTION, key, v); };
  put("CSource", m_bSourceFile ? 1 : 0);
  put("CDest", m_bDestFile ? 1 : 0);
  WriteProfileString(SECTION, "SourceFile", m_strSourceFile.c_str());
  WriteProfileString(SECTION, "DestFile", m_strDestFile.c_str());
  put("ExpandReduct", m_bExpandReduct ? 1 : 0);
  put("ColorLabel", m_bColorLabel ? 1 : 0);
  put("EqualResize", m_bEqualResize ? 1 : 0);
  put("ResizeX", m_bResizeX ? 1 : 0);
  put("ResizeY", m_bResizeY ? 1 : 0);
  put("CrossMode", m_nCrossMode);
  put("Smooth", m_bSmooth ? 1 : 0);
  put("TradeMark", m_bTradeMark ? 1 : 0);
  put("CPercent", m_bCoverage ? 1 : 0);
  WriteProfileString(SECTION, "HintsString", m_strHints.c_str());
  put("Zoom", m_nZoom);
  put("MaskModeLR", m_nMaskModeLR);
  put("MaskModeTD", m_nMaskModeTD);
  put("OperatorMode", m_nOperateMode);
  WriteReal("xRepeatTimes", m_dTimesX);
  WriteReal("yRepeatTimes", m_dTimesY);
  WriteReal("xRatio", m_dRatioX);
  WriteReal("yRatio", m_dRatioY);
  put("CLNo", m_nLabelNo);
  put("CLOffsetX", m_nLabelGapX);
  put("CLOffsetY", m_nLabelGapY);
  put("ColorLabelLR", m_nLabelSide);
  put("VerticalCross", m_bVerticalCross ? 1 : 0);
  put("RozidCrossPair", m_nRozidPairs);
  put("CentralCross", m_bCentralCross ? 1 : 0);
  put("crossFX", m_nCrossFX);
  put("crossFY", m_nCrossFY);
  put("ErPixel", m_nExpandEdit);
  for (int i = 0; i < FILM_COLORS; ++i)
  {
    put(IndexedKey("ExpandsA", i).c_str(), m_anExpand[i]);
    put(IndexedKey("ColorsA", i).c_str(), m_anColorState[i]);
  }
  // Entries beyond the count may remain in the profile from an earlier, longer list. They do no
  // harm, since LoadSettings reads just the first SelfCrossCount pairs.
  const int count = std::clamp(m_nSelfCrossCount, 0, FILM_MAX_SELF_CROSSES);
  put("SelfCrossCount", count);
  for (int i = 0; i < count; ++i)
  {
    put(IndexedKey("SelfCrossA", i, "X").c_str(), m_aSelfCross[i].x);
    put(IndexedKey("SelfCrossA", i, "Y").c_str(), m_aSelfCross[i].y);
  }
  put("OpenSourceFileType", m_nOpenSourceFileType);
}

// Resets the job itself: files, colours, repeats, zoom, masks and hints. Label offsets, cross
// placement, resize ratios and the coverage flag keep their values, and the document source stays
// set. The geometry is not recomputed here, so m_Geo still describes the earlier state until
// ComputeFilmSize runs.
void CTransDlg::ResetFields()
{
  m_bSourceFile = m_bDestFile = FALSE;
  m_strSourceFile.clear();
  m_strDestFile.clear();
  m_bExpandReduct = m_bColorLabel = m_bSmooth = m_bTradeMark = FALSE;
  m_nCrossMode = CROSS_NONE;
  m_strHints.clear();
  m_dTimesX = m_dTimesY = 1.0;
  m_nZoom = 1;
  m_nMaskModeLR = m_nMaskModeTD = MASK_PICTURE;
  m_nOperateMode = FILM_SINGLE;
  m_nExpandEdit = 0;
  std::fill(std::begin(m_anColorState), std::end(m_anColorState), 0);
  std::fill(std::begin(m_anExpand), std::end(m_anExpand), 0);
  m_pFileSource.reset();
}

// --- Sources ----------------------------------------------------------------------------------

void CTransDlg::SetDocumentSource(CTiledImage* image)
{
  // Cleared first, so an image that does not qualify leaves no document source rather than the
  // previous one. A 1-bit image is accepted as it is; an 8-bit one needs a palette and separation
  // type 1. Only the pointer is kept, so the image has to outlive its use here.
  m_pDocSource = nullptr;
  if (image && (image->m_nBits == 1 || (image->m_nBits == 8 && image->m_pPalette && image->m_nSepType == 1)))
    m_pDocSource = image;
}

// The longest side the image readers take.
constexpr int kMaxSourceSide = 1 << 24;

// Builds a file source from the header alone; the pixels follow in LoadSourcePixels when Transform
// needs them. Problems are thrown as string-table ids. The members are assigned in the last two
// statements, so a refused file leaves the previous source and its name in place.
void CTransDlg::ReadSourceHeader(const std::string& path, bool anyEightBit)
{
  const int type = CImageFile::GetFileType(path.c_str());
  if (anyEightBit && type != IMAGEFILE_PCX)
    throw IDS_FILM_ONLY_PCX8;
  CImageFile reader;
  reader.m_bShowProgress = FALSE;
  reader.ReadHeaderInfo(path.c_str(), 0);
  reader.Close();
  // File type and depth are tied together: 8-bit pictures must be PCX and 1-bit pictures TIFF.
  // With anyEightBit set the file must be an 8-bit PCX, but it need not be separated.
  if (reader.m_nBits == 8 && type != IMAGEFILE_PCX)
    throw IDS_FILM_ONLY_PCX8;
  if (anyEightBit && reader.m_nBits != 8)
    throw IDS_FILM_ONLY_PCX8;
  if (reader.m_nBits == 1 && type != IMAGEFILE_TIFF)
    throw IDS_FILM_ONLY_TIFF1;
  // The header alone is read here: a size no image reader takes is refused
  // before the geometry is made of it.
  if (reader.m_nWidth <= 0 || reader.m_nHeight <= 0 || reader.m_nWidth > kMaxSourceSide ||
      reader.m_nHeight > kMaxSourceSide)
    throw IDS_FILE_BAD_DATA;
  // A separated colour set has 8 bits, a palette and separation type 1. Without anyEightBit an
  // 8-bit PCX that fails this test is refused as not separated, while a 1-bit file passes without
  // it.
  const bool colorSet = reader.m_nBits == 8 && reader.m_pPalette && reader.m_LayerSettings.nSepType == 1;
  if (!colorSet && !anyEightBit && reader.m_nBits != 1)
    throw IDS_NOT_SEPARATED;
  auto image = std::make_unique<CTiledImage>();
  image->m_nWidth = reader.m_nWidth;
  image->m_nHeight = reader.m_nHeight;
  image->m_nDpi = reader.m_nDpi;
  image->m_nBits = static_cast<WORD>(reader.m_nBits);
  image->SetLayerSettings(reader.m_LayerSettings);
  for (int i = 0; i < 2; ++i)
  {
    // The count follows the pointer: a header that announces runs but yielded no list gets 0, so
    // GetMaskRuns does not walk a null array. These lines come after SetLayerSettings so that the
    // counts set here are the ones that stand.
    image->m_nMaskRuns[i] = reader.m_pMaskRuns[i] ? reader.m_LayerSettings.nMaskRuns[i] : 0;
    image->m_pMaskRuns[i] = std::move(reader.m_pMaskRuns[i]);
  }
  if (image->m_pPalette)
  {
    if (reader.m_nBits == 8)
    {
      if (reader.m_pPalette)
        std::copy(reader.m_pPalette.get(), reader.m_pPalette.get() + 256, image->m_pPalette);
    }
    else
    {
      // RGBQUAD lists blue, green, red. Index 0 is white paper and index 1 the ink, taken from the
      // image's colour; the value 0xFFFFFFFF is not used as a colour and gives black instead.
      image->m_pPalette[0] = RGBQUAD{255, 255, 255, 0};
      const COLORREF c = image->m_crColor;
      image->m_pPalette[1] = c == 0xFFFFFFFF ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
  }
  m_strSourceFile = path;
  m_pFileSource = std::move(image);
}

// Gives 0 for a 1-bit source or none, so colour loops simply do not run. The upper clamp keeps the
// index inside m_anColorState and m_anExpand even if the file claims more colours.
int CTransDlg::ColorCount() const
{
  const CTiledImage* s = GetSource();
  return s && s->m_nBits == 8 ? std::clamp(s->m_nSepColors, 0, FILM_COLORS) : 0;
}

// --- Checks ------------------------------------------------------------------------------------

bool CTransDlg::Validate(const std::function<bool()>& askOverwrite)
{
  // Two outcomes differ for the caller: false means there is no source or the overwrite was not
  // agreed to, while a setting that cannot be carried out is thrown as a string id. The overwrite
  // question comes after the setting checks, so it is not asked for a job that would be refused
  // anyway.
  CTiledImage* s = GetSource();
  if (!s)
    return false;
  if (s->m_nBits == 8 && m_bCheckColors)
  {
    // Only state 1 counts here; a colour in state -1 does not satisfy the check. Transform takes
    // the key index for expanding from the first colour in state 1.
    bool any = false;
    for (int i = 0; i < ColorCount(); ++i)
      any = any || m_anColorState[i] == 1;
    if (!any)
      throw IDS_FILM_SELECT_COLORS;
  }
  // Repeat types run from 0 to 4. Type 0 has no repeat, so it goes only with the single mode.
  if ((s->m_nRepeatType == 0 && m_nOperateMode != FILM_SINGLE) || s->m_nRepeatType > 4 || s->m_nRepeatType < 0)
    throw IDS_FILM_UNSUPPORTED_REPEAT;
  // The rotate scarf turns columns into rows: only a square picture meets
  // itself.
  if (s->m_nRepeatType == 4 && m_nOperateMode == FILM_REPEAT && s->m_nWidth != s->m_nHeight)
    throw IDS_FILM_UNSUPPORTED_REPEAT;
  if (m_nOperateMode == FILM_REPEAT_MASK)
  {
    if (s->m_nRepeatType != 1 && s->m_nRepeatType != 2)
      throw IDS_FILM_UNSUPPORTED_REPEAT;
    if (s->m_nBits != 1 && s->m_nBits != 8)
      throw IDS_FILM_MASK_DEPTH;
    // GetMaskRuns also returns an empty list when a run was out of range, so a damaged mask is
    // reported in the same way as an absent one. MASK_PICTURE means no masking in that direction
    // and needs no runs.
    if (m_nMaskModeTD != MASK_PICTURE && GetMaskRuns(s, 1).empty())
      throw IDS_FILM_NO_TD_MASK;
    if (m_nMaskModeLR != MASK_PICTURE && GetMaskRuns(s, 0).empty())
      throw IDS_FILM_NO_LR_MASK;
  }
  if (m_bDestFile)
  {
    if (m_strDestFile.empty())
      throw IDS_FILM_NO_DEST;
    // An existing file without a callback to ask counts as a refusal, so nothing is overwritten
    // unasked. An error while looking the file up makes exists return false, and the creation
    // check below then decides.
    std::error_code ec;
    if (std::filesystem::exists(m_strDestFile, ec) && !(askOverwrite && askOverwrite()))
      return false;
    // That a film can be made there is checked on a scratch file beside it,
    // of a new name and made exclusively (a link planted beside the film is
    // not followed): the old film stays until the new one is complete.
    CheckCanCreateBeside(m_strDestFile);
  }
  return true;
}

// --- Geometry ----------------------------------------------------------------------------------

void CTransDlg::SetOperateMode(int mode)
{
  // The repeat counts are adapted to the mode before the geometry is recomputed: single forces 1 x
  // 1, and masked repeating cuts fractions, so 2.7 becomes 2. Plain repeating keeps the fraction.
  m_nOperateMode = std::clamp(mode, 0, 2);
  if (m_nOperateMode == FILM_SINGLE)
    m_dTimesX = m_dTimesY = 1.0;
  else if (m_nOperateMode == FILM_REPEAT_MASK)
  {
    m_dTimesX = std::trunc(m_dTimesX);
    m_dTimesY = std::trunc(m_dTimesY);
  }
  ComputeFilmSize();
}

// Sets the part of the picture that is repeated. Outside the masked mode, or without runs, it is
// the whole source at origin 0, 0; otherwise it is the box around all runs, which can start at
// negative coordinates and be larger than the source.
void CTransDlg::ComputeUnit()
{
  FILMGEOMETRY& g = m_Geo;
  const CTiledImage* s = GetSource();
  g.x0 = g.y0 = 0;
  g.unitW = s ? s->m_nWidth : 0;
  g.unitH = s ? s->m_nHeight : 0;
  if (!s || m_nOperateMode != FILM_REPEAT_MASK)
    return;
  const std::vector<MASKRUN> lr = GetMaskRuns(s, 0), td = GetMaskRuns(s, 1);
  if (lr.empty() && td.empty())
    return;
  // Reversed extremes, so the first run replaces all four. The right and bottom ends are
  // exclusive, hence r.y + 1 and the plain differences for width and height. The limits in
  // GetMaskRuns keep these sums within int.
  int x0 = 0x7FFFFFFF, x1 = -0x7FFFFFFF, y0 = 0x7FFFFFFF, y1 = -0x7FFFFFFF;
  for (const auto* list : {&lr, &td})
    for (const MASKRUN& r : *list)
    {
      x0 = std::min(x0, r.x);
      x1 = std::max(x1, r.x + r.length);
      y0 = std::min(y0, r.y);
      y1 = std::max(y1, r.y + 1);
    }
  // With no runs in one list, the box is widened along that axis by m_nDpi pixels, one inch, at
  // both ends. At 300 dpi a box from 100 to 1100 becomes -200 to 1400, a unit 1600 wide.
  if (td.empty())
  {
    x0 -= s->m_nDpi;
    x1 += s->m_nDpi;
  }
  if (lr.empty())
  {
    y0 -= s->m_nDpi;
    y1 += s->m_nDpi;
  }
  g.x0 = x0;
  g.y0 = y0;
  g.unitW = x1 - x0;
  g.unitH = y1 - y0;
}

int CTransDlg::HalfDropShift(int j) const
{
  const CTiledImage* s = GetSource();
  if (!s || s->m_nRepeatType != 1 || s->m_nDropDen <= 0 || m_Geo.pitchW <= 0)
    return 0;
  // Multiplying before dividing keeps the error from adding up over the copies, and 64 bits hold
  // the product. With a pitch of 1000 and a drop of 1/3, j = 2 gives 666 and j = 3 gives 0. A
  // negative drop is brought back into the pitch: -333 becomes 667.
  const long long v = (static_cast<long long>(j) * m_Geo.pitchW * s->m_nDropNum / s->m_nDropDen) % m_Geo.pitchW;
  return static_cast<int>(v < 0 ? v + m_Geo.pitchW : v);
}

// The counterpart of HalfDropShift for repeat type 2: column i is moved down by its share of
// pitchH, again reduced to [0, pitchH). Both read the pitch from m_Geo, so ComputeFilmSize must
// have set it first.
int CTransDlg::BrickShift(int i) const
{
  const CTiledImage* s = GetSource();
  if (!s || s->m_nRepeatType != 2 || s->m_nDropDen <= 0 || m_Geo.pitchH <= 0)
    return 0;
  const long long v = (static_cast<long long>(i) * s->m_nDropNum * m_Geo.pitchH / s->m_nDropDen) % m_Geo.pitchH;
  return static_cast<int>(v < 0 ? v + m_Geo.pitchH : v);
}

// Derives the film sizes from the unit outward: unit, doubling for smoothing, repeats, zoom, then
// resizing. The order matters because later steps read earlier fields of m_Geo, including through
// HalfDropShift and BrickShift. Call it again after changing the source, mode, repeats, smoothing,
// zoom or ratios.
void CTransDlg::ComputeFilmSize()
{
  ComputeUnit();
  FILMGEOMETRY& g = m_Geo;
  const CTiledImage* s = GetSource();
  const int d = m_bSmooth ? 2 : 1;
  const int zoom = std::clamp(m_nZoom, 1, 8);
  g.baseW = g.unitW * d;
  g.baseH = g.unitH * d;
  // The pitch is the distance between copies and comes from the source size, while base is the
  // size of one unit. In masked mode the two differ, and neighbouring units can overlap.
  g.pitchW = s ? s->m_nWidth * d : 0;
  g.pitchH = s ? s->m_nHeight * d : 0;
  g.dpi = (s ? s->m_nDpi : 300) * d;
  const int type = s ? s->m_nRepeatType : 0;
  // A drop of num equal to den moves each copy by a whole pitch, which the shift functions reduce
  // to 0, so no extra room is needed.
  const bool straight = !s || s->m_nDropNum == s->m_nDropDen;
  g.outW = g.baseW;
  g.outH = g.baseH;
  if (m_nOperateMode == FILM_REPEAT)
  {
    if (type == 3 || type == 4)
    {
      g.outW = 2 * g.baseW;
      g.outH = 2 * g.baseH;
    }
    else if (type == 1 || type == 2)
    {
      g.outW = RoundHalfUp(g.baseW * m_dTimesX);
      g.outH = RoundHalfUp(g.baseH * m_dTimesY);
    }
  }
  if (m_nOperateMode == FILM_REPEAT_MASK && g.pitchW > 0 && g.pitchH > 0)
  {
    if (m_nMaskModeLR != MASK_PICTURE)
    {
      const int tx = TruncTimes(m_dTimesX);
      // The first unit counts in full and each further one adds a pitch: a unit of 1100 with a
      // pitch of 1000, three times, needs 1100 + 2000 = 3100.
      g.outW = g.baseW + g.pitchW * (tx - 1);
      if (type == 1 && !straight)
      {
        int n = TruncTimes(m_dTimesY);
        if (m_nMaskModeTD == MASK_PICTURE)
        {
          // Without top-down masking the height may hold part of a copy, so rows are counted by
          // rounding up. For 2.5 times, pitch 1000 and unit height 1200, reach is 2700 and n is 3.
          // Missing the last, partial row could miss the largest shift.
          const int reach = RoundHalfUp(m_dTimesY * g.pitchH + g.baseH - g.pitchH);
          n = (reach + g.pitchH - 1) / g.pitchH;
        }
        int most = 0;
        for (int k = 0; k < n; ++k)
          most = std::max(most, HalfDropShift(k));
        // Room for the row that is shifted furthest. With a drop of 1/2 and a pitch of 1000 the
        // shifts alternate between 0 and 500, so 500 is added.
        g.outW += most;
      }
    }
    else
      g.outW = RoundHalfUp(m_dTimesX * g.pitchW);
    if (m_nMaskModeTD != MASK_PICTURE)
    {
      const int ty = TruncTimes(m_dTimesY);
      g.outH = g.baseH + g.pitchH * (ty - 1);
      if (type == 2 && !straight)
      {
        // Uses the outW just found above, so the width has to be settled before the height. The
        // division rounds up to count a partly visible last column.
        const int n = m_nMaskModeLR != MASK_PICTURE ? TruncTimes(m_dTimesX) : (g.outW + g.pitchW - 1) / g.pitchW;
        int most = 0;
        for (int k = 0; k < n; ++k)
          most = std::max(most, BrickShift(k));
        g.outH += most;
      }
    }
    else
      g.outH = RoundHalfUp(m_dTimesY * g.pitchH);
  }
  if (m_nOperateMode == FILM_REPEAT_MASK)
  {
    // The small addend keeps a count such as 2.9999999, left by decimal conversion, from being cut
    // to 2.
    g.netW = g.pitchW * static_cast<int>(m_dTimesX + 0.000001);
    g.netH = g.pitchH * static_cast<int>(m_dTimesY + 0.000001);
  }
  else
  {
    // Whole copies only, by integer division: a base of 1000 in a film of 2500 gives a net width
    // of 2000. The test guards against a unit of size 0.
    g.netW = g.baseW > 0 ? g.baseW * (g.outW / g.baseW) : 0;
    g.netH = g.baseH > 0 ? g.baseH * (g.outH / g.baseH) : 0;
  }
  g.dpi *= zoom;
  g.netW *= zoom;
  g.netH *= zoom;
  g.zoomedW = g.outW * zoom;
  g.zoomedH = g.outH * zoom;
  g.resizedW = m_bResizeX ? RoundHalfUp(g.zoomedW * m_dRatioX) : g.zoomedW;
  g.resizedH = m_bResizeY ? RoundHalfUp(g.zoomedH * m_dRatioY) : g.zoomedH;
  const double dpi = std::max(g.dpi, 1);
  double pw = g.zoomedW, ph = g.zoomedH;
  // In a masked direction the picture is measured in pitches, not by the film width, which also
  // contains the part of the unit beyond the pitch and any shift.
  if (m_nOperateMode == FILM_REPEAT_MASK && m_nMaskModeLR != MASK_PICTURE)
    pw = static_cast<double>(TruncTimes(m_dTimesX)) * zoom * g.pitchW;
  if (m_nOperateMode == FILM_REPEAT_MASK && m_nMaskModeTD != MASK_PICTURE)
    ph = static_cast<double>(TruncTimes(m_dTimesY)) * zoom * g.pitchH;
  // 25.4 mm to the inch: 3000 pixels at 300 dpi give 254 mm. Smoothing and zoom multiply both
  // pixels and dpi, so they leave the millimetres unchanged. Resizing is not included.
  g.pictureMmX = Round2(pw * 25.4 / dpi);
  g.pictureMmY = Round2(ph * 25.4 / dpi);
  ComputeMarkLayout();
}

void CTransDlg::SizeFromMillimetres(double mmX, double mmY)
{
  const CTiledImage* s = GetSource();
  if (!s || m_Geo.baseW <= 0 || m_Geo.baseH <= 0)
    return;
  // The zoom is left out because it would multiply pixels and dpi alike. The smoothing factor is
  // needed, since baseW and baseH already contain it.
  const double dpi = s->m_nDpi * (m_bSmooth ? 2 : 1);
  auto times = [&](double mm, int base) {
    // Rounds to whole pixels before dividing, so the count matches a film that can exist: 254 mm
    // at 300 dpi is 3000 pixels, which over a base of 1000 gives 3. The base sizes must be current
    // from an earlier ComputeFilmSize.
    double t = static_cast<double>(RoundHalfUp(mm * dpi / 25.4)) / base;
    CPaintContext::RoundToDecimals(&t, 5);
    return t;
  };
  m_dTimesX = times(mmX, m_Geo.baseW);
  m_dTimesY = times(mmY, m_Geo.baseH);
  ComputeFilmSize();
}

// --- Colour work --------------------------------------------------------------------------------

void CTransDlg::FindSpareColors(int* black, int* white) const
{
  // Looks for two palette indices that no separated colour uses, to stand for mask black and mask
  // white in the colour unit. Ranges are clipped to 0..255 before they mark the table. If the
  // colours cover 0 to 9, black becomes 10 and white 11.
  const CTiledImage* s = GetSource();
  bool covered[256] = {};
  if (s)
    for (int j = 0; j < std::clamp(s->m_nSepColors, 0, 50); ++j)
      for (int v = std::max(s->m_aSepRange[j].first, 0);
           v < std::min(s->m_aSepRange[j].first + s->m_aSepRange[j].count, 256); ++v)
        covered[v] = true;
  *black = *white = -1;
  // Index 255 is not considered, as it is the fill value handed to GetRow when the unit's rows are
  // read.
  for (int v = 0; v < 255; ++v)
    if (!covered[v])
    {
      if (*black < 0)
        *black = v;
      else if (*white < 0)
      {
        *white = v;
        break;
      }
    }
  // With no free index the spares fall on used ones: black takes 254, and white takes 0, or 1 when
  // black is 0. The two differ in every case, which ApplyMasking relies on to tell its fills
  // apart.
  if (*black < 0)
    *black = 254;
  if (*white < 0)
    *white = *black == 0 ? 1 : 0;
}

void CTransDlg::ExpandReduceColors(BYTE key)
{
  CTiledImage* image = m_pOwnColor ? m_pOwnColor.get() : nullptr;
  const CTiledImage* s = GetSource();
  if (!image || !s)
    return;
  // Both start at 0, so most is never negative and least never positive. They are equal only when
  // no unchosen colour has an amount, and then there is nothing to do.
  int most = 0, least = 0;
  const int n = ColorCount();
  for (int i = 0; i < n; ++i)
    if (m_anColorState[i] == 0)
    {
      most = std::max(most, m_anExpand[i]);
      least = std::min(least, m_anExpand[i]);
    }
  if (most == least)
    return;
  // The total is one image height for each pass: amounts of 3 and -2 make five passes. The running
  // value done is each pass's starting point on that scale.
  CTimedProgressCtrl progress((most - least) * image->m_nHeight, "Expand/Reduct");
  int done = 0;
  auto listOf = [&](auto keep) {
    std::vector<BYTE> list;
    for (int i = 0; i < n; ++i)
      if (m_anColorState[i] == 0 && keep(m_anExpand[i]))
        for (int v = 0; v < s->m_aSepRange[i].count; ++v)
          list.push_back(static_cast<BYTE>(s->m_aSepRange[i].first + v));
    return list;
  };
  // A colour takes part in as many passes as its amount. With amounts 3 and 1, the first pass
  // grows both and the second and third only the first colour. All growing is finished before any
  // shrinking begins.
  for (int k = 1; k <= most; ++k)
  {
    const std::vector<BYTE> list = listOf([k](int e) { return e >= k; });
    GrowColorRegion(image, list.data(), static_cast<int>(list.size()), key, &progress, done);
    done += image->m_nHeight;
  }
  for (int k = -1; k >= least; --k)
  {
    const std::vector<BYTE> list = listOf([k](int e) { return e <= k; });
    ShrinkColorRegion(image, list.data(), static_cast<int>(list.size()), key, &progress, done);
    done += image->m_nHeight;
  }
}

// The result satisfies what GroupRunsByRow needs: rows in [0, h) and positive lengths within the
// width. With x0 = -200 and w = 1600, a run at -250 of length 300 moves to -50 and is clipped to
// start 0, length 250.
std::vector<MASKRUN> CTransDlg::UnitRuns(const std::vector<MASKRUN>& all, int w, int h) const
{
  // Runs relative to the unit, clipped to it, in list order.
  std::vector<MASKRUN> runs;
  for (MASKRUN r : all)
  {
    r.x -= m_Geo.x0;
    r.y -= m_Geo.y0;
    const int a = std::max(r.x, 0), b = std::min(r.x + r.length, w);
    if (r.y >= 0 && r.y < h && b > a)
      runs.push_back({a, r.y, b - a});
  }
  return runs;
}

void CTransDlg::FillSpan(CTiledImage* unit, int y, int from, int to, int value)
{
  // Clipping here lets the callers pass ends in the wrong order or outside the image. A gap
  // between overlapping runs arrives with to below from and writes nothing.
  from = std::max(from, 0);
  to = std::min(to, unit->m_nWidth);
  if (to > from)
    unit->FillRowSpan(static_cast<DWORD>(value), y, from, to - from);
}

// Fills what lies left and right of the runs and between them. Rows above the first run row and
// below the last have no runs of their own and take over the outer ends of the nearest run row.
void CTransDlg::FillOutsideLR(CTiledImage* unit, const std::vector<MASKRUN>& all, int value)
{
  const int w = unit->m_nWidth, h = unit->m_nHeight;
  const std::vector<MASKRUN> runs = UnitRuns(all, w, h);
  if (runs.empty())
    return;
  auto fill = [&](int y, int from, int to) { FillSpan(unit, y, from, to, value); };
  // Taken from the ends of the list, not by searching, so the left-right list has to run from the
  // top row to the bottom one. FillOutsideTD makes no such demand and searches for its extremes.
  const int firstRow = runs.front().y, lastRow = runs.back().y;
  const RUNROWS rows = GroupRunsByRow(runs, h);
  // The first and last run of a row.
  auto rowEnds = [&](int y, int* start, int* end) {
    *start = w;
    *end = 0;
    for (const MASKRUN& r : rows.Row(y))
    {
      *start = std::min(*start, r.x);
      *end = std::max(*end, r.x + r.length);
    }
  };
  int start, end;
  rowEnds(firstRow, &start, &end);
  for (int y = 0; y < firstRow; ++y)
  {
    fill(y, 0, start);
    fill(y, end, w);
  }
  rowEnds(lastRow, &start, &end);
  for (int y = lastRow + 1; y < h; ++y)
  {
    fill(y, 0, start);
    fill(y, end, w);
  }
  // Walks a row from left to right, filling up to each run. For width 1000 and runs 100-300 and
  // 250-600 it fills 0-100 and 600-1000; the max keeps x from moving back when a run lies inside
  // an earlier one. A row without runs is filled whole.
  for (int y = firstRow; y <= lastRow; ++y)
  {
    int x = 0;
    for (const MASKRUN& r : rows.Row(y))
    {
      fill(y, x, r.x);
      x = std::max(x, r.x + r.length);
    }
    fill(y, x, w);
  }
}

// Fills above and below the runs, row by row. Unlike the left-right fill, a row's outer parts are
// left as picture where the mask reaches its extreme side, because there the neighbouring area
// belongs to the left-right direction.
void CTransDlg::FillOutsideTD(CTiledImage* unit, const std::vector<MASKRUN>& all, int value)
{
  const int w = unit->m_nWidth, h = unit->m_nHeight;
  const std::vector<MASKRUN> runs = UnitRuns(all, w, h);
  if (runs.empty())
    return;
  auto fill = [&](int y, int from, int to) { FillSpan(unit, y, from, to, value); };
  int firstRow = h, lastRow = -1, left = w, right = 0;
  for (const MASKRUN& r : runs)
  {
    firstRow = std::min(firstRow, r.y);
    lastRow = std::max(lastRow, r.y);
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.length);
  }
  // The row range in which some run touches the leftmost, or rightmost, column of the mask. Inside
  // the left range the part before the first run stays untouched; outside it that part is filled.
  // The right side works the same way with its own range.
  int lFirst = h, lLast = -1, rFirst = h, rLast = -1;
  for (const MASKRUN& r : runs)
  {
    if (r.x == left)
      lFirst = std::min(lFirst, r.y), lLast = std::max(lLast, r.y);
    if (r.x + r.length == right)
      rFirst = std::min(rFirst, r.y), rLast = std::max(rLast, r.y);
  }
  const RUNROWS rows = GroupRunsByRow(runs, h);
  for (int y = 0; y < h; ++y)
  {
    if (y < firstRow || y > lastRow)
    {
      fill(y, 0, w);
      continue;
    }
    // start stays -1 until a run is met, which separates the part before the first run from the
    // gaps between runs. A row within the mask's height but without runs is left as it is.
    int start = -1, x = 0;
    for (const MASKRUN& r : rows.Row(y))
    {
      if (start < 0)
      {
        start = r.x;
        if (y < lFirst || y > lLast)
          fill(y, 0, r.x);
      }
      else
        fill(y, x, r.x);
      x = std::max(x, r.x + r.length);
    }
    if (start >= 0 && (y < rFirst || y > rLast))
      fill(y, x, w);
  }
}

// The fill applied second covers the first where both reach. The arguments are values of the
// unit's own depth: spare indices for a colour unit, 0 and 1 for a packed film.
void CTransDlg::ApplyMasking(CTiledImage* unit, int white, int black)
{
  const CTiledImage* s = GetSource();
  const std::vector<MASKRUN> lr = GetMaskRuns(s, 0), td = GetMaskRuns(s, 1);
  const int lrMode = m_nMaskModeLR, tdMode = m_nMaskModeTD;
  auto value = [&](int mode) { return mode == MASK_WHITE ? white : black; };
  auto doLR = [&] {
    if (lrMode != MASK_PICTURE && !lr.empty())
      FillOutsideLR(unit, lr, value(lrMode));
  };
  auto doTD = [&] {
    if (tdMode != MASK_PICTURE && !td.empty())
      FillOutsideTD(unit, td, value(tdMode));
  };
  // With one black and one white mask, black normally goes last and wins the overlap. The
  // exceptions are skewed repeats: for type 1 with black left-right, and for type 2 with black
  // top-down, the white one goes last. With equal colours the order does not change the result.
  const bool skewed = s && s->m_nDropNum != s->m_nDropDen;
  bool lrFirst = true;
  if (lrMode == MASK_BLACK && tdMode == MASK_WHITE)
    lrFirst = s && s->m_nRepeatType == 1 && skewed;
  else if (lrMode == MASK_WHITE && tdMode == MASK_BLACK)
    lrFirst = !(s && s->m_nRepeatType == 2 && skewed);
  else if (lrMode == MASK_WHITE && tdMode == MASK_WHITE)
    lrFirst = false;
  if (lrFirst)
  {
    doLR();
    doTD();
  }
  else
  {
    doTD();
    doLR();
  }
}

// --- Preparation ------------------------------------------------------------------------------------

namespace {

constexpr int kSmoothSide = FILM_SMOOTH_BLOCK + 2 * FILM_SMOOTH_BORDER; // 4000
// 500 bytes a row, without padding. The side must therefore stay a multiple of 8 if the block or
// border size is changed.
constexpr int kSmoothStride = kSmoothSide / 8;

// A smoothing tile: the film's pixels of its inner square are replaced by
// the smoothed block read around it.
struct SMOOTHTILE
{
  // The corner of the inner square in film pixels. The block that is read starts
  // FILM_SMOOTH_BORDER above and to the left of it, so tiles at the film's edge read at negative
  // coordinates.
  int top, left;
};

// Reads the block of a tile: inside the film the bits as they are, beyond an
// edge through the repeat (0 where there is none).
void ReadSmoothBlock(CTiledImage& film, const SMOOTHTILE& t, BYTE* block, int from, int to)
{
  for (int r = from; r < to; ++r)
    GetRowBits(film, t.left - FILM_SMOOTH_BORDER, t.top - FILM_SMOOTH_BORDER + r, kSmoothSide,
               block + static_cast<size_t>(r) * kSmoothStride);
}

// Writes rows from .. to - 1 of a tile's inner square back into the film.
void WriteSmoothBlock(CTiledImage& film, const SMOOTHTILE& t, const BYTE* block, int from, int to)
{
  // The last tile of a row is narrower than the block. The source offset skips the border in whole
  // bytes, which requires FILM_SMOOTH_BORDER to be a multiple of 8.
  const int w = std::min(FILM_SMOOTH_BLOCK, film.m_nWidth - t.left);
  for (int r = from; r < to; ++r)
    film.WriteRowSpanBits(block + static_cast<size_t>(FILM_SMOOTH_BORDER + r) * kSmoothStride + FILM_SMOOTH_BORDER / 8,
                          t.top + r, t.left, w);
}

int SmoothTileRows(const CTiledImage& film, const SMOOTHTILE& t)
{
  return std::min(FILM_SMOOTH_BLOCK, film.m_nHeight - t.top);
}

// Whether every pixel a tile's block reads through the repeat lies on the
// 2 x 2 grid of the doubled film's blocks as it does inside: repeats that
// move by whole (even) sizes or mirror within an even size. Smoothing only
// adds ramps and never completes a block, so where the grid holds, a block
// reads the same blocks whether its neighbours were smoothed before it or
// not, and tiles may be smoothed apart from one another.
bool RepeatKeepsBlockGrid(const CTiledImage& film)
{
  // An odd size would put the neighbouring copy half a block out of step with the 2 x 2 grid, so
  // such a film goes to the in-order path.
  if (film.m_nWidth % 2 != 0 || film.m_nHeight % 2 != 0)
    return false;
  const int type = film.m_bRepeat ? film.m_nRepeatType : 0;
  if (type == 0 || type == 3 || type == 4)
    return true;
  if (type != 1 && type != 2)
    return false;
  // The drop of k copies, as the repeat rounds it, for every k a block reaches.
  const int across = type == 1 ? film.m_nWidth : film.m_nHeight;
  // The number of copies tested depends on the size along the direction in which they follow each
  // other. A size of 1000 gives 4000 / 1000 + 2 = 6, enough for the block with its border to be
  // covered.
  const int along = type == 1 ? film.m_nHeight : film.m_nWidth;
  const int num = film.m_nDropDen == 0 ? 1 : film.m_nDropNum, den = film.m_nDropDen == 0 ? 1 : film.m_nDropDen;
  const long long copies = kSmoothSide / std::max(along, 1) + 2;
  for (long long k = 1; k <= copies; ++k)
  {
    // With a size of 1000 across and a drop of 1/2 the shifts are 500, 1000, 1500 and all even.
    // With 1/3 the first is 333, which is odd, and the tiles must be smoothed in order.
    const auto shift = static_cast<long long>(static_cast<double>(num) * across / den * static_cast<double>(k) + 0.5);
    if (shift % 2 != 0)
      return false;
  }
  return true;
}

void SmoothTilesInOrder(CTiledImage& film, const std::vector<SMOOTHTILE>& tiles, CTimedProgressCtrl& progress)
{
  // One tile after the other, each read after the tiles before it were
  // written, its passes shared out to threads.
  const size_t blockBytes = static_cast<size_t>(kSmoothStride) * kSmoothSide;
  // One block and one scratch serve all tiles in turn. The scratch has the same size as the block,
  // 500 bytes by 4000 rows, 2,000,000 bytes.
  const ArenaBuffer block(AllocTileBytes(blockBytes)), scratch(AllocTileBytes(blockBytes));
  SMOOTHTHREADS how;
  CSmoothBuffers buffers;
  how.buffers = &buffers;
  for (size_t k = 0; k < tiles.size(); ++k)
  {
    const SMOOTHTILE& t = tiles[k];
    ForRowBands(kSmoothSide, 8, [&](int from, int to) { ReadSmoothBlock(film, t, block.get(), from, to); });
    SmoothBitsWithScratch(block.get(), scratch.get(), kSmoothSide / 2, kSmoothSide / 2, how);
    ForRowBands(SmoothTileRows(film, t), TileBandRows(film),
                [&](int from, int to) { WriteSmoothBlock(film, t, block.get(), from, to); });
    // Advances once for each row of tiles, at its last tile, which matches the total of bands set
    // up in SmoothWorkingFilm.
    if (k + 1 == tiles.size() || tiles[k + 1].top != t.top)
      StepOrBreak(progress, t.top / FILM_SMOOTH_BLOCK + 1);
  }
}

void SmoothTilesApart(CTiledImage& film, const std::vector<SMOOTHTILE>& tiles, CTimedProgressCtrl& progress)
{
  // Groups of tiles in order, each tile of a group read and smoothed whole
  // on a thread of its own; the group is written back once all of it is
  // smoothed, so no tile reads pixels another one is writing.
  const int threads = std::min(GetUsableProcessorCount(), 8);
  // The group size limits the memory held: with 8 threads it is 16 blocks of 2,000,000 bytes plus
  // up to 8 scratches, whatever the size of the film.
  const size_t group = static_cast<size_t>(std::max(2 * threads, 4));
  const size_t blockBytes = static_cast<size_t>(kSmoothStride) * kSmoothSide;
  // Neither kind of buffer is cleared first: reading a block writes every
  // byte of it, and the transpose every byte of a thread's scratch. They
  // come from the tile arena (ArenaBuffer): fresh 4 KB pages, faulted in
  // one by one, made up a third of the smoothing's time.
  std::vector<ArenaBuffer> blocks(std::min(group, tiles.size()));
  std::vector<ArenaBuffer> scratches(static_cast<size_t>(threads));
  std::atomic<int> nextScratch{0};
  for (size_t first = 0; first < tiles.size(); first += group)
  {
    const size_t count = std::min(group, tiles.size() - first);
    // Starting again at 0 lets the next group's workers pick up the scratches already allocated.
    // The counter is atomic because the workers take their number at the same time.
    nextScratch = 0;
    ShareUnits(
        static_cast<int>(count), threads,
        [&] {
          ArenaBuffer& scratch = scratches[static_cast<size_t>(nextScratch++)];
          if (!scratch)
            scratch.reset(AllocTileBytes(blockBytes));
          return scratch.get();
        },
        [&](int k, BYTE*& scratch) {
          const SMOOTHTILE& t = tiles[first + static_cast<size_t>(k)];
          ArenaBuffer& block = blocks[static_cast<size_t>(k)];
          if (!block)
            block.reset(AllocTileBytes(blockBytes));
          ReadSmoothBlock(film, t, block.get(), 0, kSmoothSide);
          SMOOTHTHREADS how;
          how.threads = 1;
          how.bandLines = kSmoothSide; // one band: the tiles are the threads' shares
          // The part of the block that will be written back, clipped to the film as in
          // WriteSmoothBlock. The two must agree, since pixels outside it are not used.
          how.keepLeft = how.keepTop = FILM_SMOOTH_BORDER;
          how.keepRight = FILM_SMOOTH_BORDER + std::min(FILM_SMOOTH_BLOCK, film.m_nWidth - t.left);
          how.keepBottom = FILM_SMOOTH_BORDER + SmoothTileRows(film, t);
          SmoothBitsWithScratch(block.get(), scratch, kSmoothSide / 2, kSmoothSide / 2, how);
        },
        [](int) {});
    // The loop runs after ShareUnits has finished the group. Later groups do read pixels written
    // here, which is allowed because RepeatKeepsBlockGrid held for the film.
    for (size_t k = 0; k < count; ++k)
    {
      const SMOOTHTILE& t = tiles[first + k];
      ForRowBands(SmoothTileRows(film, t), TileBandRows(film),
                  [&](int from, int to) { WriteSmoothBlock(film, t, blocks[k].get(), from, to); });
    }
    StepOrBreak(progress, tiles[first + count - 1].top / FILM_SMOOTH_BLOCK + 1);
  }
}

} // namespace

void CTransDlg::SmoothWorkingFilm()
{
  CTiledImage* film = m_pFilm;
  const CTiledImage* s = GetSource();
  if (!film)
    return;
  // The film borrows the source's repeat so that blocks at its edges read the neighbouring copy
  // and the smoothed edges join up. Only the m_bRepeat flag is put back afterwards, also on an
  // exception; type and drop stay on the film.
  const BOOL oldRepeat = film->m_bRepeat;
  film->m_nRepeatType = s ? s->m_nRepeatType : 0;
  film->m_nDropNum = s ? s->m_nDropNum : 1;
  film->m_nDropDen = s ? s->m_nDropDen : 1;
  film->m_bRepeat = film->m_nRepeatType != 0;
  // Rounded up, so a last, lower band gets tiles too. The tiles are listed row by row, and the
  // progress steps depend on that order.
  const int bands = (film->m_nHeight + FILM_SMOOTH_BLOCK - 1) / FILM_SMOOTH_BLOCK;
  std::vector<SMOOTHTILE> tiles;
  for (int band = 0; band < bands; ++band)
    for (int left = 0; left < film->m_nWidth; left += FILM_SMOOTH_BLOCK)
      tiles.push_back({band * FILM_SMOOTH_BLOCK, left});
  CTimedProgressCtrl progress(bands, "Smoothing...");
  try
  {
    if (m_bSmoothTilesInOrder || !RepeatKeepsBlockGrid(*film))
      SmoothTilesInOrder(*film, tiles, progress);
    else
      SmoothTilesApart(*film, tiles, progress);
  }
  catch (...)
  {
    film->m_bRepeat = oldRepeat;
    throw;
  }
  film->m_bRepeat = oldRepeat;
}

void CTransDlg::LoadSourcePixels()
{
  CTiledImage* s = GetSource();
  // Acts only on a file source whose tiles are not allocated yet, so repeated calls load once and
  // a document image is left alone.
  if (s && s == m_pFileSource.get() && !s->m_bTilesAllocated)
  {
    const int width = s->m_nWidth, height = s->m_nHeight, bits = s->m_nBits;
    CImageFile loader;
    loader.m_bShowProgress = FALSE;
    loader.Load(m_strSourceFile.c_str(), s, 0);
    // The geometry was made from the header: pixels of another size or
    // depth (a damaged file, or one changed since) would not fit it.
    if (s->m_nWidth != width || s->m_nHeight != height || s->m_nBits != bits)
      throw IDS_FILE_BAD_DATA;
  }
}

// Copies the unit out of the source as an 8-bit image of its own, so that masking and colour
// changes do not touch the source.
std::unique_ptr<CTiledImage> CTransDlg::ColorUnit(CTiledImage* s) const
{
  const FILMGEOMETRY& g = m_Geo;
  auto unit = std::make_unique<CTiledImage>();
  unit->AllocateTiles(g.unitW, g.unitH, 8, 4, 0, 0);
  if (s->m_pPalette)
    std::copy(s->m_pPalette, s->m_pPalette + 256, unit->m_pPalette);
  std::vector<BYTE> bytes(static_cast<size_t>(std::max(g.unitW, 1)));
  const BOOL old = s->m_bRepeat;
  // The unit can begin at negative coordinates or extend past the source, so the repeat is
  // switched on for GetRow to fetch those pixels from neighbouring copies. The old flag is
  // restored after the loop.
  s->m_bRepeat = TRUE;
  for (int j = 0; j < g.unitH; ++j)
  {
    s->GetRow(g.x0, g.y0 + j, g.unitW, bytes.data(), 255);
    unit->WriteRowSpan(bytes.data(), j, 0, g.unitW);
  }
  s->m_bRepeat = old;
  return unit;
}

std::unique_ptr<CTiledImage> CTransDlg::DoubledFilm(CTiledImage* unit) const
{
  // Every pixel becomes a 2 x 2 block, rows from the last up.
  auto doubled = std::make_unique<CTiledImage>();
  doubled->AllocateTiles(2 * unit->m_nWidth, 2 * unit->m_nHeight, 1, 4, 0, 0);
  const auto table = BuildBitExpandTable(2);
  // Bands of unit rows on several threads; each writes its doubled rows.
  ForRowBands(unit->m_nHeight, std::max(TileBandRows(*doubled) / 2, 1), [&](int from, int to) {
    // Each band has its own buffer. The row is read packed and then widened in place, so the
    // buffer is sized for the doubled width. Unit rows are shared out in half a tile band because
    // each one writes two rows of the doubled film.
    std::vector<BYTE> wide((static_cast<size_t>(2 * unit->m_nWidth) + 7) / 8 + 1);
    for (int j = from; j < to; ++j)
    {
      unit->ReadRowSpanBits(wide.data(), j, 0, unit->m_nWidth);
      ExpandBits(wide.data(), wide.data(), unit->m_nWidth, 2, table.get());
      doubled->WriteRowBits(wide.data(), 2 * j);
      doubled->WriteRowBits(wide.data(), 2 * j + 1);
    }
  });
  return doubled;
}

int CTransDlg::Transform()
{
  // Earlier work is dropped first, as m_pFilm may point into it. The return value is 0 without a
  // source and 1 when the film is prepared; failures leave as exceptions.
  FreeWorkData();
  CTiledImage* s = GetSource();
  if (!s)
    return 0;
  RenderTexts();
  ComputeFilmSize();
  const FILMGEOMETRY& g = m_Geo;
  const bool masked = m_nOperateMode == FILM_REPEAT_MASK;
  auto ensureLoaded = [this] { LoadSourcePixels(); };
  auto newFilm = [](int w, int h) {
    auto f = std::make_unique<CTiledImage>();
    f->AllocateTiles(w, h, 1, 4, 0, 0);
    return f;
  };
  std::vector<BYTE> bytes(static_cast<size_t>(std::max({g.unitW, g.baseW, s->m_nWidth, 1})));
  // Room for two bits per pixel, which PackColorMask2 needs when it doubles the width for
  // smoothing.
  std::vector<BYTE> bits((bytes.size() * 2 + 7) / 8 + 1);
  if (s->m_nBits == 8)
  {
    ensureLoaded();
    FindSpareColors(&m_nBlackSpare, &m_nWhiteSpare);
    const int n = ColorCount();
    auto indicesOf = [&](int i, std::vector<BYTE>& list) {
      for (int v = 0; v < s->m_aSepRange[i].count; ++v)
        list.push_back(static_cast<BYTE>(s->m_aSepRange[i].first + v));
    };
    // Holds the indices of colours in state 1 and of those in state -1. The two are told apart
    // only when expanding, where state 1 colours are merged first.
    std::vector<BYTE> chosen;
    for (int i = 0; i < n; ++i)
      if (m_anColorState[i] != 0)
        indicesOf(i, chosen);
    // Only unchosen colours with an amount other than 0 call for colour work. Amounts entered for
    // chosen colours have no effect.
    bool expand = false;
    for (int i = 0; i < n; ++i)
      expand = expand || (m_bExpandReduct && m_anColorState[i] == 0 && m_anExpand[i] != 0);
    if (masked && !expand)
    {
      // Nothing to change in the colours: the unit is packed straight from
      // the source and masked as a film, the white spare's fill being 0 and
      // the black spare's 1, as packing the masked colour unit would give.
      if (m_bCoverage)
        m_nCoverage = GetColorCoverage(s, chosen.data(), static_cast<int>(chosen.size()));
      auto unit = newFilm(g.unitW, g.unitH);
      const BOOL old = s->m_bRepeat;
      s->m_bRepeat = TRUE;
      try
      {
        ForRowBands(g.unitH, TileBandRows(*unit), [&](int from, int to) {
          // Buffers of the band's own, because bytes and bits are shared by the whole function and
          // bands run at the same time.
          std::vector<BYTE> rowBytes(bytes.size()), rowBits(bits.size());
          for (int j = from; j < to; ++j)
          {
            s->GetRow(g.x0, g.y0 + j, g.unitW, rowBytes.data(), 255);
            PackColorMask1(rowBits.data(), rowBytes.data(), g.unitW, chosen.data(), static_cast<int>(chosen.size()));
            unit->WriteRowBits(rowBits.data(), j);
          }
        });
      }
      catch (...)
      {
        s->m_bRepeat = old;
        throw;
      }
      s->m_bRepeat = old;
      ApplyMasking(unit.get(), 0, 1);
      m_pOwnFilm = m_bSmooth ? DoubledFilm(unit.get()) : std::move(unit);
      m_FilmList = chosen;
      // Adding the black spare makes the list non-empty even with no colour chosen, so front()
      // below has an element. When colours are chosen, the film takes the palette colour of the
      // first of them.
      m_FilmList.push_back(static_cast<BYTE>(m_nBlackSpare));
      const RGBQUAD& c = s->m_pPalette[m_FilmList.front()];
      m_crFilm = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
      m_pFilm = m_pOwnFilm.get();
      if (m_bSmooth)
        SmoothWorkingFilm();
      RenderCoverageText();
      ComputeMarkLayout();
      return 1;
    }
    if (masked)
    {
      // Coverage is measured on the source before masking, so the mask's fill does not count as
      // ink. Without masking it is measured further down, after expanding and reducing.
      if (m_bCoverage)
        m_nCoverage = GetColorCoverage(s, chosen.data(), static_cast<int>(chosen.size()));
      m_pOwnColor = ColorUnit(s);
    }
    // A full copy, because merging and expanding change pixels and the source must stay as it is
    // for the next run.
    if (expand && !m_pOwnColor)
      m_pOwnColor = std::make_unique<CTiledImage>(*s);
    if (expand)
    {
      std::vector<BYTE> merge;
      for (int i = 0; i < n; ++i)
        if (m_anColorState[i] == 1)
          indicesOf(i, merge);
      // All state 1 colours are merged into their first index, and that single index is the key
      // the unchosen colours grow or shrink against. This needs at least one colour in state 1.
      const BYTE key = merge.front();
      if (merge.size() > 1)
        MergeColors(m_pOwnColor.get(), merge.data(), static_cast<int>(merge.size()));
      ExpandReduceColors(key);
      // After merging, the key stands for all state 1 colours. State -1 colours were not merged,
      // so their indices are added one by one.
      m_FilmList.assign(1, key);
      for (int i = 0; i < n; ++i)
        if (m_anColorState[i] == -1)
          indicesOf(i, m_FilmList);
    }
    else
      m_FilmList = chosen;
    CTiledImage* color = m_pOwnColor ? m_pOwnColor.get() : s;
    if (masked)
    {
      // Masking comes after expanding and reducing, so the fill is neither grown nor shrunk. The
      // black spare then joins the film list and prints, while the white spare does not.
      ApplyMasking(color, m_nWhiteSpare, m_nBlackSpare);
      m_FilmList.push_back(static_cast<BYTE>(m_nBlackSpare));
    }
    else if (m_bCoverage)
      m_nCoverage = GetColorCoverage(color, m_FilmList.data(), static_cast<int>(m_FilmList.size()));
    m_pOwnFilm = newFilm(g.baseW, g.baseH);
    for (int j = 0; j < g.unitH; ++j)
    {
      color->ReadRowSpan(bytes.data(), j, 0, g.unitW);
      if (m_bSmooth)
      {
        // Doubles the row across while packing, and writing it twice doubles it down, so every
        // source pixel becomes a 2 x 2 block as in DoubledFilm.
        PackColorMask2(bits.data(), bytes.data(), g.unitW, m_FilmList.data(), static_cast<int>(m_FilmList.size()));
        m_pOwnFilm->WriteRowBits(bits.data(), 2 * j);
        m_pOwnFilm->WriteRowBits(bits.data(), 2 * j + 1);
      }
      else
      {
        PackColorMask1(bits.data(), bytes.data(), g.unitW, m_FilmList.data(), static_cast<int>(m_FilmList.size()));
        m_pOwnFilm->WriteRowBits(bits.data(), j);
      }
    }
    // The colour unit is released as soon as it is packed, before smoothing allocates its own
    // blocks.
    m_pOwnColor.reset();
    const RGBQUAD& c = s->m_pPalette[m_FilmList.empty() ? 0 : m_FilmList.front()];
    m_crFilm = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    m_pFilm = m_pOwnFilm.get();
  }
  else
  {
    // In a 1-bit image index 1 is the ink. Without a palette the film colour is set to 0xFFFFFFFF,
    // the value ReadSourceHeader also treats as no colour.
    const RGBQUAD c = s->m_pPalette ? s->m_pPalette[1] : RGBQUAD{0, 0, 0, 0};
    m_crFilm = s->m_pPalette ? RGB(c.rgbRed, c.rgbGreen, c.rgbBlue) : 0xFFFFFFFF;
    // A file source is streamed only where its rows are taken once, in
    // order: no masking, smoothing or repetition.
    const bool streamed = s == m_pFileSource.get() && !masked && !m_bSmooth && g.outW == g.baseW && g.outH == g.baseH;
    if (!streamed)
      ensureLoaded();
    if (m_bCoverage && !streamed)
      m_nCoverage = GetColorCoverage(s, nullptr, 0);
    CTiledImage* unit = s;
    if (masked)
    {
      m_pOwnFilm = newFilm(g.unitW, g.unitH);
      const BOOL old = s->m_bRepeat;
      s->m_bRepeat = TRUE;
      for (int j = 0; j < g.unitH; ++j)
      {
        // The fill value is 0 here, the paper value of a 1-bit image, where the colour paths pass
        // 255.
        s->GetRow(g.x0, g.y0 + j, g.unitW, bytes.data(), 0);
        m_pOwnFilm->WriteRowSpan(bytes.data(), j, 0, g.unitW);
      }
      s->m_bRepeat = old;
      ApplyMasking(m_pOwnFilm.get(), 0, 1);
      unit = m_pOwnFilm.get();
    }
    if (m_bSmooth)
    {
      // unit may point to the film held by m_pOwnFilm. The doubled film is complete before the
      // assignment frees the old one, and unit must then be set anew.
      m_pOwnFilm = DoubledFilm(unit);
      unit = m_pOwnFilm.get();
    }
    if (streamed)
    {
      // A streamed source has no tiles in memory, so the set bits are counted in a separate pass
      // over the file, one row at a time.
      if (m_bCoverage)
      {
        CImageFile counter;
        counter.m_bShowProgress = FALSE;
        counter.OpenTiffForRead(m_strSourceFile.c_str(), TRUE);
        long long set = 0;
        const int whole = s->m_nWidth / 8, rest = s->m_nWidth % 8;
        for (int y = 0; y < s->m_nHeight; ++y)
        {
          counter.ReadTiffRow(bits.data());
          for (int b = 0; b < whole; ++b)
            set += std::popcount(static_cast<unsigned>(bits[b]));
          // Masks off the padding in the last byte. For rest = 3, 0xFF00 >> 3 is 0x1FE0, whose low
          // byte 0xE0 keeps the three leftmost pixels.
          if (rest)
            set += std::popcount(static_cast<unsigned>(bits[whole] & ((0xFF00u >> rest) & 0xFF)));
        }
        counter.FinishRead();
        const long long all = static_cast<long long>(s->m_nWidth) * s->m_nHeight;
        // Adding half the total rounds to the nearest percent: 2 of 3 pixels give (200 + 1) / 3 =
        // 67. The 64-bit sums hold the product for large films.
        m_nCoverage = all > 0 ? static_cast<int>((set * 100 + all / 2) / all) : 0;
      }
      // A null film with a return value of 1 marks the streamed case, so code that uses m_pFilm
      // after Transform has to allow for it.
      m_pFilm = nullptr;
    }
    else
      m_pFilm = unit;
  }
  if (m_bSmooth && m_pFilm)
    SmoothWorkingFilm();
  // The text can be made only now that the coverage is known, and the mark layout is computed
  // again after it, since the first computation ran inside ComputeFilmSize.
  RenderCoverageText();
  ComputeMarkLayout();
  return 1;
}

void CTransDlg::FreeWorkData()
{
  // m_pFilm does not own anything: it points to m_pOwnFilm or to the source itself, so it is
  // cleared and not deleted. The document and file sources are kept, which lets Transform call
  // this at its start.
  m_pFilm = nullptr;
  m_pOwnFilm.reset();
  m_pOwnColor.reset();
  m_pExpandZoom.reset();
  m_pReverse.reset();
  m_Row.clear();
  m_Base.clear();
  m_Column.clear();
  m_Combine.clear();
  m_ResizeX.clear();
  m_ResizeQ.clear();
  m_SourceReader.FinishRead();
  m_bStreaming = false;
}
