#pragma once
// Gradient arithmetic shared by the linear, free-mode and Gradient 2 tools:
// the page's curve reduced to an integer table (a ramp of positions or a
// coverage share), the colour ramp between the fore and the back colour, the
// blend rules of the three commands, and the five linear renderers that lay a
// gradient over the active layer (or the selection) after a drag.
//
// Settings come as a plain struct so that the tools run the same with or
// without their page; the page (gui/GradientPage.h) edits them in place.
#include "platform/core/Types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CTiledImage;

constexpr int GRADIENT_OVERLAID = 0;
constexpr int GRADIENT_DARKEN = 1;
constexpr int GRADIENT_LIGHTEN = 2;
constexpr int GRADIENT_TYPE_LINE = 0;
constexpr int GRADIENT_TYPE_ROUND = 1;
constexpr int GRADIENT_STYLE_GRADIENT = 0;
constexpr int GRADIENT_STYLE_TEMPLATE = 1;
// The curve control holds at most this many points.
constexpr int GRADIENT_CURVE_MAX = 10;

struct GRADIENTSETTINGS
{
  int nCommand = GRADIENT_OVERLAID;
  int nType = GRADIENT_TYPE_LINE;
  int nStyle = GRADIENT_STYLE_GRADIENT;
  int nOpacity = 100; // percent
  int nDither = 2;    // jitter in pixels, 0 none
  BOOL bFixPosition = FALSE;
  BOOL bPaletteMode = FALSE; // the bound layer is 8-bit
  int nPaletteBegin = 0;
  int nPaletteLen = 255;
  // Curve points in screen orientation: x 0..100 from start to end, y 0..100
  // from the top; the fore colour's share is 100 - y.
  std::vector<POINT> curve{{0, 0}, {100, 100}};
  // 8-bit grey template with its repeat on, or null; not owned.
  CTiledImage* pTemplate = nullptr;
};

// The smooth curve through the points read back per percent column, as the
// curve control samples it: the share of the fore colour 0..100 at x (held in
// 0..99); 0 everywhere when the points cannot be traced.
class CGradientCurveValues
{
public:
  explicit CGradientCurveValues(const std::vector<POINT>& screenPoints);
  int GetValueAt(int x) const;

private:
  std::vector<POINT> m_traced; // x percent, value percent
};

// n + 1 ramp positions (n + 2 allocated): entry d is q, 0 the fore colour,
// qmax the back colour, qmax = Len - 1 in palette mode and n otherwise. -1,
// with the table left as it was, when the curve cannot be traced.
int BuildRampTable(const GRADIENTSETTINGS& s, int n, std::vector<int>& table);
// n + 1 coverage shares 0..255 of the fore colour (n + 2 allocated).
int BuildThresholdTable(const GRADIENTSETTINGS& s, int n, std::vector<int>& table);

// The ramp from fore to back over n steps, worked in a hue circle on which
// red and blue are exchanged, so red to blue passes through green and red
// to magenta through rose. A saturation below 5 at either end keeps the fore
// hue.
class CGradientRamp
{
public:
  CGradientRamp(COLORREF fore, COLORREF back, int n);
  // out = blue, green, red of the colour at ramp position q.
  void At(int q, BYTE out[3]) const;
  COLORREF ColorAt(int q) const;

private:
  int m_h1, m_s1, m_l1;
  double m_dh, m_ds, m_dl;
};

// The blend rules. a is the effective opacity 0..1.
inline int BlendChannel(int command, int p, int c, double a)
{
  switch (command)
  {
  case GRADIENT_DARKEN: return std::max(0, static_cast<int>(p - a * (255 - c)));
  case GRADIENT_LIGHTEN: return std::min(255, static_cast<int>(p + a * (255 - c)));
  default: return static_cast<int>(p * (1 - a) + c * a);
  }
}
// Indexed pixel, Gradient style, ramp position q of the range B .. B + P.
int BlendIndexedRamp(int command, int p, int q, int B, int P, double a);
// Indexed pixel, Template style: the fore index F laid as RenderTemplateIndexed
// (Overlaid takes F whole) or as RenderTemplatePaletteRange (Overlaid blends).
int BlendTemplateIndex(int command, int p, int F, double a, BOOL paletteRange);

// The program's random sequence (CPaintContext::RandomOffset of n, n > 0)
// drawn in place for the pixel loops: the same numbers in the same order,
// taken from the paint context when made and handed back when it goes. The
// remainder by 2n comes from a multiply: for draws below 2^15 and 2n below
// 2^17 the quotient (r x (2^32 / 2n + 1)) >> 32 is exact.
class CGradientJitter
{
public:
  explicit CGradientJitter(int n);
  // A sequence of its own from the given state, for a thread other than the
  // paint context's: that state is neither read nor handed back.
  CGradientJitter(int n, std::uint32_t state);
  ~CGradientJitter();
  CGradientJitter(const CGradientJitter&) = delete;
  CGradientJitter& operator=(const CGradientJitter&) = delete;
  int Next() { return Step(m_state, m_m, m_magic, m_n); }
  // Runs f(next) with the sequence held in locals, so a caller that stores
  // bytes between draws does not make each draw reload and store it.
  template <class F>
  void Drawing(F&& f)
  {
    std::uint32_t state = m_state;
    const std::uint32_t m = m_m;
    const std::uint64_t magic = m_magic;
    const int n = m_n;
    f([&state, m, magic, n] { return Step(state, m, magic, n); });
    m_state = state;
  }
  // The next k numbers into out, in order: what k calls of Next give, worked
  // a group of lanes at a time from states jumped ahead along the sequence,
  // so that no draw waits for the one before it.
  void Fill(int* out, int k);
  // Passes over the next k numbers (k >= 0) without working them out: the
  // state after them in a few steps, by the step composed k times.
  void Skip(std::uint64_t k);
  std::uint32_t State() const { return m_state; }

private:
  static int Step(std::uint32_t& state, std::uint32_t m, std::uint64_t magic, int n)
  {
    state = state * 214013u + 2531011u;
    const std::uint32_t r = (state >> 16) & 0x7FFF;
    const std::uint32_t q = static_cast<std::uint32_t>((r * magic) >> 32);
    return static_cast<int>(r - q * m) - n;
  }
  int m_n;
  std::uint32_t m_m;
  std::uint64_t m_magic;
  std::uint32_t m_state;
  // The remainder by 2n for Fill in 32 bits: q = (r x m_mul) >> m_shift is
  // exact for draws below 2^15 (m_mul = ceil(2^m_shift / 2n) with
  // m_shift = 15 + ceil(log2 2n), so r x m_mul stays below 2^31); 0 when 2n
  // is too large for it, and Fill draws one by one.
  std::uint32_t m_mul = 0;
  int m_shift = 0;
  bool m_bBound = false; // hands its state back to the paint context when it goes
};

// The renderer the release chooses for the style and the layer.
enum class GradientRenderer
{
  GradientRgb,
  GradientIndexed,
  TemplateRgb,
  TemplateIndexed,
  TemplatePaletteRange,
};
GradientRenderer ChooseGradientRenderer(const GRADIENTSETTINGS& s, const CTiledImage& layer);

// What a linear render did.
enum class GradientResult
{
  Drawn,     // one undo step, the region laid
  TooShort,  // shorter than 5 pixels: nothing, no step
  Skipped,   // a 1-bit layer, no template or no table: nothing, no step
  UserBreak, // Esc: the rows laid stay, the step holds the whole region
};

// Lays the linear gradient from p0 to p1 (layer pixels) over the layer: the
// selection's rectangle while a region is in force and the document has a
// mask, else the whole layer. One undo step saved before the first pixel
// changes; the work follows the tile grid with row blocks outermost, so the
// random jitter is drawn in one fixed order. Esc on the progress shows
// "User Break". Blocks are laid on up to `threads` threads (0: as many as the
// region's size is worth), each starting its jitter where the draws of the
// blocks before it leave the sequence, so the bytes are those of one thread.
GradientResult RenderLinearGradient(CTiledImage& layer, const GRADIENTSETTINGS& s, POINT p0, POINT p1,
                                    GradientRenderer renderer, int threads = 0);

// Change Palette: ramp entries B .. B + Len - 1 of the layer from the fore to
// the back colour (the last stops one step short of the back colour); the
// fore and back index become B and B + Len - 1 with those entries' colours,
// and the layer records the range {B, Len}. Not an undo step.
void ApplyGradientPalette(CTiledImage& layer, int begin, int len);
// The dialog's rule: a range reaching 256 ends at 254.
int LimitPaletteLen(int begin, int len);
// A range of at least two entries inside the palette.
inline bool PaletteRangeFits(int begin, int len)
{
  return begin >= 0 && len >= 2 && begin + len <= 256;
}
