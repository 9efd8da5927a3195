/*
 * Loads, zooms, inverts and previews the grey template, and holds the step arithmetic behind the
 * zoom buttons. A template passes through as an owned picture: loading creates it, zooming takes
 * it over and returns either a new picture or the same one. Both previews fill a buffer of B, G, R
 * bytes from a table built for the settings, and draw their jitter from the shared paint context.
 */
#include "tools/shapes/GradientTemplate.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "tools/shapes/Gradient.h"

#include <algorithm>
#include <new>

// Reports a failure by message and null, whatever the loader throws. The depth is tested before
// the grey conversion, so a picture of another depth gets its own message.
std::unique_ptr<CTiledImage> LoadGradientTemplate(const char* path)
{
  if (!path || !*path)
    return nullptr;
  auto image = std::make_unique<CTiledImage>();
  try
  {
    image->LoadFile(path);
  }
  catch (...)
  {
    PaintHost().ShowMessage(GRADIENT_STRING_TEMPLATE_READ);
    return nullptr;
  }
  if (image->m_nBits != 8)
  {
    PaintHost().ShowMessage(GRADIENT_STRING_TEMPLATE_8BIT);
    return nullptr;
  }
  try
  {
    g_paintContext.ConvertIndexedToGray(image.get());
  }
  catch (...)
  {
    PaintHost().ShowMessage(GRADIENT_STRING_TEMPLATE_READ);
    return nullptr;
  }
  image->m_bRepeat = TRUE;
  return image;
}

// Ownership goes in and comes back out: steps -1 .. 1, a refused step and a lack of memory return
// the picture that was given. Pixels are picked or repeated, not averaged.
std::unique_ptr<CTiledImage> ZoomTemplate(std::unique_ptr<CTiledImage> t, int step)
{
  if (!t || (step >= -1 && step <= 1))
    return t;
  const int w = t->m_nWidth, h = t->m_nHeight;
  try
  {
    if (step <= -2)
    {
      // 64-bit: the step of a damaged profile may be the smallest int.
      const long long s = -static_cast<long long>(step);
      // Integer division keeps the reads inside the source: 10 x 9 at step -3 gives 3 x 3, taken
      // from columns and rows 0, 3 and 6.
      const int w2 = static_cast<int>(w / s), h2 = static_cast<int>(h / s);
      if (w2 <= 1 || h2 <= 1)
      {
        PaintHost().MessageBeep();
        return t;
      }
      auto out = std::make_unique<CTiledImage>();
      out->Create(w2, h2, 8, 0xFFFFFF);
      CPaintContext::CopyImageSettings(out.get(), t.get());
      std::vector<BYTE> src(static_cast<std::size_t>(w)), dst(static_cast<std::size_t>(w2));
      for (int i = 0; i < h2; ++i)
      {
        t->ReadRow(src.data(), static_cast<int>(i * s));
        for (int x = 0; x < w2; ++x)
          dst[x] = src[static_cast<std::size_t>(x * s)];
        out->WriteRow(dst.data(), i);
      }
      out->m_bRepeat = TRUE;
      return out;
    }
    // 64-bit: s x s x w x h of a large template passes the int range.
    const long long s = step;
    // Testing s alone first bounds s x s. A 500 x 400 template passes at step 4 (3,200,000 pixels)
    // and is refused at step 5 (5,000,000).
    if (s >= GRADIENT_TEMPLATE_MAX_PIXELS || s * s * w * h >= GRADIENT_TEMPLATE_MAX_PIXELS)
    {
      PaintHost().MessageBeep();
      return t;
    }
    auto out = std::make_unique<CTiledImage>();
    out->Create(static_cast<int>(w * s), static_cast<int>(h * s), 8, 0xFFFFFF);
    CPaintContext::CopyImageSettings(out.get(), t.get());
    std::vector<BYTE> src(static_cast<std::size_t>(w)), dst(static_cast<std::size_t>(w * s));
    for (int i = 0; i < h; ++i)
    {
      t->ReadRow(src.data(), i);
      // Each source pixel becomes a run of s bytes, and the finished row is written s times.
      for (int x = 0; x < w; ++x)
        std::fill_n(dst.begin() + x * s, s, src[x]);
      for (int k = 0; k < s; ++k)
        out->WriteRow(dst.data(), static_cast<int>(i * s + k));
    }
    out->m_bRepeat = TRUE;
    return out;
  }
  catch (const std::bad_alloc&)
  {
    // The source has only been read up to here, so it can go back whole.
    PaintHost().ShowMemoryError();
    return t;
  }
}

// Works in place, 40 becoming 215; a second call restores the first picture.
void InvertGradientTemplate(CTiledImage& t)
{
  std::vector<BYTE> row(static_cast<std::size_t>(std::max(t.m_nWidth, 0)));
  for (int y = 0; y < t.m_nHeight; ++y)
  {
    t.ReadRowRepeat(0, y, t.m_nWidth, row.data());
    for (BYTE& v : row)
      v = static_cast<BYTE>(255 - v);
    t.WriteRowRepeat(0, y, t.m_nWidth, row.data());
  }
}

// Reduced steps are halved towards zero, so the way up is quicker than the way down: -8, -4, -2,
// 1, 2, 3.
int ZoomInStep(int z)
{
  if (z >= 0)
    return z + 1;
  const int n = z / 2;
  return n == 0 || n == -1 ? 1 : n;
}

// Goes down one at a time but jumps over 0 and -1, which mean the same size as 1: 3, 2, 1, -2, -3.
int ZoomOutStep(int z)
{
  if (z > 2 || z < -1)
    return z - 1;
  const int n = z / 2;
  return n == 0 ? -2 : n;
}

namespace
{
// Step 3 gives 4, step 0 gives 1 and step -4 gives 0.125.
double ZoomGain(int z)
{
  return z < 0 ? 0.5 / -static_cast<double>(z) : z + 1.0;
}
} // namespace

// Both sides must stay above 2: at step -8 the factor is 0.0625, so 40 x 40 (2.5) passes and 32 x
// 32 (2.0) does not.
BOOL CanReduceTemplate(int w, int h, int z)
{
  const double g = ZoomGain(z);
  return g * w > 2 && g * h > 2;
}

// The product is formed in double and cannot overflow an int. 500 x 500 at step 3 reaches exactly
// 4,000,000 and is refused.
BOOL CanEnlargeTemplate(int w, int h, int z)
{
  const double g = ZoomGain(z);
  return g * g * w * h < 4000000.0;
}

void RenderTemplatePreview(const GRADIENTSETTINGS& s, CTiledImage& t, int W, int H, COLORREF fore,
                           std::vector<BYTE>& bgr)
{
  bgr.assign(static_cast<std::size_t>(std::max(W, 0)) * std::max(H, 0) * 3, 192);
  if (W < 1 || H < 1)
    return;
  std::vector<int> table;
  BuildThresholdTable(s, 255, table);
  // The dither is a percentage of the strip's width: 10 on 250 pixels gives an amplitude of 25.
  const int amplitude = static_cast<int>(s.nDither * W * 0.01);
  // W + 1 pixels read with the renderers' fill, so a template narrower than
  // the strip leaves no byte unset.
  std::vector<BYTE> row(static_cast<std::size_t>(W) + 1);
  const BYTE fb[3] = {GetBValue(fore), GetGValue(fore), GetRValue(fore)};
  for (int y = 0; y < H; ++y)
  {
    t.GetRow(0, y, W + 1, row.data(), 0xFFFFFFFF);
    for (int x = 0; x < W; ++x)
    {
      // The column is scaled to 0 .. 254, since x stays below W. A sum of 255 leaves the light
      // grey, 256 takes the fore colour.
      int b = table[static_cast<std::size_t>(x) * 255 / W] + row[x];
      if (s.nDither)
        b += g_paintContext.RandomOffset(amplitude);
      if (b >= 256)
        std::copy(fb, fb + 3, bgr.begin() + (static_cast<std::size_t>(y) * W + x) * 3);
    }
  }
}

BOOL RenderGradientPreview(const GRADIENTSETTINGS& s, const RGBQUAD* palette, int W, int H, COLORREF fore,
                           COLORREF back, std::vector<BYTE>& bgr)
{
  std::vector<int> table;
  // The size is tested before the table is built; on FALSE bgr is left as it was.
  if (W < 1 || H < 1 || BuildRampTable(s, W, table) < 0)
    return FALSE;
  bgr.assign(static_cast<std::size_t>(W) * H * 3, 0);
  const CGradientRamp ramp(fore, back, W);
  const bool paletteMode = s.bPaletteMode && palette;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
    {
      BYTE* px = bgr.data() + (static_cast<std::size_t>(y) * W + x) * 3;
      if (paletteMode)
      {
        // In palette mode the jitter moves the column before the table look-up; in the colour
        // branch it moves the value looked up. The clamp lets i reach W, so the table is read up
        // to that index.
        int i = x;
        if (s.nDither)
          i += g_paintContext.RandomOffset(s.nDither);
        i = std::clamp(i, 0, W);
        // The entry is held inside the palette: a start of 200 plus a table value of 80 reads
        // entry 255.
        const RGBQUAD& e = palette[std::clamp(s.nPaletteBegin + table[i], 0, 255)];
        px[0] = e.rgbBlue, px[1] = e.rgbGreen, px[2] = e.rgbRed;
      }
      else
      {
        int q = table[x];
        if (s.nDither)
          q += g_paintContext.RandomOffset(s.nDither);
        ramp.At(std::clamp(q, 0, W), px);
      }
    }
  return TRUE;
}
