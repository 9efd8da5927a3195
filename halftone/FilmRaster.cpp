/*
 * Turns an 8-bit design into screened film rows. Prepare must run first: it fixes the geometry,
 * fills the screen's level table, makes a masked working image when needed and restarts the row
 * counter. NextImageRow then has ProduceByteRow lay out one row of palette indices in m_Bytes and
 * lets the screen turn it into film rows. The screen's return value decides when the next index
 * row is due, so rows come strictly from top to bottom.
 */
#include "halftone/FilmRaster.h"

#include "halftone/FilmRounding.h"
#include "halftone/FilmStrings.h"
#include "imaging/ColorIndexOps.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The remainder of a negative value is negative in C++, so m is added back: -30 mod 100 gives 70.
// A modulus of 0 or less gives 0.
int Mod(long long v, long long m)
{
  const long long r = m > 0 ? v % m : 0;
  return static_cast<int>(r < 0 ? r + m : r);
}

} // namespace

void CRasterDlg::LoadSettings()
{
  CTransDlg::LoadSettings();
  m_strSourceFile = GetProfileString("Screen", "SourceFile", "");
  m_nBlackness = std::clamp(static_cast<int>(GetProfileInt("Screen", "Blackness", 50)), 0, 100);
  m_nOpenSourceFileType = static_cast<int>(GetProfileInt("Screen", "OpenSourceFileType", 3));
  // These are reset after the base class has loaded its own settings, so that nothing stored for
  // "Trans" carries over. "ScreenWhole" is not read back.
  m_bSmooth = FALSE;
  m_bCoverage = FALSE;
  m_nZoom = 1;
  m_bRepeatOk = FALSE;
}

void CRasterDlg::SaveSettings() const
{
  CTransDlg::SaveSettings();
  WriteProfileString("Screen", "SourceFile", m_strSourceFile.c_str());
  WriteProfileInt("Screen", "Blackness", m_nBlackness);
  WriteProfileInt("Screen", "OpenSourceFileType", m_nOpenSourceFileType);
  WriteProfileInt("Trans", "ScreenWhole", m_bRepeatOk ? 1 : 0);
}

bool CRasterDlg::IsColorSet() const
{
  const CTiledImage* s = GetSource();
  return s && s->m_nBits == 8 && s->m_nSepType == 1;
}

// A refusal here is thrown as a string id, while a missing source just returns false. The
// colour-check flag is set before the base checks run.
bool CRasterDlg::Validate(const std::function<bool()>& askOverwrite)
{
  CTiledImage* s = GetSource();
  if (!s)
    return false;
  if (m_nOperateMode == FILM_REPEAT_MASK)
  {
    if ((s->m_nRepeatType != 1 && s->m_nRepeatType != 2) || s->m_nDropNum != s->m_nDropDen)
      throw IDS_FILM_UNSUPPORTED_REPEAT;
    if (s->m_nBits != 8)
      throw IDS_FILM_MASK_DEPTH;
  }
  m_bCheckColors = IsColorSet();
  return CTransDlg::Validate(askOverwrite);
}

// Three cases: a colour set takes one level for all listed indices, an image without a palette
// uses its indices as levels, and any other image uses the palette's grey values. The spares are
// left untouched for a colour set, so the caller must have set them already.
void CRasterDlg::BuildLevelTable(const CTiledImage* image, const std::vector<BYTE>& filmList, int blackness,
                                 BYTE table[256], int* blackSpare, int* whiteSpare)
{
  if (image && image->m_nBits == 8 && image->m_nSepType == 1)
  {
    std::fill_n(table, 256, BYTE{255});
    // Blackness 80 gives (25500 - 20400) * 0.01 + 0.5 = 51.5, cut to level 51; 100 gives 0 and 0
    // gives 255.
    const int level = static_cast<int>((25500 - std::clamp(blackness, 0, 100) * 255) * 0.01 + 0.5);
    for (BYTE v : filmList)
      table[v] = static_cast<BYTE>(level);
    return;
  }
  if (!image || !image->m_pPalette)
  {
    for (int i = 0; i < 256; ++i)
      table[i] = static_cast<BYTE>(i);
    *blackSpare = 0;
    *whiteSpare = 255;
    return;
  }
  const RGBQUAD* p = image->m_pPalette;
  bool grey = true;
  // A single entry that is not grey makes the whole table fall back to index = level.
  for (int i = 0; i < 256 && grey; ++i)
    grey = p[i].rgbRed == p[i].rgbGreen && p[i].rgbGreen == p[i].rgbBlue;
  for (int i = 0; i < 256; ++i)
    table[i] = grey ? static_cast<BYTE>(0.11 * p[i].rgbBlue + 0.59 * p[i].rgbGreen + 0.30 * p[i].rgbRed + 0.5)
                    : static_cast<BYTE>(i);
  *blackSpare = *whiteSpare = -1;
  // With several candidates the highest index wins; -1 remains when no index has that level.
  for (int i = 0; i < 256; ++i)
  {
    if (table[i] == 0)
      *blackSpare = i;
    if (table[i] == 255)
      *whiteSpare = i;
  }
}

void CRasterDlg::ApplyScreenCorrection(BYTE table[256], const SCREENCORRECTPOINT* pt, int count)
{
  // The outputs must span 0 to 100, so that every ink percentage below falls into some segment.
  if (count < 2 || pt[0].nOutput != 0 || pt[count - 1].nOutput != 100)
    return;
  for (int i = 1; i < count; ++i)
    if (pt[i].nOutput < pt[i - 1].nOutput)
      return;
  for (int v = 0; v < 256; ++v)
  {
    // Levels run against ink: 255 is 0 percent and 0 is 100 percent.
    const double t = std::min(100.0, (255 - table[v]) * 100.0 / 255.0);
    for (int i = 0; i + 1 < count; ++i)
    {
      const SCREENCORRECTPOINT& a = pt[i];
      const SCREENCORRECTPOINT& b = pt[i + 1];
      if (!(a.nOutput <= t && t <= b.nOutput))
        continue;
      // An identity segment leaves the level exactly as it was.
      if (a.nInput == a.nOutput && b.nInput == b.nOutput)
        break;
      // The correction is read backwards, from wanted output to needed input. Between (input 40,
      // output 50) and (100, 100), level 102 is 60 percent, which gives u = 52 and the new level
      // 255 - 133 = 122. Equal outputs would divide by zero, so the middle of the two inputs is
      // taken.
      double u = a.nOutput == b.nOutput ? (a.nInput + b.nInput) / 2.0
                                        : a.nInput + (b.nInput - a.nInput) * (t - a.nOutput) / (b.nOutput - a.nOutput);
      u = std::min(u, 100.0);
      table[v] = static_cast<BYTE>(255 - RoundHalfUp(u * 2.55));
      break;
    }
  }
}

// A 2400 dpi screen and a 300 dpi source give 8. Resolutions below 1 count as 1, and a missing
// source counts as 300 dpi.
double CRasterDlg::FilmPerSourcePixel() const
{
  const CTiledImage* s = GetSource();
  const int in = s ? std::max(s->m_nDpi, 1) : 300;
  return m_pScreen ? static_cast<double>(std::max(m_pScreen->m_nDpiOut, 1)) / in : 1.0;
}

void CRasterDlg::ComputeRasterSize()
{
  m_bSmooth = FALSE;
  m_nZoom = 1;
  // This must come before the scaling, because netW and netH are multiplied in place and need
  // fresh source-resolution values on each run.
  ComputeFilmSize();
  const CTiledImage* s = GetSource();
  FILMGEOMETRY& g = m_Geo;
  const int in = s ? std::max(s->m_nDpi, 1) : 300;
  const int out = m_pScreen ? std::max(m_pScreen->m_nDpiOut, 1) : in;
  const double k = static_cast<double>(out) / in;
  g.dpi = out;
  // outW and outH stay in source pixels, as ProduceByteRow needs them; the zoomed, net and resized
  // sizes are in film pixels.
  g.zoomedW = RoundHalfUp(g.outW * k);
  g.zoomedH = RoundHalfUp(g.outH * k);
  g.netW = RoundHalfUp(g.netW * k);
  g.netH = RoundHalfUp(g.netH * k);
  g.resizedW = m_bResizeX ? RoundHalfUp(g.zoomedW * m_dRatioX) : g.zoomedW;
  g.resizedH = m_bResizeY ? RoundHalfUp(g.zoomedH * m_dRatioY) : g.zoomedH;
  g.pictureMmX = Round2(g.zoomedW * 25.4 / out);
  g.pictureMmY = Round2(g.zoomedH * 25.4 / out);
  ComputeMarkLayout();
}

// Returns 0 without a source or a screen and 1 once rows can be fetched.
int CRasterDlg::Prepare()
{
  FreeWorkData();
  CTiledImage* s = GetSource();
  if (!s || !m_pScreen)
    return 0;
  RenderTexts();
  ComputeRasterSize();
  LoadSourcePixels();
  const FILMGEOMETRY& g = m_Geo;
  const bool masked = m_nOperateMode == FILM_REPEAT_MASK;
  const bool colorSet = IsColorSet();
  std::vector<BYTE> list;
  // The list holds the palette indices of the chosen colours, each colour being a run of count
  // indices from first.
  if (colorSet)
  {
    FindSpareColors(&m_nBlackSpare, &m_nWhiteSpare);
    for (int i = 0; i < ColorCount(); ++i)
      if (m_anColorState[i] != 0)
        for (int v = 0; v < s->m_aSepRange[i].count; ++v)
          list.push_back(static_cast<BYTE>(s->m_aSepRange[i].first + v));
  }
  // The table belongs to the screen, so every change below acts on the screening directly.
  BYTE* table = m_pScreen->m_abLevel;
  BuildLevelTable(s, list, m_nBlackness, table, &m_nBlackSpare, &m_nWhiteSpare);
  m_pColor = s;
  // Masking changes pixels, so it works on a unit image held by m_pOwnColor; without masking the
  // source is read as it is.
  if (masked)
  {
    m_pOwnColor = ColorUnit(s);
    m_pColor = m_pOwnColor.get();
    if (!colorSet && (m_nBlackSpare < 0 || m_nWhiteSpare < 0))
    {
      // No index holds the level a fill needs: the first of two indices of
      // equal level is freed for it, its pixels taking the other one.
      for (int j = 0; j < 256 && (m_nBlackSpare < 0 || m_nWhiteSpare < 0); ++j)
        for (int k = j + 1; k < 256; ++k)
          if (table[j] == table[k] && j != m_nBlackSpare && j != m_nWhiteSpare)
          {
            const BYTE from = static_cast<BYTE>(j), to = static_cast<BYTE>(k);
            // If indices 3 and 7 share a level, the pixels of 3 become 7 and look the same on
            // film, and 3 is free for a fill. The black spare is served before the white one.
            ReplaceColors(m_pColor, &from, &to, 1);
            (m_nBlackSpare < 0 ? m_nBlackSpare : m_nWhiteSpare) = j;
            break;
          }
    }
    ApplyMasking(m_pColor, std::max(m_nWhiteSpare, 0), std::max(m_nBlackSpare, 0));
    // The fills need their exact levels whatever the table held: a colour set's unlisted indices
    // are all 255, which would leave a black fill without ink.
    if (m_nBlackSpare >= 0)
      table[m_nBlackSpare] = 0;
    if (m_nWhiteSpare >= 0)
      table[m_nWhiteSpare] = 255;
  }
  SCREENCORRECTPOINT points[15];
  ReadScreenCorrection(points, 15);
  // Correcting after the spares are set puts the mask fills through the same curve as the picture.
  ApplyScreenCorrection(table, points, 15);
  if (colorSet && !list.empty() && s->m_pPalette)
  {
    const RGBQUAD& c = s->m_pPalette[list.front()];
    m_crFilm = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  else
    m_crFilm = s->m_crColor;
  // The screen maps index rows of the out size in source pixels to the resized size in film
  // pixels.
  m_pScreen->SetupFilmMapping(g.outW, g.outH, g.resizedW, g.resizedH, m_bRepeatOk ? 1 : 0);
  m_Bytes.assign(static_cast<size_t>(std::max(g.outW, 1)) + 8, 0);
  // The upper half holds the column a rotate scarf reads.
  m_UnitRow.assign(2 * (static_cast<size_t>(std::max({g.baseW, g.baseH, 1})) + 8), 0);
  m_nByteRow = 0;
  m_bNeedSource = true;
  // Rows come from the working colour image through the screen.
  m_pFilm = nullptr;
  m_bStreamSource = false;
  return 1;
}

BYTE CRasterDlg::PixelAt(int x, int y)
{
  DWORD v = 255;
  m_pColor->GetPixelRaw(&v, x, y);
  return static_cast<BYTE>(v);
}

void CRasterDlg::ProduceByteRow(BYTE* row)
{
  // The producers of "Trans" on palette indices: rotation and mirroring
  // move bytes, and the masked copies fill only where the row still holds
  // the deciding direction's spare.
  const FILMGEOMETRY& g = m_Geo;
  const CTiledImage* s = GetSource();
  // The counter moves on with each call, so a row cannot be asked for twice.
  const int r = m_nByteRow++;
  const int w = g.baseW, h = g.baseH;
  const int type = s ? s->m_nRepeatType : 0;
  BYTE* unit = m_UnitRow.data();
  auto readRow = [&](int y) { m_pColor->ReadRowSpan(unit, y, 0, w); };
  if (m_nOperateMode == FILM_SINGLE || type == 0 || (g.outW == w && g.outH == h))
  {
    // Rows past the end repeat the last one.
    readRow(std::min(r, h - 1));
    std::memcpy(row, unit, static_cast<size_t>(std::min(w, g.outW)));
    return;
  }
  if (m_nOperateMode == FILM_REPEAT_MASK)
  {
    const int lr = m_nMaskModeLR, td = m_nMaskModeTD;
    // This start index and the spare below come out equal for every pair of modes, so the whole
    // row is open to filling at first.
    const int start = (td == MASK_BLACK || (lr == MASK_BLACK && td == MASK_PICTURE)) ? m_nBlackSpare : m_nWhiteSpare;
    const int deciding = td != MASK_PICTURE ? td : lr;
    const int spare = deciding == MASK_BLACK ? m_nBlackSpare : m_nWhiteSpare;
    std::memset(row, std::max(start, 0), static_cast<size_t>(g.outW));
    // A masked direction shows exactly its whole number of copies; a "Picture" direction starts
    // one copy early and runs on to the edge.
    const int iFirst = lr != MASK_PICTURE ? 0 : -1;
    const int iEnd = lr != MASK_PICTURE ? TruncTimes(m_dTimesX) : g.outW / std::max(g.pitchW, 1) + 1;
    const int jFirst = td != MASK_PICTURE ? 0 : -1;
    const int jEnd = td != MASK_PICTURE ? TruncTimes(m_dTimesY) : g.outH / std::max(g.pitchH, 1) + 1;
    for (int j = jFirst; j < jEnd; ++j)
    {
      // Every copy of one copy row shows the same unit row.
      const int u = r - j * g.pitchH;
      if (u < 0 || u >= h)
        continue;
      readRow(u);
      for (int i = iFirst; i < iEnd; ++i)
      {
        // The first copy to put a picture index in a column keeps it. With pitch 90 and width 100,
        // copy 1 shows in columns 90 to 99 only where copy 0 left the spare.
        const int x0 = i * g.pitchW;
        for (int x = std::max(x0, 0); x < std::min(x0 + w, g.outW); ++x)
          if (row[x] == spare)
            row[x] = unit[x - x0];
      }
    }
    return;
  }
  if (type == 1 || (type == 2 && s->m_nDropNum == s->m_nDropDen))
  {
    readRow(r % h);
    // Whole runs of the unit row, the first starting at the shifted column.
    int from = Mod(-static_cast<long long>(type == 1 ? HalfDropShift(r / h) : 0), w);
    // With width 100 and shift 30 the first run takes columns 70 to 99, and later runs start at 0.
    for (int x = 0; x < g.outW; from = 0)
    {
      const int take = std::min(w - from, g.outW - x);
      std::memcpy(row + x, unit + from, static_cast<size_t>(take));
      x += take;
    }
  }
  else if (type == 2)
  {
    for (int k = 0; k * w < g.outW; ++k)
    {
      // Each column of copies has its own vertical shift: at height 100, row 20 with shift 50
      // reads unit row 70.
      readRow(Mod(r - static_cast<long long>(BrickShift(k)), h));
      std::memcpy(row + k * w, unit, static_cast<size_t>(std::min(w, g.outW - k * w)));
    }
  }
  else if (type == 3)
  {
    // The edge row appears twice: at height 100, rows 99 and 100 both read row 99, and row 199
    // reads row 0.
    readRow(r < h ? r : 2 * h - 1 - r);
    for (int x = 0; x < g.outW; ++x)
      row[x] = unit[x < w ? x : 2 * w - 1 - x];
  }
  else if (type == 4)
  {
    // A square picture: the upper half follows row r by column r reversed,
    // the lower half starts with column k and ends with row k reversed.
    const int k = r < h ? r : 2 * h - 1 - r;
    readRow(k);
    BYTE* column = m_UnitRow.data() + m_UnitRow.size() / 2;
    // Row k and column k are both needed at once, hence the separate half of the buffer.
    m_pColor->ReadColumnSpan(column, k, 0, h);
    for (int x = 0; x < g.outW; ++x)
    {
      if (r < h)
        row[x] = x < w ? unit[x] : column[h - 1 - (x - w)];
      else
        row[x] = x < h ? column[x] : unit[w - 1 - (x - h)];
    }
  }
}

void CRasterDlg::NextImageRow(BYTE* row)
{
  if (m_bNeedSource)
    ProduceByteRow(m_Bytes.data());
  // One index row can serve several film rows; m_Bytes keeps it until the screen returns a nonzero
  // value.
  const int next = m_pScreen->HasRotatedTile() ? m_pScreen->ScreenFilmRowRotated(m_Bytes.data(), row)
                                                : m_pScreen->ScreenFilmRow(m_Bytes.data(), row);
  m_bNeedSource = next != 0;
}
