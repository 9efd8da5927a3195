/*
 * Lays out one page of colour codes, paints it into an image layer, and checks the print dialog's
 * values against the page they will be laid out on. Drawing treats the layer as a device, asks for
 * the page's codes and its pixel geometry, then writes swatches, labels, title and footnote. The
 * codes and the geometry both derive the row count, 28 or 22, from the last-page flag and must
 * agree on it, because the drawing loop places rows of the one by the pitch of the other. The
 * layout check uses the same image-to-page conversion as the drawing, so both see the same size
 * and resolution.
 */
#include "design/ColorCard.h"

#include "adjust/ColorCode.h"
#include "imaging/TiledImage.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// The format must take exactly one int; the result is cut at 31 characters.
std::string Fmt(const char* f, int v)
{
  char b[32];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

} // namespace

// Pages count from 1, and a page at or past maxPage is the last one. Rows 0 and 1 stay empty in
// both layouts, which leaves the space where the title is drawn.
COLORCARDCODES ColorCardCodes(int page, int maxPage)
{
  COLORCARDCODES c;
  c.bLastPage = page >= maxPage;
  c.nRows = c.bLastPage ? 28 : 22;
  c.rows.assign(static_cast<size_t>(c.nRows), std::vector<std::string>(9));
  if (c.bLastPage)
  {
    c.strTitle = "Z100 --- Z925";
    // Row o + 2 and column i - 1 hold 100 * i + o, so Z100 lands in row 2, column 0 and Z925 in
    // row 27, column 8, the last of the 28 rows.
    for (int o = 0; o <= 25; ++o)
      for (int i = 1; i <= 9; ++i)
        c.rows[static_cast<size_t>(o + 2)][static_cast<size_t>(i - 1)] = Fmt("Z%d", 100 * i + o);
    return c;
  }
  std::string prefix[2], suffix[2];
  if (maxPage > 21)
  {
    // Blocks are numbered through the series, two to a page and five to a Y number. Page 3 has d =
    // 6: the first block gives 4 / 5 + 1 = 1 and 4 % 5 * 2 = 8, so Y1 with .8, and the second
    // gives Y2 with .0.
    const int d = 2 * page;
    prefix[0] = Fmt("Y%d", (d - 2) / 5 + 1);
    suffix[0] = Fmt(".%d", ((d - 2) % 5) * 2);
    prefix[1] = Fmt("Y%d", (d - 1) / 5 + 1);
    suffix[1] = Fmt(".%d", ((d - 1) % 5) * 2);
  }
  else
  {
    prefix[0] = Fmt("Y%d", 2 * page - 1);
    prefix[1] = Fmt("Y%d", 2 * page);
  }
  c.strTitle = prefix[0] + "XX" + suffix[0] + " --- " + prefix[1] + "XX" + suffix[1];
  // Block 0 fills rows 2 to 10 and block 1 rows 13 to 21, with rows 11 and 12 blank between them.
  // Starting j at i drops pairs whose second digit is smaller, which makes the triangle: 45 codes
  // a block, from 11 to 99.
  for (int b = 0; b < 2; ++b)
    for (int i = 1; i <= 9; ++i)
      for (int j = i; j <= 9; ++j)
        c.rows[static_cast<size_t>(11 * b + i + 1)][static_cast<size_t>(j - 1)] =
          prefix[b] + std::to_string(i) + std::to_string(j) + suffix[b];
  return c;
}

// Converts margins from inches to pixels and fits nine columns into the width. The factor is 1 /
// 8.9, because eight pitches plus one swatch of 0.9 pitch span the grid. With W = 900 the pitch is
// 101 and the swatch 90, so 900 - 808 - 90 = 2 pixels remain and Lp moves in by 1.
COLORCARDGEOMETRY ComputeColorCardGeometry(const PRINTDEVICE& dev, const PRINTSETTINGS& s, bool lastPage)
{
  COLORCARDGEOMETRY g;
  g.L = static_cast<int>(dev.dpx * s.m_dLeft);
  g.R = static_cast<int>(dev.dpx * s.m_dRight);
  g.T = static_cast<int>(dev.dpy * s.m_dTop);
  g.B = static_cast<int>(dev.dpy * s.m_dBottom);
  g.Fh = !s.m_strFootnote.empty() && dev.X >= g.T + g.B ? (dev.Y - g.B - g.T) / 60 : 0;
  g.W = dev.X - g.R - g.L;
  g.c = static_cast<int>(g.W * 0.11235955056179775);
  g.s = static_cast<int>(g.c * 0.9);
  g.Lp = g.L + (g.W - 8 * g.c - g.s) / 2;
  g.N = lastPage ? 28 : 22;
  g.A = dev.Y - g.Fh - g.B - g.T;
  // Integer division leaves up to N - 1 pixels, which Tp splits above and below. With A = 560 and
  // 22 rows the pitch is 25, 10 pixels remain and the rows start 5 below the top margin. The
  // swatch gets the odd pixel of a pitch: 13 of 25, with 12 for the label.
  g.r = g.A / g.N;
  g.h = (g.r + 1) / 2;
  g.Tp = g.T + (g.A - g.r * g.N) / 2;
  return g;
}

namespace {

// Draws text into a white 1-bit-like bitmap and writes its black pixels
// into the layer as stored value 0 (black).
void StampText(CTiledImage* layer, int left, int top, int width, int height, const QString& text, const QFont& font,
               int flags)
{
  // On a small page the space for a label can shrink to nothing, and an image without area cannot
  // be painted on.
  if (width <= 0 || height <= 0)
    return;
  QImage img(width, height, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it must be filled before the text is drawn.
  img.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels are read back.
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width, height), flags, text);
  }
  const DWORD black = 0;
  for (int y = 0; y < height; ++y)
  {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // The threshold turns smoothed glyph edges into plain black or nothing, so no grey is needed
    // in an indexed layer's palette. Lighter pixels are skipped and leave the layer as it was.
    for (int x = 0; x < width; ++x)
      if (qGray(row[x]) < 128)
        layer->SetPixelRaw(black, left + x, top + y);
  }
}

// Qt requires a pixel size above 0, hence the lower bound. Weight 900 selects the heaviest face;
// other values give the normal one.
QFont CardFont(const char* family, int pixelHeight, int weight)
{
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(std::max(pixelHeight, 1));
  f.setWeight(static_cast<QFont::Weight>(weight == 900 ? QFont::Black : QFont::Normal));
  return f;
}

} // namespace

// Returns without touching the layer when it is null or of another depth.
void DrawColorCardIntoLayer(CTiledImage* layer, const PRINTSETTINGS& s)
{
  if (!layer || (layer->m_nBits != 8 && layer->m_nBits != 24))
    return;
  const PRINTDEVICE dev = ImageAsPage(layer);
  const int page = s.m_nFromPage;
  const COLORCARDCODES codes = ColorCardCodes(page, s.m_nMaxPage);
  const COLORCARDGEOMETRY g = ComputeColorCardGeometry(dev, s, codes.bLastPage);
  const bool indexed = layer->m_nBits == 8;
  if (indexed)
  {
    // Entry 0 must be black because StampText writes the raw value 0, and entry 1 is the
    // background filled in below.
    layer->m_pPalette[0] = RGBQUAD{0, 0, 0, 0};
    layer->m_pPalette[1] = RGBQUAD{255, 255, 255, 0};
  }
  const int width = layer->m_nWidth;
  for (int y = 0; y < layer->m_nHeight; ++y)
    layer->FillRowSpan(indexed ? 1 : 0xFFFFFF, y, 0, width);
  int entry = 2;
  // Lives outside the loops so that an unknown code can reuse the colour before it; at the start
  // of the page that is white.
  BYTE bgr[3] = {255, 255, 255};
  const QFont codeFont = CardFont("Liberation Sans", 2 * g.h / 3, 400);
  for (int k = 0; k < codes.nRows; ++k)
    for (int j = 0; j < 9; ++j)
    {
      const std::string& code = codes.rows[static_cast<size_t>(k)][static_cast<size_t>(j)];
      if (code.empty())
        continue;
      // A code the chart does not know keeps the previous colour.
      ColorCodeToRgb(code.c_str(), bgr);
      DWORD value;
      if (indexed)
      {
        // The fullest page has 26 * 9 = 234 codes, which take entries 2 to 235. The guard keeps
        // the index within 8 bits.
        if (entry > 255)
          continue;
        layer->m_pPalette[entry] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
        value = static_cast<DWORD>(entry++);
      }
      else
        value = bgr[0] | (bgr[1] << 8) | (static_cast<DWORD>(bgr[2]) << 16);
      const int x0 = g.Lp + j * g.c, y0 = g.Tp + g.r * k;
      // The swatch takes the upper g.h lines of the row, and the label gets the remaining g.r -
      // g.h below it.
      for (int y = y0; y < y0 + g.h; ++y)
        layer->FillRowSpan(value, y, x0, g.s);
      StampText(layer, x0, y0 + g.h, g.s, g.r - g.h, QString::fromStdString(code), codeFont, Qt::AlignHCenter);
    }
  // Title: "COLOR" in the heaviest weight, then the page title.
  const int colorX = g.Lp + 2 * g.c;
  StampText(layer, colorX, g.Tp, width - colorX, 3 * g.r / 2, QStringLiteral("COLOR"),
            CardFont("Liberation Serif", 3 * g.r / 2, 900), 0);
  const int titleX = g.Lp + 5 * g.c;
  // Starts g.r / 3 lower than "COLOR" but is that much shorter, so both boxes end at the same
  // line, inside the two rows without codes.
  StampText(layer, titleX, g.Tp + g.r / 3, width - titleX, 3 * g.r / 2 - g.r / 3,
            QString::fromStdString(codes.strTitle), CardFont("Liberation Serif", 2 * g.r / 3, 400), 0);
  if (g.Fh > 0)
  {
    std::string foot = ExpandFootnote(s.m_strFootnote, page, s.m_nMaxPage, "");
    StampText(layer, g.Lp, dev.Y - g.Fh - g.B, dev.X - g.R - g.Lp, g.Fh, QString::fromStdString(foot),
              CardFont("Liberation Sans", g.Fh, 400), Qt::AlignCenter);
  }
  if (layer->m_pDibHeader)
    layer->FillDibHeader(layer->m_pDibHeader);
  layer->m_bModified = TRUE;
}

int ColorCardPageCount(const COLORCARDDLGDATA& d)
{
  return d.nPages == 1 ? 101 : 21;
}

// The fallback of 300 matters because margins are scaled by the resolution and
// UpdateColorCardLayout rejects a page whose resolution is not above 0.
PRINTDEVICE ImageAsPage(const CTiledImage* image)
{
  if (!image)
    return {};
  const int dpi = image->m_nDpi > 0 ? image->m_nDpi : 300;
  return {image->m_nWidth, image->m_nHeight, dpi, dpi};
}

std::string RemovePrinterPlaceholder(std::string footnote)
{
  static const std::string placeholder = "PRINTER: %r%";
  // After an erase the following text has moved down to p, so searching on from p also finds a
  // placeholder directly behind the removed one.
  for (size_t p = footnote.find(placeholder); p != std::string::npos; p = footnote.find(placeholder, p))
    footnote.erase(p, placeholder.size());
  return footnote;
}

// Works in a fixed order: take the values, settle the destination, choose the page, make margins
// and footnote fit, then fit the page range. Also returns false when the page has no size or
// resolution.
bool UpdateColorCardLayout(COLORCARDDLGDATA& d, const PRINTSETTINGS* s, const PRINTDEVICE& printer,
                           const CTiledImage* image, int nFocusId, PRINTDEVICE* page)
{
  if (s)
  {
    LoadPrintDialogPage(*s, d);
    d.nPages = s->m_nMaxPage == 101 ? 1 : 0;
    d.nOutput = s->m_nOutput;
  }
  // Only an 8- or 24-bit layer can take the card.
  if (d.nOutput == CARDOUT_IMAGE && (!image || (image->m_nBits != 8 && image->m_nBits != 24)))
    d.nOutput = CARDOUT_PRINTER;
  if (d.nOutput < CARDOUT_PRINTER || d.nOutput > CARDOUT_IMAGE)
    d.nOutput = CARDOUT_PRINTER;

  PRINTDEVICE dev = printer;
  if (d.nOutput == CARDOUT_IMAGE)
  {
    dev = ImageAsPage(image);
    d.strFootnote = RemovePrinterPlaceholder(d.strFootnote);
    // An image takes a single page, so the range choice is forced to the page fields.
    d.nRangeButton = IDC_RANGE_PAGES;
  }
  else
    d.bPrintToFile = d.nOutput != CARDOUT_PRINTER;
  // Written before the size check, so the caller receives the page even when the result is false.
  if (page)
    *page = dev;
  if (dev.X <= 0 || dev.Y <= 0 || dev.dpx <= 0 || dev.dpy <= 0)
    return false;

  // These are lambdas because the margins and the footnote change between the tests below, and
  // each call must use the current values.
  auto L = [&] { return static_cast<int>(d.dLeft * dev.dpx); };
  auto R = [&] { return static_cast<int>(d.dRight * dev.dpx); };
  auto T = [&] { return static_cast<int>(d.dTop * dev.dpy); };
  auto B = [&] { return static_cast<int>(d.dBottom * dev.dpy); };
  auto band = [&] { return !d.strFootnote.empty() && dev.Y > T() + B() ? (dev.Y - T() - B()) / 60 : 0; };
  bool bStands = true;
  if (!KeepCheckedPage(d, dev))
  {
    // In this branch values that do not fit are cleared but bStands stays true, so the caller gets
    // no failure.
    if (band() > dev.Y)
      d.strFootnote.clear();
    if (L() + R() >= dev.X || band() + T() + B() >= dev.Y)
      d.dLeft = d.dRight = d.dTop = d.dBottom = 0;
  }
  else if (L() + R() >= dev.X)
  {
    // The field being edited gives way first. On a page 2400 wide at 300 dpi, left 7 and right 1.5
    // make 2100 + 450 = 2550; with the focus on left only that one becomes 0 and right survives.
    // If this is not enough, or the focus is elsewhere, both are cleared.
    bStands = false;
    if (nFocusId == IDC_PRINT_LEFT)
      d.dLeft = 0;
    else if (nFocusId == IDC_PRINT_RIGHT)
      d.dRight = 0;
    if (L() + R() >= dev.X)
      d.dLeft = d.dRight = 0;
  }
  else if (band() + T() + B() >= dev.Y)
  {
    // Reached only when the width fits, so one call corrects one direction at most.
    bStands = false;
    if (nFocusId == IDC_PRINT_TOP)
      d.dTop = 0;
    else if (nFocusId == IDC_PRINT_BOTTOM)
      d.dBottom = 0;
    else if (nFocusId == IDC_PRINT_FOOTNOTE)
      d.strFootnote.clear();
    if (band() + T() + B() >= dev.Y)
    {
      d.dTop = d.dBottom = 0;
      d.strFootnote.clear();
    }
  }
  FitPageRange(d, ColorCardPageCount(d), nFocusId, d.nOutput == CARDOUT_IMAGE);
  return bStands;
}

void StoreColorCardData(const COLORCARDDLGDATA& d, PRINTSETTINGS& s)
{
  StorePrintDialogPage(d, s);
  // Stored as the count itself, 21 or 101, which UpdateColorCardLayout maps back to the list
  // entry.
  s.m_nMaxPage = ColorCardPageCount(d);
  s.m_nOutput = d.nOutput;
}
