/*
 * Turns device numbers and print settings into page geometry, then renders the design one
 * destination row at a time. ComputeDesignPage is the base: DesignPageCount derives the page total
 * from its result for page 1, and RenderPrintRow maps each row through the window x0..x1, y0..y1
 * it yields. PrintRowBits comes before rendering, because the row size and the blank fill depend
 * on its bit count and colour table. No state is kept between calls; the grey test patch is the
 * one function that rewrites a layer, as an undo step. The footnote and test card helpers stand
 * apart from this path.
 */
#include "shell/DesignPrint.h"

#include "halftone/ErrorDiffusion.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "shell/ViewCompose.h"
#include "shell/ViewMapping.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds to the nearest integer for values from zero up: 2.5 gives 3. The cast truncates toward
// zero, so negative values do not round to nearest.
int Round(double v)
{
  return static_cast<int>(v + 0.5);
}

std::vector<int> DrawingOrder(const PRINTROWS& rows)
{
  return LayerDrawingOrder(rows.visible, rows.layers ? static_cast<int>(rows.layers->size()) : 0);
}

} // namespace

void MakeGrayTestPatch(CTiledImage* layer, CUndoManager& undo)
{
  constexpr int W = 5120, H = 500;
  std::vector<BYTE> rows(static_cast<size_t>(W) * H);
  // Column 5119 gives 255, so the cast to BYTE never wraps.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      rows[static_cast<size_t>(y) * W + x] = static_cast<BYTE>(x / 20);
  // The diffusion reads its parameter file first: when that fails, the
  // layer is left as it was.
  CErrorDiffusion diffusion;
  diffusion.SetParameterFile(AppState().m_szAppDir + "/" + CErrorDiffusion::PARAMETER_FILE);
  diffusion.Init(W, nullptr);
  diffusion.HalftoneGrayRows(rows.data(), W, H);
  // A layer that already has this layout keeps its tiles and its older undo records.
  if (layer->m_nBits != 24 || layer->m_nWidth != W || layer->m_nHeight != H || !layer->m_bTilesAllocated)
  {
    // Records of the old layout would write old rows into the new one.
    undo.ForgetImage(layer);
    layer->FreeTiles();
    layer->AllocateTiles(W, H, 24, 4, 0, 0);
    if (layer->m_pDibHeader)
      layer->FillDibHeader(layer->m_pDibHeader);
  }
  // The step saves the area after any reallocation and before the first WriteRow, so its records
  // match the layout they would be restored into.
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(0, 0, W, H);
  std::vector<BYTE> out(static_cast<size_t>(W) * 3);
  for (int y = 0; y < H; ++y)
  {
    for (int x = 0; x < W; ++x)
    {
      // Any nonzero value counts as white; the same byte in all three channels keeps the dots
      // neutral.
      const BYTE v = rows[static_cast<size_t>(y) * W + x] ? 255 : 0;
      out[3 * static_cast<size_t>(x)] = out[3 * static_cast<size_t>(x) + 1] = out[3 * static_cast<size_t>(x) + 2] = v;
    }
    layer->WriteRow(out.data(), y);
  }
  undo.EndStep();
  layer->m_bModified = TRUE;
}

void ResetDesignPrintSettings(PRINTSETTINGS& s)
{
  // The print mode, the footnote and the label count are not reset, so they keep what the caller
  // has set.
  s.m_nZoomMode = PRINTZOOM_FIT;
  s.m_dZoomScale = -1.0;
  s.m_nRangeButton = 1056;
  s.m_nFromPage = 1;
  s.m_nToPage = 1;
  s.m_nMaxPage = 1;
  s.m_dLeft = s.m_dRight = s.m_dTop = s.m_dBottom = 0.1;
  s.m_nPageWidth = s.m_nPageHeight = s.m_nPageDpiX = s.m_nPageDpiY = -1;
  s.m_bPrintRepeat = FALSE;
  s.m_dOverlap = 0.0;
  s.m_nOutput = 0;
}

std::string BuildFootnote(const std::string& company, int printMode, const std::string& title,
                          const std::string& timeText)
{
  if (printMode == PRINT_COLOR_CARD)
    return company + " --- PRINTER: %r%  TIME: " + timeText;
  return company + " --- FILE: " + title + "   PAGE: %p%   TIME: " + timeText;
}

std::string ExpandFootnote(const std::string& footnote, int page, int maxPage, const std::string& printer)
{
  std::string text = footnote;
  // The tokens are replaced independently, so a colour card footnote without a page token only
  // gets its printer name. Page 2 of 5 reads "2 / 5".
  if (size_t p = text.find("%p%"); p != std::string::npos)
    text.replace(p, 3, std::to_string(page) + " / " + std::to_string(maxPage));
  if (size_t r = text.find("%r%"); r != std::string::npos)
    text.replace(r, 3, printer);
  return text;
}

// Works in stages: margins, scale for the zoom mode, position of the page in the grid, window in
// image pixels, then the cut at the design's edge. W and H change meaning on the way, from the
// printable area to the size really printed, so the order of the stages matters. Each early return
// leaves bValid false.
DESIGNPAGE ComputeDesignPage(const PRINTDEVICE& dev, const PRINTSETTINGS& s, const CTiledImage* active, int page,
                             int nLabels)
{
  DESIGNPAGE pg;
  pg.L = static_cast<int>(dev.dpx * s.m_dLeft);
  pg.R = static_cast<int>(dev.dpx * s.m_dRight);
  pg.T = static_cast<int>(dev.dpy * s.m_dTop);
  pg.B = static_cast<int>(dev.dpy * s.m_dBottom);
  pg.Ox = static_cast<int>(dev.dpx * s.m_dOverlap);
  pg.Oy = static_cast<int>(dev.dpy * s.m_dOverlap);
  // The footnote takes 0.15 inch from the height, but only when there is text: 90 pixels at 600
  // dots per inch.
  pg.F = s.m_strFootnote.empty() ? 0 : static_cast<int>(dev.dpy * 0.15);
  pg.W = dev.X - pg.L - pg.R;
  pg.H = dev.Y - pg.F - pg.B - pg.T;
  if (!active || pg.W <= 0 || pg.H <= 0 || dev.dpx <= 0 || dev.dpy <= 0)
    return pg;
  const SIZE ext = DisplayedExtent(active);
  if (ext.cx <= 0 || ext.cy <= 0)
    return pg;
  // A layer without a resolution counts as 300 dots per inch; RenderPrintRow uses the same
  // fallback, and the two must agree.
  const double dpi = active->m_nDpi > 0 ? active->m_nDpi : 300;
  // Zero-based page number; a page below 1 is treated as the first.
  const int p = std::max(page - 1, 0);

  switch (s.m_nZoomMode)
  {
  case PRINTZOOM_FIT:
  {
    // Starts from actual size: a 300 dpi design on a 600 dpi device takes 2 device pixels per
    // image pixel. The fit factor is applied once the labels have taken their space.
    pg.sx = dev.dpx / dpi;
    pg.sy = dev.dpy / dpi;
    if (nLabels > 0)
    {
      LABELSTRIP& lb = pg.labels;
      lb.n = nLabels;
      // At least one pixel, because the cell sizes are divisors below.
      lb.lw = std::max(static_cast<int>(dev.dpx * 1.4), 1);
      lb.lh = std::max(static_cast<int>(dev.dpy * 0.4), 1);
      // When the page is taller in proportion than the design, the spare room is below and the
      // labels go in lines under it; otherwise they go in columns at the right. A square design on
      // a 2000 x 3000 area gets them below.
      if (pg.H / (ext.cy * pg.sy) > pg.W / (ext.cx * pg.sx))
      {
        const int c = pg.W / lb.lw;
        // Division rounded up: 10 labels at 4 per line need (10 + 3) / 4 = 3 lines.
        const int rows = c > 0 ? (lb.n + c - 1) / c : 0;
        // The labels are left out, with bShown still false, when they would leave the design no
        // height.
        if (c > 0 && pg.H > rows * lb.lh)
        {
          pg.H -= rows * lb.lh;
          lb.columns = c;
          lb.x = pg.L;
          lb.y = dev.Y - lb.lh / 2 - rows * lb.lh - pg.F - pg.B;
          lb.bShown = true;
        }
      }
      else
      {
        // Here the cells are counted downwards: with 7 in a column, 10 labels need (10 + 6) / 7 =
        // 2 columns.
        const int m = (dev.Y - pg.B - pg.T) / lb.lh;
        const int k = m > 0 ? (lb.n + m - 1) / m : 0;
        if (m > 0 && pg.W > k * lb.lw)
        {
          pg.W -= k * lb.lw;
          lb.columns = k;
          lb.x = dev.X - k * lb.lw - pg.R;
          lb.y = pg.T;
          lb.bShown = true;
        }
      }
    }
    // The smaller ratio makes both directions fit, and applying it to both scales keeps the
    // proportions: ratios of 2.0 and 3.0 give 2.0.
    const double f = std::min(pg.W / (ext.cx * pg.sx), pg.H / (ext.cy * pg.sy));
    pg.sx *= f;
    pg.sy *= f;
    pg.iw = static_cast<int>(ext.cx * pg.sx);
    pg.ih = static_cast<int>(ext.cy * pg.sy);
    break;
  }
  case PRINTZOOM_PIXEL:
    // On a device with equal resolutions one image pixel takes one device pixel, and the layer's
    // own resolution plays no part.
    pg.sx = pg.sy = 1.0;
    pg.iw = ext.cx;
    pg.ih = ext.cy;
    if (dev.dpx > dev.dpy)
    {
      const double r = static_cast<double>(dev.dpx) / dev.dpy;
      pg.iw = static_cast<int>(ext.cx * r);
      pg.W = static_cast<int>(pg.W / r);
      pg.Ox = static_cast<int>(pg.Ox / r);
    }
    else if (dev.dpx < dev.dpy)
    {
      const double r = static_cast<double>(dev.dpx) / dev.dpy;
      pg.ih = static_cast<int>(ext.cy / r);
      pg.H = static_cast<int>(pg.H * r);
      pg.Oy = static_cast<int>(pg.Oy * r);
    }
    break;
  case PRINTZOOM_PROPORTION:
  {
    // A scale of zero or less, such as the default -1, means actual size. A scale of 0.5 for a 300
    // dpi design on a 600 dpi device gives sx = 1.
    const double f = (s.m_dZoomScale > 0 ? s.m_dZoomScale : 1.0) / dpi;
    pg.sx = dev.dpx * f;
    pg.sy = dev.dpy * f;
    pg.iw = static_cast<int>(ext.cx * pg.sx);
    pg.ih = static_cast<int>(ext.cy * pg.sy);
    break;
  }
  // Actual size, which also serves any unknown mode.
  default:
    pg.sx = dev.dpx / dpi;
    pg.sy = dev.dpy / dpi;
    pg.iw = static_cast<int>(ext.cx * pg.sx);
    pg.ih = static_cast<int>(ext.cy * pg.sy);
    break;
  }
  // The negated comparisons also reject NaN; both scales are divisors below.
  if (pg.W <= 0 || pg.H <= 0 || !(pg.sx > 0) || !(pg.sy > 0))
    return pg;
  // Each page advances by the printable size less the overlap; an overlap
  // that leaves no advance would divide by zero and repeat one strip.
  if (pg.Ox >= pg.W)
    pg.Ox = 0;
  if (pg.Oy >= pg.H)
    pg.Oy = 0;
  if (s.m_nZoomMode != PRINTZOOM_FIT)
  {
    // The first page covers W and each further one adds W - Ox, rounded up. With iw 2500, W 1000
    // and Ox 100 this is 3299 / 900 = 3 columns, starting at 0, 900 and 1800.
    pg.columns = pg.iw <= pg.W ? 1 : (pg.iw - 2 * pg.Ox + pg.W - 1) / (pg.W - pg.Ox);
    pg.columns = std::max(pg.columns, 1);
    // Pages run across first, then down: with 3 columns, page 5 (p = 4) is row 1, column 1.
    pg.row = p / pg.columns;
    pg.column = p % pg.columns;
  }
  // Back to image pixels. With sx 2, W 1000 and Ox 100, column 1 starts at (500 - 50) * 1 = 450
  // and ends at 950.
  const double Wi = pg.W / pg.sx, Hi = pg.H / pg.sy;
  const double Oxi = pg.Ox / pg.sx, Oyi = pg.Oy / pg.sy;
  pg.x0 = static_cast<int>((Wi - Oxi) * pg.column);
  pg.y0 = static_cast<int>((Hi - Oyi) * pg.row);
  pg.x1 = static_cast<int>(pg.x0 + Wi);
  pg.y1 = static_cast<int>(pg.y0 + Hi);
  // A repeating design fills the page past its edge. Otherwise the window and the printed size are
  // cut together, so the scale holds: with iw 2500, column 2 keeps 2500 - 900 * 2 = 700 device
  // pixels.
  if (!(s.m_bPrintRepeat && IsEndlessRepeat(active)))
  {
    if (pg.x1 > ext.cx)
    {
      pg.x1 = ext.cx;
      pg.W = pg.iw - (pg.W - pg.Ox) * pg.column;
    }
    if (pg.y1 > ext.cy)
    {
      pg.y1 = ext.cy;
      pg.H = pg.ih - (pg.H - pg.Oy) * pg.row;
    }
  }
  // A page beyond the last row has its window end cut back to or before its start, which makes it
  // invalid.
  pg.bValid = pg.W > 0 && pg.H > 0 && pg.x1 > pg.x0 && pg.y1 > pg.y0;
  return pg;
}

int NearestWhiteIndex(const RGBQUAD* palette, int count)
{
  int best = 0;
  long long bestDist = 3LL * 255 * 255;
  for (int i = 0; palette && i < count; ++i)
  {
    const long long b = 255 - palette[i].rgbBlue, g = 255 - palette[i].rgbGreen, r = 255 - palette[i].rgbRed;
    const long long d = b * b + g * g + r * r;
    if (d < bestDist)
    {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

// The colour table is written only when the single visible layer has a palette; otherwise colors
// stays as the caller left it. No visible layer also gives 24 bits.
int PrintRowBits(const PRINTROWS& rows, RGBQUAD colors[256])
{
  const std::vector<int> order = DrawingOrder(rows);
  if (order.size() != 1)
    return 24;
  // The one layer shown prints in its own format, whatever layer is active.
  const CTiledImage* layer = (*rows.layers)[order[0]];
  if (layer->m_nBits != 24 && layer->m_pPalette)
    std::memcpy(colors, layer->m_pPalette, sizeof(RGBQUAD) * (layer->m_nBits == 1 ? 2 : 256));
  return layer->m_nBits;
}

// The buffer must hold DibStride(page.W, bits) bytes, with bits and colors as PrintRowBits gave
// them. Layers are drawn over one another in drawing order, each mapping the page window into its
// own pixels.
BOOL RenderPrintRow(const PRINTROWS& rows, const DESIGNPAGE& page, int bits, const RGBQUAD* colors, int r, BYTE* row)
{
  const std::vector<int> order = DrawingOrder(rows);
  const int count = rows.layers ? static_cast<int>(rows.layers->size()) : 0;
  if (order.empty() || rows.nActive < 0 || rows.nActive >= count || page.W <= 0 || page.H <= 0)
    return FALSE;
  const CTiledImage* active = (*rows.layers)[rows.nActive];
  const int destW = page.W;
  const int stride = DibStride(destW, bits);
  // A row starts blank, so a row no layer reaches prints white and never
  // what the previous row left.
  if (bits == 24)
    std::memset(row, 0xFF, static_cast<size_t>(stride));
  else
  {
    const int white = NearestWhiteIndex(colors, bits == 1 ? 2 : 256);
    // At 1 bit a byte holds eight pixels, so index 1 becomes 0xFF; at 8 bits the index is the byte
    // itself.
    std::memset(row, bits == 1 ? (white ? 0xFF : 0x00) : white, static_cast<size_t>(stride));
  }
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = destW;
  hdr.biHeight = 1;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bits);
  // Image row in active-layer pixels: with y0 450, y1 950 and H 1000, row 3 gives 450 + Round(1.5)
  // = 452.
  const int y = page.y0 + Round(static_cast<double>(page.y1 - page.y0) * r / page.H);
  const int activeDpi = active->m_nDpi > 0 ? active->m_nDpi : 300;
  const bool single = order.size() == 1;
  int firstMode = 0, furtherMode = 0;
  LayerRenderModes(rows.nLayerMode, &firstMode, &furtherMode);
  for (size_t j = 0; j < order.size(); ++j)
  {
    CTiledImage* layer = (*rows.layers)[order[j]];
    int yl = y, xs = page.x0, xe = page.x1;
    if (layer->m_nDpi != activeDpi && layer->m_nDpi > 0)
    {
      // A layer of another resolution covers the same physical area. At 150 dpi against 300,
      // columns 450..950 become 225..475; scaling the last column and adding one keeps at least
      // one pixel in the range.
      const double q = static_cast<double>(layer->m_nDpi) / activeDpi;
      yl = static_cast<int>(q * y);
      xs = static_cast<int>(q * page.x0);
      xe = static_cast<int>(q * (page.x1 - 1)) + 1;
    }
    int ds = 0, de = destW;
    if (!IsEndlessRepeat(layer))
    {
      const SIZE ext = DisplayedExtent(layer);
      // A row outside this layer is no failure; the other layers may still cover it.
      if (yl < 0 || yl >= ext.cy)
        continue;
      // Taken before the ends are clipped, since destination positions are shares of the whole
      // window. With destW 1000, window 450..950 and a layer 700 wide, de becomes 250 * 1000 / 500
      // = 500.
      const double span = xe - xs;
      if (xe > ext.cx)
      {
        de = Round((ext.cx - xs) * destW / span);
        xe = ext.cx;
      }
      if (xs < 0)
      {
        ds = Round(-xs * destW / span);
        xs = 0;
      }
    }
    if (de - ds <= 0 || xe <= xs)
      continue;
    // A layer shown alone is drawn with mode 0, whatever the layer mode says.
    const int mode = single ? 0 : j == 0 ? firstMode : furtherMode;
    const int repeatType = layer->m_bRepeat == 1 ? layer->m_nRepeatType : 0;
    if (layer->RenderToDib(&hdr, row, ds, 0, de - ds, 1, xs, yl, xe - xs, 1, repeatType, mode) != 0)
      return FALSE;
  }
  return TRUE;
}

// The gap is part of each cell, and the last gap is left off the grid size so that the visible
// patches are centred. A cell width of 150 gives a gap of 10 and a grid width of 22 * 150 - 10 =
// 3290.
TESTCARD ComputeTestCard(const PRINTDEVICE& dev)
{
  TESTCARD c;
  c.cw = (dev.X - static_cast<int>(dev.dpx * 1.1811023622047245)) / 22;
  c.ch = (dev.Y - static_cast<int>(dev.dpy * 1.1811023622047245)) / 34;
  c.gx = std::max(c.cw / 15, 1);
  c.gy = std::max(c.ch / 15, 1);
  c.G = 22 * c.cw - c.gx;
  c.x0 = (dev.X - c.G) / 2;
  c.y0 = (dev.Y - (34 * c.ch - c.gy)) / 2;
  return c;
}

std::vector<RGBQUAD> TestCardColors()
{
  static const BYTE levels[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  std::vector<RGBQUAD> out;
  // 729 mixtures of nine levels, 2 black patches, 8 full-strength colours, 8 white and a last
  // black one make 748 = 22 x 34.
  out.reserve(748);
  const RGBQUAD black = {0, 0, 0, 0};
  for (int r = 0; r < 9; ++r)
    for (int g = 0; g < 9; ++g)
      for (int b = 0; b < 9; ++b)
      {
        // Two fixed black patches mark the card's corners for the scan.
        if (out.size() == 21 || out.size() == 726)
          out.push_back(black);
        out.push_back(RGBQUAD{levels[b], levels[g], levels[r], 0});
      }
  // Bits 0, 1 and 2 of i switch blue, green and red: i = 3 gives cyan.
  for (int i = 0; i < 8; ++i)
    out.push_back(RGBQUAD{static_cast<BYTE>(i & 1 ? 255 : 0), static_cast<BYTE>(i & 2 ? 255 : 0),
                          static_cast<BYTE>(i & 4 ? 255 : 0), 0});
  // The white patches fill up the last row so that the final black one lands at index 747, the
  // bottom right corner.
  for (int i = 0; i < 8; ++i)
    out.push_back(RGBQUAD{255, 255, 255, 0});
  out.push_back(black);
  return out;
}

int DesignPageCount(const PRINTDEVICE& dev, const PRINTSETTINGS& s, const CTiledImage* active, int nLabels)
{
  const DESIGNPAGE first = ComputeDesignPage(dev, s, active, 1, nLabels);
  if (!first.bValid)
    return 0;
  if (s.m_nZoomMode == PRINTZOOM_FIT)
    return 1;
  // The first page's printable height, before a short last row cut it.
  DESIGNPAGE full = first;
  full.H = dev.Y - first.F - first.B - first.T;
  if (s.m_nZoomMode == PRINTZOOM_PIXEL && dev.dpx < dev.dpy)
    full.H = static_cast<int>(full.H * (static_cast<double>(dev.dpx) / dev.dpy));
  const int oy = first.Oy < full.H ? first.Oy : 0;
  // The same rounded-up division as for the columns: a height of 1200 on pages of 1000 with
  // overlap 100 gives 1999 / 900 = 2 rows.
  const int rows = first.ih <= full.H ? 1 : std::max((first.ih - 2 * oy + full.H - 1) / (full.H - oy), 1);
  return first.columns * rows;
}
