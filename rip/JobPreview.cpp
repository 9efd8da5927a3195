#include "rip/JobPreview.h"

#include "jobs/JobUnits.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr double kCmToInch = INCHES_PER_CENTIMETRE;

// Pixel values are truncated from doubles that a layout of any extent may
// push beyond int: they are first kept within +-2^30 (no number: 0), far
// outside any preview, so that the drawing's own sums stay within int too.
constexpr double kPixelBound = 1073741824.0;

// Truncation of a pixel edge or extent. I x cm x 0.3937... comes out a hair
// below the whole number it stands for (2.54 x 0.39370078740157477 is
// 0.9999999999999999 in doubles), which would leave the last column and row
// of a record that reaches the preview's edge white; the layout's tolerance
// keeps them.
int PixelEdge(double v)
{
  if (!(v == v))
    return 0;
  return TruncateCount(std::clamp(v, -kPixelBound, kPixelBound));
}

// The preview's pixels, 3 bytes each in the image model's order (blue,
// green, red), top row first.
struct PreviewBuffer
{
  int nWidth = 0, nHeight = 0;
  std::vector<BYTE> pixels;

  BYTE* At(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * nWidth + x) * 3; }
};

// A picture read whole into blue, green, red bytes (palettes applied).
struct Picture
{
  int nWidth = 0, nHeight = 0;
  std::vector<BYTE> pixels;

  const BYTE* At(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * nWidth + x) * 3; }
};

Picture ReadPicture(const CTiledImage& source)
{
  CTiledImage& image = const_cast<CTiledImage&>(source); // reading pins tiles; it changes no pixel
  Picture p;
  p.nWidth = image.m_nWidth;
  p.nHeight = image.m_nHeight;
  p.pixels.resize(static_cast<std::size_t>(p.nWidth) * p.nHeight * 3);
  const bool indexed = image.m_nBits != 24;
  std::vector<BYTE> row(static_cast<std::size_t>(p.nWidth) * 3);
  for (int y = 0; y < p.nHeight; ++y)
  {
    image.ReadRowSpan(row.data(), y, 0, p.nWidth);
    BYTE* dst = p.pixels.data() + static_cast<std::size_t>(y) * p.nWidth * 3;
    if (!indexed)
      std::copy(row.begin(), row.end(), dst);
    else
      for (int x = 0; x < p.nWidth; ++x)
      {
        const RGBQUAD& q = image.m_pPalette[row[static_cast<std::size_t>(x)]];
        dst[3 * x] = q.rgbBlue;
        dst[3 * x + 1] = q.rgbGreen;
        dst[3 * x + 2] = q.rgbRed;
      }
  }
  return p;
}

// A normalised box (0..1 on both axes) of a picture.
struct Box
{
  double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
};

// The box after a quarter turn clockwise (as the print turns sources):
// (u, v) goes to (1 - v, u).
Box TurnBox(const Box& b, int degrees)
{
  switch (((degrees % 360) + 360) % 360)
  {
  case 90:
    return {1 - b.v1, 1 - b.v0, b.u0, b.u1};
  case 180:
    return {1 - b.u1, 1 - b.u0, 1 - b.v1, 1 - b.v0};
  case 270:
    return {b.v0, b.v1, 1 - b.u1, 1 - b.u0};
  default:
    return b;
  }
}

// Where a point of a picture turned clockwise by degrees came from in the
// picture before the turn.
void UnturnPoint(double u, double v, int degrees, double* s, double* t)
{
  switch (((degrees % 360) + 360) % 360)
  {
  case 90:
    *s = v, *t = 1 - u;
    return;
  case 180:
    *s = 1 - u, *t = 1 - v;
    return;
  case 270:
    *s = 1 - v, *t = u;
    return;
  default:
    *s = u, *t = v;
  }
}

int PixelOf(double n, int size)
{
  return std::clamp(static_cast<int>(std::floor(n * size)), 0, size - 1);
}

// Scales the part box of picture (turned by extraTurn first) into the preview
// columns x0..x1, rows y0..y1 (inclusive, clipped to the preview), nearest
// pixel.
void DrawScaled(PreviewBuffer& out, const Picture& picture, const Box& part, int extraTurn, int x0, int x1,
                int y0, int y1)
{
  if (picture.nWidth < 1 || picture.nHeight < 1 || x1 < x0 || y1 < y0)
    return;
  const double dw = static_cast<double>(x1) - x0 + 1, dh = static_cast<double>(y1) - y0 + 1;
  for (int y = std::max(y0, 0); y <= std::min(y1, out.nHeight - 1); ++y)
  {
    const double v = part.v0 + (y - y0 + 0.5) / dh * (part.v1 - part.v0);
    for (int x = std::max(x0, 0); x <= std::min(x1, out.nWidth - 1); ++x)
    {
      const double u = part.u0 + (x - x0 + 0.5) / dw * (part.u1 - part.u0);
      double s, t;
      UnturnPoint(u, v, extraTurn, &s, &t);
      const BYTE* px = picture.At(PixelOf(s, picture.nWidth), PixelOf(t, picture.nHeight));
      std::copy(px, px + 3, out.At(x, y));
    }
  }
}

void FillRect(PreviewBuffer& out, const BYTE bgr[3], int x0, int x1)
{
  for (int y = 0; y < out.nHeight; ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, out.nWidth - 1); ++x)
      std::copy(bgr, bgr + 3, out.At(x, y));
}

// The part of the record's picture the record prints, as a box of the
// picture in the orientation the record prints it.
Box PrintedPart(const CPlacedImage* p, const Picture& picture, int pictureAngle)
{
  // The file's size in its own orientation: as imported, else the picture's
  // turned back.
  const bool turned = pictureAngle == 90 || pictureAngle == 270;
  const double fileW = p->m_nImportPixelWidth > 0 ? p->m_nImportPixelWidth : (turned ? picture.nHeight : picture.nWidth);
  const double fileH =
      p->m_nImportPixelHeight > 0 ? p->m_nImportPixelHeight : (turned ? picture.nWidth : picture.nHeight);
  Box b;
  if (p->m_nSrcRight >= p->m_nSrcLeft && p->m_nSrcBottom >= p->m_nSrcTop && fileW > 0 && fileH > 0)
  {
    // In doubles: the pixel after the last may lie beyond int.
    b.u0 = std::clamp(p->m_nSrcLeft / fileW, 0.0, 1.0);
    b.u1 = std::clamp((static_cast<double>(p->m_nSrcRight) + 1) / fileW, 0.0, 1.0);
    b.v0 = std::clamp(p->m_nSrcTop / fileH, 0.0, 1.0);
    b.v1 = std::clamp((static_cast<double>(p->m_nSrcBottom) + 1) / fileH, 0.0, 1.0);
  }
  if (p->m_bMirror)
    b = {1 - b.u1, 1 - b.u0, b.v0, b.v1};
  return TurnBox(b, p->m_nAngle);
}

// The last picture read: the tiles of a set share one display image and
// follow each other in the list, so each is read once.
struct PictureCache
{
  const CTiledImage* pImage = nullptr;
  Picture picture;

  const Picture& Get(const CTiledImage& image)
  {
    if (pImage != &image)
    {
      picture = ReadPicture(image);
      pImage = &image;
    }
    return picture;
  }
};

void DrawRecord(PreviewBuffer& out, const CPlacedImage* p, const JOBPREVIEWGEOMETRY& g, PictureCache& cache)
{
  // The layout keeps its display images turned and mirrored as it shows
  // them: the turned copy when there is one, else the image at its own angle.
  const CTiledImage* image = p->m_pRotatedImage ? p->m_pRotatedImage.get() : p->m_pImage.get();
  if (!image || image->m_nWidth < 1 || image->m_nHeight < 1)
    return;
  const int pictureAngle = p->m_pRotatedImage ? p->m_nAngle : p->m_nImageAngle;
  const Picture& picture = cache.Get(*image);
  // The picture already shows the mirror and its own turn; the box of the
  // part is taken in print orientation, so the picture is turned the rest of
  // the way while sampling.
  const Box part = PrintedPart(p, picture, pictureAngle);
  const double I = g.dPixelsPerInch;
  const int x0 = PixelEdge(I * (p->m_dX - g.dLeft) * kCmToInch);
  const int x1 = PixelEdge(I * (p->m_dX - g.dLeft + p->m_dWidth) * kCmToInch - 1);
  const int y0 = PixelEdge(I * (p->m_dY - g.dTop) * kCmToInch);
  const int y1 = PixelEdge(I * (p->m_dY - g.dTop + p->m_dHeight) * kCmToInch - 1);
  DrawScaled(out, picture, part, (p->m_nAngle % 360 - pictureAngle % 360 + 720) % 360, x0, x1, y0, y1);
}

// The four strips of one bar, side by side from start (cm): the layout's
// strip images, or the plain ink at the bar's tint.
void DrawBar(PreviewBuffer& out, const JOBPREVIEWGEOMETRY& g, const JOBPREVIEWBARS& bars, double start,
             const CTiledImage* const* strips)
{
  static const BYTE kInks[CJobPreviewBuilder::STRIPS][3] = {
      {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {0, 0, 0}}; // cyan, magenta, yellow, black (blue, green, red)
  const double stripCm = bars.dStripWidth * 0.1;
  const double tint = std::clamp(bars.nTint, 0, 100) / 100.0;
  for (int k = 0; k < CJobPreviewBuilder::STRIPS; ++k)
  {
    const int x0 = PixelEdge(g.dPixelsPerInch * (start - g.dLeft + k * stripCm) * kCmToInch);
    const int x1 = PixelEdge(g.dPixelsPerInch * (start - g.dLeft + (k + 1) * stripCm) * kCmToInch) - 1;
    const CTiledImage* strip = strips ? strips[k] : nullptr;
    if (strip && strip->m_nWidth > 0 && strip->m_nHeight > 0)
      DrawScaled(out, ReadPicture(*strip), Box(), 0, x0, x1, 0, out.nHeight - 1);
    else
    {
      BYTE bgr[3];
      for (int i = 0; i < 3; ++i)
        bgr[i] = static_cast<BYTE>(std::lround(255 - (255 - kInks[k][i]) * tint));
      FillRect(out, bgr, x0, x1);
    }
  }
}

} // namespace

JOBPREVIEWGEOMETRY CJobPreviewBuilder::ComputeGeometry(const CPlacedImage* images, const JOBPREVIEWBARS& bars,
                                                       double mediaWidth, int size)
{
  JOBPREVIEWGEOMETRY g;
  if (!images)
    return g;
  g.dLeft = images->m_dX;
  g.dTop = images->m_dY;
  g.dRight = images->m_dX + images->m_dWidth;
  g.dBottom = images->m_dY + images->m_dHeight;
  for (const CPlacedImage* p = images->m_pNext; p; p = p->m_pNext)
  {
    g.dLeft = std::min(g.dLeft, p->m_dX);
    g.dTop = std::min(g.dTop, p->m_dY);
    g.dRight = std::max(g.dRight, p->m_dX + p->m_dWidth);
    g.dBottom = std::max(g.dBottom, p->m_dY + p->m_dHeight);
  }

  const double reach = bars.dDistance * 0.1 + bars.dStripWidth * 0.4; // cm: gap and four strips
  // Bars of no width or a width that is no number are not drawn.
  if (bars.nPosition >= 1 && bars.nTint >= 1 && reach >= 0 && std::isfinite(reach))
  {
    if ((bars.nPosition == 1 || bars.nPosition == 3) && g.dLeft - reach >= 0)
    {
      g.bLeftBar = true;
      g.dLeft -= reach;
      g.dLeftBarStart = g.dLeft;
    }
    if ((bars.nPosition == 2 || bars.nPosition == 3) && g.dRight + reach <= mediaWidth)
    {
      g.bRightBar = true;
      g.dRightBarStart = g.dRight + bars.dDistance * 0.1;
      g.dRight += reach;
    }
  }

  // Every step is checked: an extent of no size or beyond doubles, or a
  // resolution that is no positive number, makes no preview.
  const double across = g.dRight - g.dLeft, along = g.dBottom - g.dTop;
  if (size < 1 || !(across > 0) || !(along > 0) || !std::isfinite(across) || !std::isfinite(along))
    return g;
  double ppi = size * 2.54 / across;
  double width = size, height = along * ppi * kCmToInch;
  if (!(static_cast<double>(size) * std::floor(height) * 3 <= MAX_BYTES))
  {
    ppi = std::sqrt(682.6666666666666 * 2600.96 * 2.54 / across / along);
    width = across * ppi * kCmToInch;
    height = along * ppi * kCmToInch;
  }
  if (!(ppi > 0) || !std::isfinite(ppi))
    return g;
  g.dPixelsPerInch = ppi;
  // A layout far longer than wide (or wider than long) keeps its resolution
  // and is cut where it would pass the 2 MB: one side at least one pixel,
  // the other at most what the bytes leave.
  const double pixels = MAX_BYTES / 3;
  g.nWidth = PixelEdge(std::min(width, pixels));
  g.nHeight = PixelEdge(std::min(height, pixels / std::max(g.nWidth, 1)));
  return g;
}

std::unique_ptr<CTiledImage> CJobPreviewBuilder::BuildPreview(const CPlacedImage* images, const JOBPREVIEWBARS& bars,
                                                              double mediaWidth, int size,
                                                              const CTiledImage* const* strips)
{
  const JOBPREVIEWGEOMETRY g = ComputeGeometry(images, bars, mediaWidth, size);
  // A strip of the media too flat for one row still shows as one.
  const int width = std::max(g.nWidth, 1), height = std::max(g.nHeight, 1);
  if (g.nWidth < 1 || g.dPixelsPerInch <= 0)
    return nullptr;

  try
  {
    PreviewBuffer out;
    out.nWidth = width;
    out.nHeight = height;
    out.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    PictureCache cache;
    for (const CPlacedImage* p = images; p; p = p->m_pNext)
      DrawRecord(out, p, g, cache);
    if (g.bLeftBar)
      DrawBar(out, g, bars, g.dLeftBarStart, strips);
    if (g.bRightBar)
      DrawBar(out, g, bars, g.dRightBarStart, strips);

    auto preview = std::make_unique<CTiledImage>();
    preview->Create(width, height, 24, 0xFFFFFF);
    for (int y = 0; y < height; ++y)
      preview->WriteRow(out.At(0, y), y);
    return preview;
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
}
