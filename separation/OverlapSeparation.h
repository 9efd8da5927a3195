#pragma once
// The Center Color separation: one 8-bit layer per plain sample of the strip
// (OverlapSamples.h). Colour block gives every pixel wholly to the sample of
// nearest colour; graded gives it to the sample of nearest hue as a ramp
// index of its lightness, greys to the darkest sample, and shares the pixels
// of an overlap colour between its components; hue bracket shares every
// pixel between the two plain samples whose hues enclose its hue. Hues are
// those of the page's scale (SeparationCommon.h).
//
// Every pass walks the source in blocks of one tile under a progress with
// Esc (IDS_USER_BREAK) and returns its layers only when complete, in the
// order they join the document, so a stopped pass adds nothing.
#include "imaging/TiledImage.h"
#include "separation/OverlapSamples.h"

#include <memory>
#include <vector>

using OverlapLayers = std::vector<std::unique_ptr<CTiledImage>>;

// The sample of nearest colour to (r, g, b): ties go to the lower index, and
// a colour 441 or more from every sample goes to sample 0.
int NearestOverlapSample(const COverlapSamples& samples, int r, int g, int b);

// The same search over the samples' components laid out side by side, for
// the pixel loops; slots past the last sample lie too far away to win.
class COverlapSampleColours
{
public:
  explicit COverlapSampleColours(const COverlapSamples& samples);
  // The distances in one sweep, then the first smallest: sqrt(d2) < best is
  // d2 < best * best for whole d2, so no root is needed.
  int Nearest(int r, int g, int b) const
  {
    int d2[20];
    for (int i = 0; i < 20; ++i)
    {
      const int dr = r - m_red[i], dg = g - m_green[i], db = b - m_blue[i];
      d2[i] = dr * dr + dg * dg + db * db;
    }
    int nearest = 0, best = 441 * 441;
    for (int i = 0; i < 20; ++i)
      if (d2[i] < best)
        best = d2[i], nearest = i;
    return nearest;
  }

private:
  int m_red[20], m_green[20] = {}, m_blue[20] = {};
};

// The ramp of a plain sample of HSL (h, s, l): entry k is the colour at
// lightness trunc(k * (255 - l) / 255 + l), blue first; the fourth byte of
// entry v is T[v], the index that holds lightness v (0 below l).
void BuildOverlapRamp(COLORREF colour, RGBQUAD palette[256]);

// One receiving layer of a pixel (or palette entry) and the index it writes.
struct OVERLAPSHARE
{
  int layer;
  BYTE value;
};

// What each pass writes for one colour given as B, G, R bytes, into out (at
// most five entries, in writing order); the count.
class COverlapClassifier
{
public:
  COverlapClassifier(const COverlapSamples& samples, const OVERLAPOPTIONS& options, OverlapPass pass);

  int Classify(const BYTE* bgr, OVERLAPSHARE* out) const;
  // The sample of each layer, in layer order.
  const std::vector<int>& LayerSamples() const { return m_layerSample; }
  const RGBQUAD* LayerPalette(int layer) const { return m_palettes[static_cast<size_t>(layer)].data(); }
  BOOL Graded() const { return m_bGraded; }

private:
  int ColorBlock(const BYTE* bgr, OVERLAPSHARE* out) const;
  int GradedShares(int h, int s, int l, OVERLAPSHARE* out) const;
  void BuildHueTable();
  int Bracket(int h, int l, OVERLAPSHARE* out) const;
  BYTE T(int layer, int v) const { return m_palettes[static_cast<size_t>(layer)][static_cast<size_t>(v)].rgbReserved; }

  COverlapSamples m_samples;
  OVERLAPOPTIONS m_options;
  OverlapPass m_pass;
  BOOL m_bGraded = FALSE;
  BOOL m_bIndexed = FALSE;
  std::vector<int> m_layerSample;   // layer -> sample
  int m_layerOf[20];                // sample -> its layer, -1 for an overlap colour
  int m_hue[20] = {};               // sample hues
  COverlapSampleColours m_colours;
  int m_nDarkestLayer = 0;
  std::vector<std::vector<RGBQUAD>> m_palettes;
  int m_bracketA[360] = {}, m_bracketB[360] = {}; // layers enclosing each hue
  int m_bracketDA[360] = {}, m_bracketDB[360] = {};
  // Graded: what the sample of nearest hue gives for each hue. A plain
  // sample (or an overlap colour on an indexed source) gives its layers
  // T[l]; an overlap colour on a true-colour source gives each component
  // layer T[255 - factor * (255 - l)].
  struct HUESHARES
  {
    int count = 0;
    BOOL shared = FALSE;
    int layer[kOverlapMaxComponents] = {};
    double factor[kOverlapMaxComponents] = {};
  };
  std::vector<HUESHARES> m_hueShares;
};

// Runs a layer-making pass on src (24 or 8 bits; ColorBlock8 here is the
// pass for strips with an overlap colour). Empty for a strip without samples
// or a pass of another depth.
OverlapLayers SeparateOverlap(CTiledImage& src, const COverlapSamples& samples, const OVERLAPOPTIONS& options,
                              OverlapPass pass);

// An indexed image of colours[0..n-1]: entry 0 white, entries 1..n the
// colours, the rest white; each pixel index p of src becomes map[p]. The
// descriptor lists one range {k + 1, 1} per colour, at most 20, the colours
// after the twentieth keep their entries. The layer colour stays -1. A new
// layer of src's size and settings; Esc throws and nothing is returned.
std::unique_ptr<CTiledImage> RecolorIndexed(CTiledImage& src, const BYTE map[256], const COLORREF* colours, int n);

// The map of the colour-block recolour: each palette entry of src to 1 plus
// the index of its nearest sample.
void NearestSampleMap(const CTiledImage& src, const COverlapSamples& samples, BYTE map[256]);

// Puts a recoloured copy into target, the active layer, as one undo step
// holding its pixels, palette and descriptor; target keeps its own layer
// colour and settings. FALSE, with target untouched, when the history
// cannot keep the step.
BOOL ReplaceWithRecolored(CTiledImage& target, CTiledImage& recolored);
