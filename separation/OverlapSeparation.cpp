/*
 * Turns the strip's samples into separated 8-bit layers, or recolours an indexed image to given
 * colours. The COverlapClassifier constructor does the shared work once: it fixes the layer order
 * and builds the palettes and the hue tables its pass needs. SeparateOverlap then asks Classify
 * for the layer and index pairs of a colour, keeps the answers per thread or per palette entry,
 * and writes them into blocks that start at 255. The recolour path runs apart from this: a map, a
 * new image, then the swap into the active layer.
 */
#include "separation/OverlapSeparation.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/UndoManager.h"
#include "separation/PixelConvert.h"
#include "separation/SeparationCommon.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

COverlapSampleColours::COverlapSampleColours(const COverlapSamples& samples)
{
  // Unused slots get red 1000, at least 745 from any byte value, so their squared distance of
  // 555025 or more cannot beat the limit of 441 * 441 = 194481 that Nearest starts from.
  std::fill(std::begin(m_red), std::end(m_red), 1000);
  for (int i = 0; i < samples.m_nSamples; ++i)
  {
    const COLORREF c = samples.m_aSamples[i].crColor;
    m_red[i] = GetRValue(c), m_green[i] = GetGValue(c), m_blue[i] = GetBValue(c);
  }
}

int NearestOverlapSample(const COverlapSamples& samples, int r, int g, int b)
{
  return COverlapSampleColours(samples).Nearest(r, g, b);
}

void BuildOverlapRamp(COLORREF colour, RGBQUAD palette[256])
{
  int hsl[3];
  PageHslOfColorRef(colour, hsl);
  const int l = hsl[2];
  int lk[256];
  for (int k = 0; k < 256; ++k)
  {
    // For l = 100, k = 128 gives 128 * 155 / 255 + 100, truncated to 177. Index 128 then shows
    // lightness 177, and the walk below sets T[177] to 128.
    lk[k] = static_cast<int>(k * (255 - l) * (1.0 / 255) + l);
    BYTE out[3];
    PageHslToBytes(hsl[0], hsl[1], lk[k], out);
    palette[k] = {out[0], out[1], out[2], 0};
  }
  // T[v]: the largest k whose lightness does not pass v; the ramp rises, so
  // a walk down from 255 keeps the candidate.
  int k = 255;
  // k is not reset between steps, so v and k each run down once. Below l it reaches -1, since
  // lk[0] is l, and the entry becomes 0, the dark end of the ramp.
  for (int v = 255; v >= 0; --v)
  {
    while (k >= 0 && lk[k] > v)
      --k;
    palette[v].rgbReserved = static_cast<BYTE>(v < l || k < 0 ? 0 : k);
  }
}

namespace {

int HueDistance(int a, int b)
{
  const int d = a > b ? a - b : b - a;
  return d > 180 ? 360 - d : d;
}

RGBQUAD QuadOf(COLORREF c)
{
  return {GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

BYTE ClampedIndex(double v)
{
  // The overlap gain can lift a factor above 1 and push the value below zero: factor 1.1 at
  // lightness 0 gives -25.5, which becomes index 0.
  return static_cast<BYTE>(v < 0 ? 0 : static_cast<int>(v));
}

} // namespace

// The order of steps matters: the sorts need the hues, the sorted list fixes the layer numbers,
// and m_layerOf must be filled before the darkest layer and the hue table are worked out from it.
// m_samples and m_options are copies, so later edits of the strip do not reach the tables.
COverlapClassifier::COverlapClassifier(const COverlapSamples& samples, const OVERLAPOPTIONS& options,
                                       OverlapPass pass)
    : m_samples(samples), m_options(options), m_pass(pass), m_colours(samples)
{
  m_bGraded = pass == OverlapPass::Graded24 || pass == OverlapPass::Graded8 || pass == OverlapPass::HueBracket24 ||
              pass == OverlapPass::HueBracket8;
  m_bIndexed = pass == OverlapPass::Graded8 || pass == OverlapPass::HueBracket8 || pass == OverlapPass::ColorBlock8;
  const int n = m_samples.m_nSamples;
  int sat[20] = {};
  for (int i = 0; i < n; ++i)
  {
    int hsl[3];
    PageHslOfColorRef(m_samples.m_aSamples[i].crColor, hsl);
    m_hue[i] = hsl[0];
    sat[i] = hsl[1];
    m_layerOf[i] = -1;
  }
  for (int i = 0; i < n; ++i)
    if (m_samples.IsPlain(i))
      m_layerSample.push_back(i);
  const bool bracket = pass == OverlapPass::HueBracket24 || pass == OverlapPass::HueBracket8;
  if (bracket)
  {
    // Exchange sorts, by hue and then equal hues by saturation: the order in
    // which the layers join the document.
    std::vector<int>& o = m_layerSample;
    for (size_t i = 0; i < o.size(); ++i)
      for (size_t j = i + 1; j < o.size(); ++j)
        if (m_hue[o[j]] < m_hue[o[i]])
          std::swap(o[i], o[j]);
    for (size_t i = 0; i < o.size(); ++i)
      for (size_t j = i + 1; j < o.size(); ++j)
        if (m_hue[o[j]] == m_hue[o[i]] && sat[o[j]] < sat[o[i]])
          std::swap(o[i], o[j]);
  }
  const int layers = static_cast<int>(m_layerSample.size());
  m_palettes.assign(static_cast<size_t>(layers), std::vector<RGBQUAD>(256));
  int darkestL = 256;
  for (int layer = 0; layer < layers; ++layer)
  {
    const int sample = m_layerSample[static_cast<size_t>(layer)];
    m_layerOf[sample] = layer;
    const COLORREF c = m_samples.m_aSamples[sample].crColor;
    RGBQUAD* pal = m_palettes[static_cast<size_t>(layer)].data();
    if (m_bGraded)
      BuildOverlapRamp(c, pal);
    else
    {
      // A flat layer uses two values: index 1 is the sample's colour, and 255, which stays where
      // the layer receives nothing, is white like the other entries.
      std::fill(pal, pal + 256, RGBQUAD{255, 255, 255, 0});
      pal[1] = QuadOf(c);
    }
  }
  // The darkest plain sample, the first of equals in sample order.
  for (int i = 0; i < n; ++i)
    if (m_samples.IsPlain(i))
    {
      int hsl[3];
      PageHslOfColorRef(m_samples.m_aSamples[i].crColor, hsl);
      if (hsl[2] < darkestL)
        darkestL = hsl[2], m_nDarkestLayer = m_layerOf[i];
    }
  if (m_bGraded && !bracket)
    BuildHueTable();
  if (bracket)
  {
    int owner[360];
    std::fill(owner, owner + 360, -1);
    // Hues index this table, so they must lie in 0..359. Of layers with the same hue, the last in
    // sort order keeps the entry.
    for (int layer = 0; layer < layers; ++layer)
      owner[m_hue[m_layerSample[static_cast<size_t>(layer)]]] = layer;
    for (int h = 0; h < 360 && layers > 0; ++h)
    {
      int i = 0;
      // With layers > 0 some entry is owned, so both walks end. For hues 20 and 100, h = 40 finds
      // 20 at distance 20 going down and 100 at distance 60 going up; h = 10 wraps down to 100 at
      // distance 270.
      while (owner[(h - i + 360) % 360] < 0)
        ++i;
      m_bracketA[h] = owner[(h - i + 360) % 360];
      m_bracketDA[h] = i;
      i = 0;
      while (owner[(h + i) % 360] < 0)
        ++i;
      m_bracketB[h] = owner[(h + i) % 360];
      m_bracketDB[h] = i;
    }
  }
}

// A pixel nearest to an overlap colour is written as index 1 in the layer of each component, with
// no partial shares. Overlap colours have no layer themselves, so their m_layerOf of -1 must not
// reach out.
int COverlapClassifier::ColorBlock(const BYTE* bgr, OVERLAPSHARE* out) const
{
  const int nearest = m_colours.Nearest(bgr[2], bgr[1], bgr[0]);
  const OVERLAPSAMPLE& s = m_samples.m_aSamples[nearest];
  if (s.nComponents == 0)
  {
    out[0] = {m_layerOf[nearest], 1};
    return 1;
  }
  for (int k = 0; k < s.nComponents; ++k)
    out[k] = {m_layerOf[s.aComponent[k]], 1};
  return s.nComponents;
}

void COverlapClassifier::BuildHueTable()
{
  m_hueShares.assign(360, HUESHARES{});
  for (int h = 0; h < 360; ++h)
  {
    // 441 is above the largest hue distance, 180, so the first sample always replaces it, and the
    // strict test gives ties to the lower index.
    int nearest = 0, best = 441;
    for (int i = 0; i < m_samples.m_nSamples; ++i)
    {
      const int d = HueDistance(m_hue[i], h);
      if (d < best)
        best = d, nearest = i;
    }
    HUESHARES& e = m_hueShares[static_cast<size_t>(h)];
    const OVERLAPSAMPLE& sample = m_samples.m_aSamples[nearest];
    if (sample.nComponents == 0)
    {
      e.count = 1;
      e.layer[0] = m_layerOf[nearest];
      continue;
    }
    if (m_bIndexed)
    {
      // No shares on indexed sources: each component takes the lightness.
      e.count = sample.nComponents;
      for (int k = 0; k < sample.nComponents; ++k)
        e.layer[k] = m_layerOf[sample.aComponent[k]];
      continue;
    }
    // Shares by inverse hue distance. A component at the pixel's own hue
    // takes the pixel (with others there, in equal parts), and the rest
    // nothing.
    double d[kOverlapMaxComponents], share[kOverlapMaxComponents];
    double sum = 0, weights = 0;
    int atHue = 0;
    for (int k = 0; k < sample.nComponents; ++k)
    {
      d[k] = HueDistance(m_hue[sample.aComponent[k]], h);
      sum += d[k];
      atHue += d[k] == 0 ? 1 : 0;
    }
    for (int k = 0; k < sample.nComponents; ++k)
    {
      // Components 10 and 30 away give a sum of 40 and shares 4 and 1.33, which scale to 0.75 and
      // 0.25. A gain of 0.1 makes the factors 0.825 and 0.275, together 1.1. Testing atHue first
      // keeps a zero distance out of the division.
      share[k] = atHue ? (d[k] == 0 ? 1.0 / atHue : 0.0) : sum / d[k];
      weights += share[k];
    }
    e.shared = TRUE;
    for (int k = 0; k < sample.nComponents; ++k)
      if (share[k] != 0)
      {
        const double part = atHue ? share[k] : share[k] / weights;
        e.layer[e.count] = m_layerOf[sample.aComponent[k]];
        e.factor[e.count++] = part * (1 + m_options.dOverlap);
      }
  }
}

int COverlapClassifier::GradedShares(int h, int s, int l, OVERLAPSHARE* out) const
{
  // The first test needs both limits, the second catches near-white greys. With limits 63 and 50,
  // s = 5 and l = 120 is still sorted by hue, while s = 5 and l = 210 goes to the darkest sample.
  if ((s < m_options.nSaturation && l < m_options.nBrightness) || (s < 8 && l > 200))
  {
    out[0] = {m_nDarkestLayer, T(m_nDarkestLayer, l)};
    return 1;
  }
  const HUESHARES& e = m_hueShares[static_cast<size_t>(h)];
  for (int k = 0; k < e.count; ++k)
  {
    const int layer = e.layer[k];
    // The factor scales the distance from white, not the lightness itself: at l = 155, factors
    // 0.825 and 0.275 look up T[172] and T[227].
    out[k] = {layer, T(layer, e.shared ? ClampedIndex(255 - e.factor[k] * (255 - l)) : l)};
  }
  return e.count;
}

int COverlapClassifier::Bracket(int h, int l, OVERLAPSHARE* out) const
{
  const int a = m_bracketA[h], b = m_bracketB[h];
  const int da = m_bracketDA[h], db = m_bracketDB[h];
  if (da == 0)
  {
    out[0] = {a, T(a, l)};
    return 1;
  }
  // Each layer's share is the other's distance, so the nearer one gets more: da = 10 and db = 30
  // give 0.75 and 0.25, and l = 155 becomes 180 and 230. A hue that a layer owns has returned
  // above; here it would divide 0 by 0.
  const double shareA = static_cast<double>(db) / (da + db);
  out[0] = {a, T(a, static_cast<int>(255 - shareA * (255 - l)))};
  out[1] = {b, T(b, static_cast<int>(255 - (1 - shareA) * (255 - l)))};
  return 2;
}

int COverlapClassifier::Classify(const BYTE* bgr, OVERLAPSHARE* out) const
{
  if (m_layerSample.empty())
    return 0;
  if (!m_bGraded)
    return ColorBlock(bgr, out);
  const PixelSpread p = SpreadOf(bgr[0], bgr[1], bgr[2]);
  const int l = (p.max + p.min) / 2;
  if (m_pass == OverlapPass::HueBracket24 || m_pass == OverlapPass::HueBracket8)
    return Bracket(p.hue, l, out);
  return GradedShares(p.hue, HslSaturation(p.max, p.min), l, out);
}

namespace {

// Classified colours: a thread's last ones by colour (designs repeat few
// colours), or an indexed source's palette entries.
struct CACHEDCOLOUR
{
  DWORD colour = 0xFFFFFFFF;
  int count = 0;
  OVERLAPSHARE share[kOverlapMaxComponents];
};
constexpr int kColourCacheBits = 10;

struct OVERLAPSCRATCH
{
  std::vector<BYTE> in;
  std::vector<std::vector<BYTE>> out;
  std::vector<CACHEDCOLOUR> cache;
};

} // namespace

OverlapLayers SeparateOverlap(CTiledImage& src, const COverlapSamples& samples, const OVERLAPOPTIONS& options,
                              OverlapPass pass)
{
  OverlapLayers layers;
  const bool source24 =
      pass == OverlapPass::ColorBlock24 || pass == OverlapPass::Graded24 || pass == OverlapPass::HueBracket24;
  const bool source8 =
      pass == OverlapPass::ColorBlock8 || pass == OverlapPass::Graded8 || pass == OverlapPass::HueBracket8;
  // Pass and depth must agree, because the pass alone decides below whether a pixel is read as
  // three bytes or as one index.
  if (samples.m_nSamples == 0 || !((source24 && src.m_nBits == 24) || (source8 && src.m_nBits == 8)))
    return layers;
  const COverlapClassifier classify(samples, options, pass);
  const int count = static_cast<int>(classify.LayerSamples().size());
  for (int layer = 0; layer < count; ++layer)
  {
    auto made = NewSeparatedLayer(src, 8);
    made->m_crColor = samples.m_aSamples[classify.LayerSamples()[static_cast<size_t>(layer)]].crColor;
    std::memcpy(made->m_pPalette, classify.LayerPalette(layer), 256 * sizeof(RGBQUAD));
    layers.push_back(std::move(made));
  }

  CACHEDCOLOUR entries[256]; // the shares of each palette entry
  // An indexed source has at most 256 colours, so they are classified once, before the block walk
  // starts, and only read after that.
  if (source8)
    for (int k = 0; k < 256; ++k)
    {
      const RGBQUAD& e = src.m_pPalette[k];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      entries[k].count = classify.Classify(bgr, entries[k].share);
    }

  ForEachSourceBlockThreaded<OVERLAPSCRATCH>(src, [&](int x, int y, int w, int h, OVERLAPSCRATCH& s) {
    const size_t pixels = static_cast<size_t>(w) * h;
    s.out.resize(static_cast<size_t>(count));
    // Each pixel starts as 255 in every layer, so the loops below need to write only the layers
    // that take a share.
    for (auto& buffer : s.out)
      buffer.assign(pixels, 255);
    BYTE* out[20];
    for (int layer = 0; layer < count; ++layer)
      out[layer] = s.out[static_cast<size_t>(layer)].data();
    if (source24)
    {
      s.in.resize(pixels * 3 + 1);
      src.GetRect(x, y, w, h, s.in.data(), 0xFFFFFF);
      s.cache.resize(size_t{1} << kColourCacheBits);
      const BYTE* p = s.in.data();
      for (size_t i = 0; i < pixels; ++i, p += 3)
      {
        const DWORD v = StoredPixelOf(p);
        // The top 10 bits of the product pick one of 1024 slots. Colours that fall on the same
        // slot replace each other; since the whole colour is compared, this costs another Classify
        // call but does not mix up their shares.
        CACHEDCOLOUR& c = s.cache[static_cast<uint32_t>(v * 0x9E3779B1u) >> (32 - kColourCacheBits)];
        if (c.colour != v)
        {
          c.colour = v;
          c.count = classify.Classify(p, c.share);
        }
        for (int k = 0; k < c.count; ++k)
          out[c.share[k].layer][i] = c.share[k].value;
      }
    }
    else
    {
      s.in.resize(pixels + 1);
      src.GetRect(x, y, w, h, s.in.data(), 0xFF);
      const BYTE* p = s.in.data();
      for (size_t i = 0; i < pixels; ++i)
      {
        const CACHEDCOLOUR& e = entries[p[i]];
        for (int k = 0; k < e.count; ++k)
          out[e.share[k].layer][i] = e.share[k].value;
      }
    }
    for (int layer = 0; layer < count; ++layer)
      layers[static_cast<size_t>(layer)]->PutRect(x, y, w, h, out[layer]);
  });

  for (auto& layer : layers)
  {
    if (classify.Graded())
    {
      // A graded layer can hold any index, so its range spans all 256; a flat layer uses index 1
      // alone.
      layer->m_nSepType = 2;
      layer->m_nSepColors = 1;
      layer->m_aSepRange[0] = {0, 256};
    }
    else
    {
      layer->m_nSepType = 1;
      layer->m_nSepColors = 1;
      layer->m_aSepRange[0] = {1, 1};
    }
  }
  return layers;
}

void NearestSampleMap(const CTiledImage& src, const COverlapSamples& samples, BYTE map[256])
{
  const COverlapSampleColours colours(samples);
  for (int k = 0; k < 256; ++k)
  {
    const RGBQUAD& e = src.m_pPalette[k];
    // Shifted by one because RecolorIndexed keeps index 0 white: sample 2 maps to 3. The colours
    // passed there must be in sample order to match this map.
    map[k] = static_cast<BYTE>(1 + colours.Nearest(e.rgbRed, e.rgbGreen, e.rgbBlue));
  }
}

std::unique_ptr<CTiledImage> RecolorIndexed(CTiledImage& src, const BYTE map[256], const COLORREF* colours, int n)
{
  auto layer = NewSeparatedLayer(src, 8);
  layer->m_crColor = 0xFFFFFFFF;
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = i >= 1 && i <= n ? QuadOf(colours[i - 1]) : RGBQUAD{255, 255, 255, 0};
  struct Scratch
  {
    std::vector<BYTE> in;
  };
  ForEachSourceBlockThreaded<Scratch>(src, [&](int x, int y, int w, int h, Scratch& s) {
    const size_t pixels = static_cast<size_t>(w) * h;
    s.in.resize(pixels);
    src.GetRect(x, y, w, h, s.in.data(), 0xFF);
    for (BYTE& p : s.in)
      p = map[p];
    layer->PutRect(x, y, w, h, s.in.data());
  });
  // The layer model keeps twenty separated colours; later colours keep
  // their palette entries without a range.
  const int ranges = std::min(n, kSeparationMaxLayers);
  layer->m_nSepType = 1;
  layer->m_nSepColors = ranges;
  for (int k = 0; k < ranges; ++k)
    layer->m_aSepRange[k] = {k + 1, 1};
  return layer;
}

BOOL ReplaceWithRecolored(CTiledImage& target, CTiledImage& recolored)
{
  // These checks come before BeginStep, so a layer that is not active, or a different size or
  // depth, returns without opening an undo step.
  if (g_paintContext.GetActiveImage(nullptr) != &target || target.m_nBits != 8 || recolored.m_nBits != 8 ||
      recolored.m_nWidth != target.m_nWidth || recolored.m_nHeight != target.m_nHeight)
    return FALSE;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // The old state must be saved before the copy below overwrites it. Both ways out call EndStep,
  // so the step does not stay open when saving fails.
  if (undo.SaveLayout(target.m_nWidth, target.m_nHeight, 8) != 0)
  {
    undo.EndStep();
    return FALSE;
  }
  target.CopyPixelsFrom(&recolored, FALSE);
  std::memcpy(target.m_pPalette, recolored.m_pPalette, 256 * sizeof(RGBQUAD));
  target.m_nSepType = recolored.m_nSepType;
  target.m_nSepColors = recolored.m_nSepColors;
  std::memcpy(target.m_aSepRange, recolored.m_aSepRange, sizeof target.m_aSepRange);
  target.m_bModified = TRUE;
  undo.EndStep();
  return TRUE;
}
