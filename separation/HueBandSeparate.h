#pragma once
// Hue-band separation: a 24-bit layer split into one 8-bit ramp layer (or
// PCX file) per hue range. Each pixel's darkness is shared between the two
// ranges whose hues enclose its hue; a range's output index points into a
// ramp from the range colour to white, and what the ranges took goes back to
// the source as lightness. Hues are those of the page's scale
// (SeparationCommon.h): blue 0, cyan 60, green 120, yellow 180, red 240.
//
// The range list and its editing rules (adding, removing, spreading, the
// marker geometry, drags and the hue count) live here as well, so that the
// dialog only paints and forwards.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <vector>

constexpr int kSpectrumMaxRanges = 360;
// Two slots past the last range take wrap-around copies during a run.
constexpr int kSpectrumSlots = kSpectrumMaxRanges + 2;

struct SpectrumRange
{
  BYTE colour[3] = {0, 0, 0}; // blue, green, red
  int hue = 0;                // 0..359, up to 719 in the wrap-around slots
  int saturation = 0;
  int lightness = 0;
  BOOL enabled = FALSE;
};

// The chroma of saturation s and lightness l, both 0..255.
double SpectrumChroma(int s, int l);

// The ramp of a range: entry i at lightness L + (255 - L) * i / 255, from the
// range colour (i = 0) to white (255). The fourth byte of entry t is map(t):
// the largest index i <= t whose lightness is at most t, 0 when none.
void BuildSpectrumRamp(const SpectrumRange& range, RGBQUAD ramp[256]);

// One range's share of a pixel: its index in the sorted list and its ink w.
struct SPECTRUMSHARE
{
  int range;
  int ink;
};

// The pixel rule over a sorted list of ranges, with the ramps built and the
// wrap-around slots filled.
class CSpectrumRule
{
public:
  // ranges must be sorted (SortSpectrumRanges); count 1..360.
  CSpectrumRule(const SpectrumRange* ranges, int count);

  int Count() const { return m_nCount; }
  const SpectrumRange& Range(int i) const { return m_aRanges[static_cast<size_t>(i)]; }
  const RGBQUAD* Ramp(int i) const { return m_ramps[static_cast<size_t>(i)].data(); }

  // The enabled ranges that take ink from a pixel of HSL (h, s, l), at most
  // two, in rule order; the count.
  int Shares(int h, int s, int l, SPECTRUMSHARE out[2]) const;
  // The ramp index of an ink w: map(255 - w); 0 gives 255, white.
  BYTE IndexOf(int range, int ink) const
  {
    return m_ramps[static_cast<size_t>(range)][static_cast<size_t>(255 - ink)].rgbReserved;
  }
  // The whole rule for a pixel's B, G, R bytes: the shares (range and index
  // in place of the ink) and the combined colour of the two inks added,
  // each channel at least 0.
  int Apply(const BYTE* bgr, SPECTRUMSHARE out[2], BYTE combined[3]) const;

private:
  int m_nCount;
  std::vector<SpectrumRange> m_aRanges; // count + 2 slots
  std::vector<std::vector<RGBQUAD>> m_ramps;
};

// Sorts by hue, equal hues by saturation.
void SortSpectrumRanges(SpectrumRange* ranges, int count);

// The source pixel that is left once the ranges took combined out of it.
inline void SpectrumResidual(BYTE* bgr, const BYTE combined[3])
{
  for (int c = 0; c < 3; ++c)
  {
    const int v = bgr[c] + 255 - combined[c];
    bgr[c] = static_cast<BYTE>(v > 255 ? 255 : v);
  }
}

// Recolours every pixel of a 24-bit display buffer (rows padded to 4 bytes)
// by its combined colour. Nothing for an empty list or another depth.
void SpectrumPreview(const SpectrumRange* ranges, int count, const BITMAPINFOHEADER& header, BYTE* bits);

using SpectrumLayers = std::vector<std::unique_ptr<CTiledImage>>;

// Separates a 24-bit src: one new 8-bit ramp layer per enabled range (ranges
// sorted first, in place), in range order, each with the range colour and
// graded; the disabled ranges' slots hold nullptr so that the numbers stay.
// The source takes its residual only once every block is done: Esc
// (IDS_USER_BREAK, thrown) leaves it as it was. Empty for a count outside
// 1..360 or another depth.
SpectrumLayers SeparateSpectrum(CTiledImage& src, SpectrumRange* ranges, int count);

// As SeparateSpectrum, into one 8-bit PCX file per enabled range (named by
// SpectrumFileName with the range's number) in place of layers; the files
// are written only once every block is done, and a file that fails removes
// those written before it, the source left as it was. The paths written;
// none for an empty folder, a count outside 1..360 or another depth.
std::vector<std::string> SeparateSpectrumToFiles(CTiledImage& src, SpectrumRange* ranges, int count,
                                                 const std::string& folder, const std::string& title);

// The file of range n: "<title>_<nn>.pcx" in folder (which ends with a
// separator or is joined with one).
std::string SpectrumFileName(const std::string& folder, const std::string& title, int n);

// --- The range list of the dialog -------------------------------------

class CSpectrumRanges
{
public:
  SpectrumRange m_aRanges[kSpectrumSlots];
  int m_nRangeCount = 0;
  int m_nCurrent = 0;

  // Adds a range of a COLORREF before the first range of greater hue; the
  // new index, or -1 when 360 exist or a range has the same hue.
  int AddRange(COLORREF colour);
  void DeleteRange(int index);
  // Ranges 0..total-1 spread evenly over the circle at saturation s and
  // lightness 127; a total below the count is raised back. The total used.
  int Spread(int total, int s);
  // A new colour (B, G, R) for range i, its HSL recomputed; or a new HSL,
  // its colour recomputed.
  void SetColour(int i, int b, int g, int r);
  void SetHsl(int i, int h, int s, int l);
  void Sort() { SortSpectrumRanges(m_aRanges, m_nRangeCount); }
};

// Marker geometry in a hue-band area of client rectangle r.
int SpectrumMarkerX(const RECT& r, int hue);
int SpectrumMarkerY(const RECT& r, int saturation);

// The range under point p: its index and mode (0 on the marker point, a
// drag changes saturation; 1 on its line, a drag changes hue); -1 for none.
int SpectrumHitTest(const CSpectrumRanges& list, const RECT& r, POINT p, int* mode);
// A drag of range i to p in mode 0 or 1: the value follows p, clamped, and
// the colour is recomputed.
void SpectrumDrag(CSpectrumRanges& list, int i, int mode, const RECT& r, POINT p);

// Counts the pixels of a 24- or 8-bit layer per hue (saturation above 5).
// FALSE when Esc stopped the count or the depth is another: the counts are
// then cleared and the histogram stays invalid.
BOOL CountSpectrumHues(CTiledImage& layer, int counts[360]);
