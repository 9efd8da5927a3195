/*
 * Turns printer numbers, print settings and image layers into what a design print needs: page
 * geometry, rendered rows, footnote text and colour labels. ComputeDesignPage is the centre: its
 * DESIGNPAGE says which part of the active layer a page shows, RenderPrintRow fills one row of
 * that page, and DesignPageCount and the dialog check read the same layout, so preview numbers and
 * print follow one calculation. The dialog values travel from the settings record into a dialog
 * structure, are corrected against the printer page, and are stored back. PrintRowBits should run
 * before RenderPrintRow, which needs its bit count and colours.
 */
#include "design/DesignPrint.h"

#include "halftone/ErrorDiffusion.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/CLocaleText.h"
#include "design/ViewCompose.h"
#include "design/ViewMapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The cast drops the fraction toward zero, so adding 0.5 rounds to nearest for values from zero
// up: 2.5 gives 3.
int Round(double v)
{
  return static_cast<int>(v + 0.5);
}

// A design size in device pixels; a scale that would overflow an int is
// held where no page reaches.
int ToDots(double v)
{
  return static_cast<int>(std::min(v, 1e9));
}

// PrintRowBits and RenderPrintRow both take their order from here, so the row format and the
// drawing agree on which layers are shown. A missing layer list counts as no layers.
std::vector<int> DrawingOrder(const PRINTROWS& rows)
{
  return LayerDrawingOrder(rows.visible, rows.layers ? static_cast<int>(rows.layers->size()) : 0);
}

} // namespace

BOOL MakeGrayTestPatch(CTiledImage* layer, CUndoManager& undo)
{
  constexpr int W = 5120, H = 500;
  std::vector<BYTE> rows(static_cast<size_t>(W) * H);
  // 5120 columns divided by 20 give the grey values 0 to 255: columns 0 to 19 are 0, columns 5100
  // to 5119 are 255.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      rows[static_cast<size_t>(y) * W + x] = static_cast<BYTE>(x / 20);
  // The diffusion reads its parameter file first: when that fails, the
  // layer is left as it was.
  CErrorDiffusion diffusion;
  diffusion.SetParameterFile(AppState().m_szAppDir + "/" + CErrorDiffusion::PARAMETER_FILE);
  diffusion.Init(W, nullptr);
  // The diffusion works in place: the ramp in rows is replaced by dots, which the loop below reads
  // as zero or not zero.
  diffusion.HalftoneGrayRows(rows.data(), W, H);
  // The step keeps the layer as it was, laid out as it was when the patch
  // brings another size or depth, so that Undo gives it back; what the
  // history cannot keep is not changed.
  const bool relayout =
    layer->m_nBits != 24 || layer->m_nWidth != W || layer->m_nHeight != H || !layer->m_bTilesAllocated;
  undo.BeginStep(FALSE);
  // A layer without tiles has nothing to keep, so saving is skipped. When the layout stays the
  // same, saving the rectangle that will be overwritten is enough. Either way the save comes
  // before the first change to the layer.
  if (layer->m_bTilesAllocated && (relayout ? undo.SaveLayout(W, H, 24) : undo.SaveRectLTRB(0, 0, W, H)) != 0)
  {
    // The step opened above is closed on the failing path too, so later edits do not land in it.
    undo.EndStep();
    return FALSE;
  }
  if (relayout)
  {
    // The old tiles go only after SaveLayout has succeeded. An existing DIB header is filled again
    // afterwards, because it described the former size and depth.
    layer->FreeTiles();
    layer->AllocateTiles(W, H, 24, 4, 0, 0);
    if (layer->m_pDibHeader)
      layer->FillDibHeader(layer->m_pDibHeader);
  }
  std::vector<BYTE> out(static_cast<size_t>(W) * 3);
  for (int y = 0; y < H; ++y)
  {
    for (int x = 0; x < W; ++x)
    {
      // Any nonzero dot becomes 255 in all three channels, so the patch holds pure black and white
      // and channel order does not matter.
      const BYTE v = rows[static_cast<size_t>(y) * W + x] ? 255 : 0;
      out[3 * static_cast<size_t>(x)] = out[3 * static_cast<size_t>(x) + 1] = out[3 * static_cast<size_t>(x) + 2] = v;
    }
    layer->WriteRow(out.data(), y);
  }
  undo.EndStep();
  layer->m_bModified = TRUE;
  return TRUE;
}

// Print mode, footnote and label count are left as they are; the caller sets those.
void ResetDesignPrintSettings(PRINTSETTINGS& s)
{
  s.m_nZoomMode = PRINTZOOM_FIT;
  // A scale that is not positive means none chosen: ComputeDesignPage then prints at 1.0, and the
  // dialog keeps the proportion it already has.
  s.m_dZoomScale = -1.0;
  s.m_nRangeButton = 1056;
  s.m_nFromPage = 1;
  s.m_nToPage = 1;
  s.m_nMaxPage = 1;
  s.m_dLeft = s.m_dRight = s.m_dTop = s.m_dBottom = 0.1;
  // No real printer page matches -1, so the first KeepCheckedPage treats the page as new and
  // margins that do not fit are cleared at once.
  s.m_nPageWidth = s.m_nPageHeight = s.m_nPageDpiX = s.m_nPageDpiY = -1;
  s.m_bPrintRepeat = FALSE;
  s.m_dOverlap = 0.0;
  s.m_nOutput = 0;
}

// The placeholders stay in the text until ExpandFootnote fills them for each page.
// CompanyNameOfFootnote finds the name again by the "---", so the two must keep the same
// separator.
std::string BuildFootnote(const std::string& company, int printMode, const std::string& title,
                          const std::string& timeText)
{
  if (printMode == PRINT_COLOR_CARD)
    return company + " --- PRINTER: %r%  TIME: " + timeText;
  return company + " --- FILE: " + title + "   PAGE: %p%   TIME: " + timeText;
}

// The printer name goes in last, so a "%p%" inside it is not taken for the page mark. Page 2 of 5
// becomes "2 / 5".
std::string ExpandFootnote(const std::string& footnote, int page, int maxPage, const std::string& printer)
{
  std::string text = footnote;
  if (size_t p = text.find("%p%"); p != std::string::npos)
    text.replace(p, 3, std::to_string(page) + " / " + std::to_string(maxPage));
  if (size_t r = text.find("%r%"); r != std::string::npos)
    text.replace(r, 3, printer);
  return text;
}

// Works in stages: printable area, scale by zoom mode, page grid, then the piece of the design on
// this page. Every early return leaves bValid false, so callers must test it before using the
// rest.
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
  // The footnote takes 0.15 inch only when there is text: 45 pixels at 300 dpi. With a width of
  // 2400 and margins of 0.1 inch, W is 2400 - 30 - 30 = 2340.
  pg.F = s.m_strFootnote.empty() ? 0 : static_cast<int>(dev.dpy * 0.15);
  pg.W = dev.X - pg.L - pg.R;
  pg.H = dev.Y - pg.F - pg.B - pg.T;
  if (!active || pg.W <= 0 || pg.H <= 0 || dev.dpx <= 0 || dev.dpy <= 0)
    return pg;
  const SIZE ext = DisplayedExtent(active);
  if (ext.cx <= 0 || ext.cy <= 0)
    return pg;
  // A layer without a resolution is taken as 300 dpi, the same fallback RenderPrintRow and the
  // dialog use.
  const double dpi = active->m_nDpi > 0 ? active->m_nDpi : 300;
  // Pages count from 1, the grid from 0; a page number below 1 gives the first page.
  const int p = std::max(page - 1, 0);

  switch (s.m_nZoomMode)
  {
  case PRINTZOOM_FIT:
  {
    pg.sx = dev.dpx / dpi;
    pg.sy = dev.dpy / dpi;
    if (nLabels > 0)
    {
      LABELSTRIP& lb = pg.labels;
      lb.n = nLabels;
      // Cells are 1.4 by 0.4 inch and at least one pixel, since both sizes are divisors below.
      lb.lw = std::max(static_cast<int>(dev.dpx * 1.4), 1);
      lb.lh = std::max(static_cast<int>(dev.dpy * 0.4), 1);
      // The strip goes where the fitted design leaves more room: below it when the height has more
      // to spare than the width, otherwise at the right.
      if (pg.H / (ext.cy * pg.sy) > pg.W / (ext.cx * pg.sx))
      {
        const int c = pg.W / lb.lw;
        // Rounds up to whole lines: 10 labels at 4 per line take (10 + 3) / 4 = 3 lines.
        const int rows = c > 0 ? (lb.n + c - 1) / c : 0;
        // Labels that would use up the whole height are not placed; bShown stays false and the
        // design gets the full area.
        if (c > 0 && pg.H > rows * lb.lh)
        {
          pg.H -= rows * lb.lh;
          lb.columns = c;
          lb.x = pg.L;
          // The strip starts half a cell higher than the space reserved for it, because the colour
          // text hangs below each cell. With lh 120 that lifts it 60 pixels, while the text
          // reaches 52 below the last line. The first swatch starts 72 pixels down its cell, so it
          // still clears the design by 12.
          lb.y = dev.Y - lb.lh / 2 - rows * lb.lh - pg.F - pg.B;
          lb.bShown = true;
        }
      }
      else
      {
        // Beside the design the labels are stacked: m cells fit one above another and k columns
        // are needed.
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
    // The smaller of the two ratios keeps the whole design on the page. It is computed after the
    // labels have taken their share of W or H.
    const double f = std::min(pg.W / (ext.cx * pg.sx), pg.H / (ext.cy * pg.sy));
    pg.sx *= f;
    pg.sy *= f;
    pg.iw = ToDots(ext.cx * pg.sx);
    pg.ih = ToDots(ext.cy * pg.sy);
    break;
  }
  case PRINTZOOM_PIXEL:
    pg.sx = pg.sy = 1.0;
    pg.iw = ext.cx;
    pg.ih = ext.cy;
    if (dev.dpx > dev.dpy)
    {
      const double r = static_cast<double>(dev.dpx) / dev.dpy;
      pg.iw = ToDots(ext.cx * r);
      pg.W = static_cast<int>(pg.W / r);
      pg.Ox = static_cast<int>(pg.Ox / r);
    }
    else if (dev.dpx < dev.dpy)
    {
      const double r = static_cast<double>(dev.dpx) / dev.dpy;
      pg.ih = ToDots(ext.cy / r);
      pg.H = static_cast<int>(pg.H * r);
      pg.Oy = static_cast<int>(pg.Oy * r);
    }
    break;
  case PRINTZOOM_PROPORTION:
  {
    // The proportion is relative to actual size: a 300 dpi design at 0.5 on a 600 dpi printer
    // gives 600 * 0.5 / 300 = 1 device pixel per image pixel.
    const double f = (s.m_dZoomScale > 0 ? s.m_dZoomScale : 1.0) / dpi;
    pg.sx = dev.dpx * f;
    pg.sy = dev.dpy * f;
    pg.iw = ToDots(ext.cx * pg.sx);
    pg.ih = ToDots(ext.cy * pg.sy);
    break;
  }
  default:
    pg.sx = dev.dpx / dpi;
    pg.sy = dev.dpy / dpi;
    pg.iw = ToDots(ext.cx * pg.sx);
    pg.ih = ToDots(ext.cy * pg.sy);
    break;
  }
  // W, H and both scales are divisors below. The negated comparisons also catch a scale that is
  // not a number.
  if (pg.W <= 0 || pg.H <= 0 || !(pg.sx > 0) || !(pg.sy > 0))
    return pg;
  // Each page advances by the printable size less the overlap; an overlap
  // that leaves no advance would divide by zero and repeat one strip.
  if (pg.Ox >= pg.W)
    pg.Ox = 0;
  if (pg.Oy >= pg.H)
    pg.Oy = 0;
  // A fitted design keeps one column and row 0, so each page number gives the same page.
  if (s.m_nZoomMode != PRINTZOOM_FIT)
  {
    // Enough columns that W plus a further W - Ox for each later page covers the design. With W
    // 1000, Ox 100 and iw 2500 this is (2500 - 200 + 999) / 900 = 3; two pages would reach only
    // 1900. Page 5 is then row 1, column 1.
    pg.columns = pg.iw <= pg.W ? 1 : (pg.iw - 2 * pg.Ox + pg.W - 1) / (pg.W - pg.Ox);
    pg.columns = std::max(pg.columns, 1);
    pg.row = p / pg.columns;
    pg.column = p % pg.columns;
  }
  // From here the slice is in image pixels. With sx 2, W 1000 and Ox 100, column 1 starts at (500
  // - 50) * 1 = 450 and ends at 950, so it shows 50 image pixels of column 0 again.
  const double Wi = pg.W / pg.sx, Hi = pg.H / pg.sy;
  const double Oxi = pg.Ox / pg.sx, Oyi = pg.Oy / pg.sy;
  pg.x0 = static_cast<int>((Wi - Oxi) * pg.column);
  pg.y0 = static_cast<int>((Hi - Oyi) * pg.row);
  pg.x1 = static_cast<int>(pg.x0 + Wi);
  pg.y1 = static_cast<int>(pg.y0 + Hi);
  // An endlessly repeated design fills its last pages completely, so nothing is cut. Its pages
  // stay valid past the last one too, so the caller must keep the page number within
  // DesignPageCount.
  if (!(s.m_bPrintRepeat && IsEndlessRepeat(active)))
  {
    if (pg.x1 > ext.cx)
    {
      pg.x1 = ext.cx;
      // The last column prints only what is left: with iw 2500, W 1000 and Ox 100, column 2 keeps
      // 2500 - 1800 = 700 pixels. The right side still uses the full W, so it must not be changed
      // earlier.
      pg.W = pg.iw - (pg.W - pg.Ox) * pg.column;
    }
    if (pg.y1 > ext.cy)
    {
      pg.y1 = ext.cy;
      pg.H = pg.ih - (pg.H - pg.Oy) * pg.row;
    }
  }
  // A page beyond the last row starts at or past the design's end, so its range is empty and it is
  // not valid.
  pg.bValid = pg.W > 0 && pg.H > 0 && pg.x1 > pg.x0 && pg.y1 > pg.y0;
  return pg;
}

// Starts from the distance of black, so a missing palette or one with only black gives 0; on equal
// distances the lower index wins.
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

// colors is written only when the single layer shown has a palette; otherwise it stays as the
// caller passed it.
int PrintRowBits(const PRINTROWS& rows, RGBQUAD colors[256])
{
  const std::vector<int> order = DrawingOrder(rows);
  if (order.size() != 1)
    return 24;
  // The one layer shown prints in its own format, whatever layer is active.
  const CTiledImage* layer = (*rows.layers)[order[0]];
  // A 1-bit palette is read for two entries only; any other depth below 24 is read for 256.
  if (layer->m_nBits != 24 && layer->m_pPalette)
    std::memcpy(colors, layer->m_pPalette, sizeof(RGBQUAD) * (layer->m_nBits == 1 ? 2 : 256));
  return layer->m_nBits;
}

// Finds the active layer's image row for r, converts it to each layer's own resolution, clips it
// and lets the layer draw into the one-row bitmap, each later layer over the earlier ones. After
// FALSE the row may be blank or partly drawn.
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
    // With one bit per pixel the fill byte covers eight pixels, so white at index 1 needs all bits
    // set.
    std::memset(row, bits == 1 ? (white ? 0xFF : 0x00) : white, static_cast<size_t>(stride));
  }
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = destW;
  hdr.biHeight = 1;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bits);
  // Spreads the image rows over the printed rows: 300 image rows on 600 printed rows put r 100 at
  // y0 + 50.
  const int y = page.y0 + Round(static_cast<double>(page.y1 - page.y0) * r / page.H);
  const int activeDpi = active->m_nDpi > 0 ? active->m_nDpi : 300;
  const bool single = order.size() == 1;
  int firstMode = 0, furtherMode = 0;
  LayerRenderModes(rows.nLayerMode, &firstMode, &furtherMode);
  for (size_t j = 0; j < order.size(); ++j)
  {
    CTiledImage* layer = (*rows.layers)[order[j]];
    int yl = y, xs = page.x0, xe = page.x1;
    // Layers with another resolution are matched by physical size. At 150 dpi under an active 300,
    // columns 0 to 600 become 0 to 300. The last pixel is scaled and 1 added, so the range keeps
    // at least one pixel and span is never zero.
    if (layer->m_nDpi != activeDpi && layer->m_nDpi > 0)
    {
      const double q = static_cast<double>(layer->m_nDpi) / activeDpi;
      yl = static_cast<int>(q * y);
      xs = static_cast<int>(q * page.x0);
      xe = static_cast<int>(q * (page.x1 - 1)) + 1;
    }
    int ds = 0, de = destW;
    if (!IsEndlessRepeat(layer))
    {
      const SIZE ext = DisplayedExtent(layer);
      if (yl < 0 || yl >= ext.cy)
        continue;
      // Taken before clipping, because both ends are converted with the unclipped width. With
      // destW 1000, columns 0 to 500 and a layer 400 wide, de becomes 800 and the rest stays blank
      // or shows other layers.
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
    // A layer wholly beside the page has no destination left; it is skipped without failing the
    // row.
    if (de - ds <= 0 || xe <= xs)
      continue;
    const int mode = single ? 0 : j == 0 ? firstMode : furtherMode;
    const int repeatType = layer->m_bRepeat == 1 ? layer->m_nRepeatType : 0;
    if (layer->RenderToDib(&hdr, row, ds, 0, de - ds, 1, xs, yl, xe - xs, 1, repeatType, mode) != 0)
      return FALSE;
  }
  return TRUE;
}

// Columns come straight from page 1. Rows are counted here, by the same formula as the columns,
// because the layout holds no row count. Returns 0 when page 1 prints nothing.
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
  // Repeats the reduction ComputeDesignPage makes to the height in this mode, which taking it
  // afresh from the device has undone.
  if (s.m_nZoomMode == PRINTZOOM_PIXEL && dev.dpx < dev.dpy)
    full.H = static_cast<int>(full.H * (static_cast<double>(dev.dpx) / dev.dpy));
  const int oy = first.Oy < full.H ? first.Oy : 0;
  const int rows = first.ih <= full.H ? 1 : std::max((first.ih - 2 * oy + full.H - 1) / (full.H - oy), 1);
  // The print dialogs number pages up to 9999.
  return static_cast<int>(std::min(static_cast<long long>(first.columns) * rows, 9999LL));
}

int InitialColorLabelCount(int nVisibleLayers, const CTiledImage* active)
{
  if (nVisibleLayers != 1 || !active || active->m_nBits != 8 || active->m_nSepType == 0)
    return 0;
  // The count is held to the size of the range array, which BuildColorLabels later walks.
  return -std::clamp(active->m_nSepColors, 0, static_cast<int>(std::size(active->m_aSepRange)));
}

// The layer is read once into a histogram, so each range needs only a sum over its indices.
std::vector<COLORLABEL> BuildColorLabels(CTiledImage* layer)
{
  std::vector<COLORLABEL> labels;
  if (!layer || layer->m_nBits != 8 || !layer->m_pPalette || layer->m_nWidth <= 0 || layer->m_nHeight <= 0)
    return labels;
  const int ranges = std::clamp(layer->m_nSepColors, 0, static_cast<int>(std::size(layer->m_aSepRange)));
  if (ranges == 0)
    return labels;
  std::vector<long long> histogram(256, 0);
  std::vector<BYTE> row(static_cast<size_t>(layer->m_nWidth));
  for (int y = 0; y < layer->m_nHeight; ++y)
  {
    layer->ReadRow(row.data(), y);
    for (BYTE v : row)
      ++histogram[v];
  }
  // The guard above ensures a nonzero pixel count, and the product is formed in double so large
  // layers do not overflow.
  const double total = static_cast<double>(layer->m_nWidth) * layer->m_nHeight;
  for (int k = 0; k < ranges; ++k)
  {
    // Ranges come from the file: keep them inside the palette.
    COLORLABEL label;
    label.nFirst = std::clamp(layer->m_aSepRange[k].first, 0, 255);
    // A count below 1 is taken as one entry. First 250 with count 10 would end at 259, is held at
    // 255, and takes its colour from index 252.
    label.nLast = std::clamp(label.nFirst + std::max(layer->m_aSepRange[k].count, 1) - 1, label.nFirst, 255);
    label.color = layer->m_pPalette[(label.nFirst + label.nLast) / 2];
    long long pixels = 0;
    for (int i = label.nFirst; i <= label.nLast; ++i)
      pixels += histogram[static_cast<size_t>(i)];
    label.dPercent = static_cast<double>(pixels) * 100.0 / total;
    labels.push_back(label);
  }
  return labels;
}

// Labels fill a line from left to right, then the next line. With lw 420 and lh 120 the drawn band
// is the lowest 48 pixels of the cell: swatch 0 to 105, index 140 to 280, percentage 280 to 420,
// and the colour text from 120 to 172, below the cell. The strip's placement in ComputeDesignPage
// allows for that overhang.
COLORLABELCELL ColorLabelCell(const LABELSTRIP& strip, int i)
{
  COLORLABELCELL c;
  const int columns = std::max(strip.columns, 1);
  const int lw = strip.lw, lh = strip.lh;
  const int cx = strip.x + (i % columns) * lw;
  const int cy = strip.y + (i / columns) * lh;
  const int fh = 2 * lh / 5;
  c.fontHeight = fh - 1;
  const LONG top = cy + lh - fh, bottom = cy + lh;
  c.swatch = RECT{cx, top, cx + lw / 4, bottom};
  c.index = RECT{cx + lw / 3, top, cx + 2 * lw / 3, bottom};
  c.percent = RECT{cx + 2 * lw / 3, top, cx + lw, bottom};
  c.rgb = RECT{cx, cy + lh, cx + lw, cy + lh + 5 * lh / 6 - fh};
  return c;
}

COLORLABELTEXTS ColorLabelTexts(const COLORLABEL& label)
{
  char buf[64];
  COLORLABELTEXTS t;
  if (label.nFirst == label.nLast)
    std::snprintf(buf, sizeof buf, "%d", label.nFirst);
  else
    std::snprintf(buf, sizeof buf, "%d-%d", label.nFirst, label.nLast);
  t.strIndex = buf;
  CLocaleSnprintf(buf, sizeof buf, "%.3f", label.dPercent);
  t.strPercent = buf;
  std::snprintf(buf, sizeof buf, "R%d,G%d,B%d", label.color.rgbRed, label.color.rgbGreen, label.color.rgbBlue);
  t.strRgb = buf;
  return t;
}

namespace {

// A typed length or scale: negative (or not a number) is 0, and a value so
// large that its dots would not fit an int is held at a size no paper has.
double NonNegative(double v, double most)
{
  return v > 0 ? std::min(v, most) : 0.0;
}

// Bounds the later sums as well: two margins and twice the overlap come to at most 40000 inches,
// which fits an int up to 53687 dpi.
constexpr double kMostInches = 10000.0;

// Truncates as ComputeDesignPage does, so the dialog check counts the same pixels as the page.
int Dots(double inches, int dpi)
{
  return static_cast<int>(inches * dpi);
}

} // namespace

bool CanPrintRepeat(const CTiledImage* image)
{
  return image && IsEndlessRepeat(image);
}

// Order matters: values are loaded and cleaned, then corrected against the page, and only then are
// labels, page count, proportion and range derived. Without a usable printer page it returns false
// before the page is remembered, so a later real page still counts as new.
bool UpdateDesignPrintLayout(CDesignPrintSettings& d, const PRINTSETTINGS* s, const PRINTDEVICE& dev,
                             const CTiledImage* image, int nFocusId)
{
  if (s)
  {
    LoadPrintDialogPage(*s, d);
    d.nZoomMode = std::clamp(s->m_nZoomMode, PRINTZOOM_ACTUAL, PRINTZOOM_PROPORTION);
    if (s->m_dZoomScale > 0)
      d.dProportion = s->m_dZoomScale;
    d.nPageCount = s->m_nMaxPage;
    d.bRepeat = s->m_bPrintRepeat;
    d.dOverlap = s->m_dOverlap;
    // The sign carries the on/off state: -6 loads as six colours with labels off, 6 as six with
    // labels on.
    d.nColors = s->m_nColorLabels < 0 ? -s->m_nColorLabels : s->m_nColorLabels;
    d.bColorLabel = s->m_nColorLabels > 0;
  }
  else if (d.nZoomMode != PRINTZOOM_FIT)
    d.bColorLabel = FALSE;
  // The margins are cleaned in KeepCheckedPage, which does not know the overlap, so that is done
  // here before any width is added up.
  d.dOverlap = NonNegative(d.dOverlap, kMostInches);
  // A scale so large that the design's dots overflow has no paper either.
  if (!(d.dProportion > 0))
    d.dProportion = 1.0;
  d.dProportion = std::min(d.dProportion, 1000.0);
  if (!CanPrintRepeat(image))
    d.bRepeat = FALSE;
  if (dev.X <= 0 || dev.Y <= 0 || dev.dpx <= 0 || dev.dpy <= 0)
    return false;

  // Both sums read d afresh on each call, so they can be asked again after a field is cleared. The
  // overlap counts twice, which keeps it narrower than the printable area: 2400 pixels at 300 dpi
  // with margins of 0.1 and an overlap of 4 inches gives 60 + 2400, too wide.
  auto widthTaken = [&] { return Dots(d.dLeft, dev.dpx) + Dots(d.dRight, dev.dpx) + 2 * Dots(d.dOverlap, dev.dpx); };
  auto heightTaken = [&] {
    const int F = d.strFootnote.empty() ? 0 : static_cast<int>(dev.dpy * 0.15);
    return Dots(d.dTop, dev.dpy) + Dots(d.dBottom, dev.dpy) + 2 * Dots(d.dOverlap, dev.dpy) + F;
  };
  bool bStands = true;
  // Must come before the sums: it also cleans the margins and remembers the page.
  const bool samePage = KeepCheckedPage(d, dev);
  if (samePage)
  {
    if (widthTaken() >= dev.X)
    {
      bStands = false;
      if (nFocusId == IDC_PRINT_LEFT)
        d.dLeft = 0;
      else if (nFocusId == IDC_PRINT_RIGHT)
        d.dRight = 0;
      else if (nFocusId == IDC_PRINT_OVERLAP)
        d.dOverlap = 0;
      // When clearing the focused field was not enough, or the focus is elsewhere, everything that
      // takes width goes. The height is judged only when the width already fitted.
      if (widthTaken() >= dev.X)
        d.dLeft = d.dRight = d.dOverlap = 0;
    }
    else if (heightTaken() >= dev.Y)
    {
      bStands = false;
      if (nFocusId == IDC_PRINT_TOP)
        d.dTop = 0;
      else if (nFocusId == IDC_PRINT_BOTTOM)
        d.dBottom = 0;
      else if (nFocusId == IDC_PRINT_OVERLAP)
        d.dOverlap = 0;
      else if (nFocusId == IDC_PRINT_FOOTNOTE)
        d.strFootnote.clear();
      if (heightTaken() >= dev.Y)
      {
        d.dTop = d.dBottom = d.dOverlap = 0;
        d.strFootnote.clear();
      }
    }
  }
  else
  {
    // A footnote as tall as the page would leave no row for the design.
    if (!d.strFootnote.empty() && static_cast<int>(dev.dpy * 0.15) >= dev.Y)
      d.strFootnote.clear();
    if (widthTaken() >= dev.X || heightTaken() >= dev.Y)
      d.dLeft = d.dRight = d.dTop = d.dBottom = d.dOverlap = 0;
  }

  // The page count and the proportion come from the geometry the printed
  // pages use, so the dialog never offers a page that prints nothing.
  PRINTSETTINGS layout;
  // A scratch record taken after the corrections. The layout receives its label count as an
  // argument, so switching labels off below does not require storing again.
  StoreDesignPrintData(d, layout);
  if (d.nZoomMode == PRINTZOOM_FIT && d.bColorLabel)
  {
    // A trial layout decides whether the strip has room.
    if (d.nColors <= 0 || !ComputeDesignPage(dev, layout, image, 1, d.nColors).labels.bShown)
      d.bColorLabel = FALSE;
  }
  const int nLabels = d.nZoomMode == PRINTZOOM_FIT && d.bColorLabel ? d.nColors : 0;
  // At least one page is offered even when nothing would print, so the range below has a valid
  // upper end.
  d.nPageCount = std::max(DesignPageCount(dev, layout, image, nLabels), 1);
  const double dpi = image && image->m_nDpi > 0 ? image->m_nDpi : 300;
  switch (d.nZoomMode)
  {
  case PRINTZOOM_ACTUAL: d.dProportion = 1.0; break;
  case PRINTZOOM_FIT:
  {
    const DESIGNPAGE pg = ComputeDesignPage(dev, layout, image, 1, nLabels);
    // Undoes the scale of the layout: sx 1 for a 300 dpi design on a 600 dpi printer gives 0.5. An
    // invalid page keeps the previous proportion.
    if (pg.bValid)
      d.dProportion = pg.sx * dpi / dev.dpx;
    break;
  }
  case PRINTZOOM_PIXEL: d.dProportion = dpi / std::min(dev.dpx, dev.dpy); break;
  default: break;
  }

  FitPageRange(d, d.nPageCount, nFocusId, false);
  return bStands;
}

// The counterpart of the loading branch in UpdateDesignPrintLayout; the two must handle the same
// fields. The proportion is stored for each zoom mode, but the layout reads it only for
// PRINTZOOM_PROPORTION.
void StoreDesignPrintData(const CDesignPrintSettings& d, PRINTSETTINGS& s)
{
  StorePrintDialogPage(d, s);
  s.m_nZoomMode = d.nZoomMode;
  s.m_dZoomScale = d.dProportion;
  s.m_nMaxPage = d.nPageCount;
  s.m_bPrintRepeat = d.bRepeat;
  s.m_dOverlap = d.dOverlap;
  s.m_nColorLabels = d.bColorLabel ? d.nColors : -d.nColors;
}

// The page of the last check travels with the margins, so a dialog opened later can tell whether
// the printer page has changed since.
void LoadPrintDialogPage(const PRINTSETTINGS& s, PRINTDLGPAGE& d)
{
  d.dLeft = s.m_dLeft;
  d.dRight = s.m_dRight;
  d.dTop = s.m_dTop;
  d.dBottom = s.m_dBottom;
  d.strFootnote = s.m_strFootnote;
  d.nRangeButton = s.m_nRangeButton;
  d.nFromPage = s.m_nFromPage;
  d.nToPage = s.m_nToPage;
  // Any nonzero output loads as print to file; StorePrintDialogPage writes back only 0 or 1.
  d.bPrintToFile = s.m_nOutput != 0;
  d.nPageWidth = s.m_nPageWidth;
  d.nPageHeight = s.m_nPageHeight;
  d.nPageDpiX = s.m_nPageDpiX;
  d.nPageDpiY = s.m_nPageDpiY;
}

void StorePrintDialogPage(const PRINTDLGPAGE& d, PRINTSETTINGS& s)
{
  s.m_dLeft = d.dLeft;
  s.m_dRight = d.dRight;
  s.m_dTop = d.dTop;
  s.m_dBottom = d.dBottom;
  s.m_strFootnote = d.strFootnote;
  s.m_nRangeButton = d.nRangeButton;
  s.m_nFromPage = d.nFromPage;
  s.m_nToPage = d.nToPage;
  s.m_nOutput = d.bPrintToFile ? 1 : 0;
  s.m_nPageWidth = d.nPageWidth;
  s.m_nPageHeight = d.nPageHeight;
  s.m_nPageDpiX = d.nPageDpiX;
  s.m_nPageDpiY = d.nPageDpiY;
}

bool KeepCheckedPage(PRINTDLGPAGE& d, const PRINTDEVICE& dev)
{
  // Margins are typed in inches: without a sign, and never so large that
  // their dots overflow.
  d.dLeft = NonNegative(d.dLeft, kMostInches);
  d.dRight = NonNegative(d.dRight, kMostInches);
  d.dTop = NonNegative(d.dTop, kMostInches);
  d.dBottom = NonNegative(d.dBottom, kMostInches);
  // Only All and Pages are supported here; a stored Selection turns into All.
  if (d.nRangeButton != IDC_RANGE_PAGES)
    d.nRangeButton = IDC_RANGE_ALL;
  // Size and resolution must all match, since a margin in inches takes other pixels when either
  // changes.
  if (d.nPageWidth == dev.X && d.nPageHeight == dev.Y && d.nPageDpiX == dev.dpx && d.nPageDpiY == dev.dpy)
    return true;
  d.nPageWidth = dev.X;
  d.nPageHeight = dev.Y;
  d.nPageDpiX = dev.dpx;
  d.nPageDpiY = dev.dpy;
  return false;
}

void FitPageRange(PRINTDLGPAGE& d, int count, int nFocusId, bool bOnePage)
{
  // std::clamp needs its upper bound not below the lower one, so a count of 0 or less is raised to
  // 1.
  count = std::max(count, 1);
  if (d.nRangeButton != IDC_RANGE_PAGES)
  {
    d.nFromPage = 1;
    d.nToPage = count;
    return;
  }
  // A first page past the count would print nothing, or another page
  // under its number.
  d.nFromPage = std::clamp(d.nFromPage, 1, count);
  d.nToPage = std::clamp(d.nToPage, 1, count);
  if (bOnePage)
    d.nFromPage = d.nToPage;
  else if (d.nToPage < d.nFromPage)
  {
    // With pages 4 to 2, focus on the first field gives 2 to 2; any other focus gives 4 to 4.
    if (nFocusId == IDC_PRINT_FROM)
      d.nFromPage = d.nToPage;
    else
      d.nToPage = d.nFromPage;
  }
}

std::string CompanyNameOfFootnote(const std::string& footnote)
{
  const size_t dash = footnote.find("---");
  if (dash == std::string::npos)
    return "Orvo";
  // The footnote is built as "<name> --- ...": without trimming, every
  // print would add a blank to the stored name.
  const std::string name = footnote.substr(0, dash);
  const size_t first = name.find_first_not_of(" \t");
  // Only blanks before the dashes give an empty name, not the default, which is for text without
  // dashes.
  if (first == std::string::npos)
    return std::string();
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// 2400 by 3150 pixels at 300 dpi give 8.000 and 10.500 around the separator. Without a resolution
// the text is empty, which also avoids dividing by zero.
std::string PrintAreaText(const PRINTDEVICE& dev, const char* separator)
{
  if (dev.dpx <= 0 || dev.dpy <= 0)
    return std::string();
  char buf[128];
  CLocaleSnprintf(buf, sizeof buf, "%.3f%s%.3f", static_cast<double>(dev.X) / dev.dpx, separator,
                static_cast<double>(dev.Y) / dev.dpy);
  return buf;
}
