#pragma once
// The local colour change: the colours near a picked reference colour are
// turned about the three colour axes and made lighter or darker, the others
// stay. Plain functions of a parameter record, without a window.
//
// A colour (R, G, B) is the vector c = (B - 128, G - 128, R - 128) from the
// grey point; two colours are as near as the angle between their vectors.
// A colour takes part when it is the reference itself or its angle to the
// reference is at most the hue window, and its HSL lightness (max + min) / 2
// lies within the low and high bounds (percent of 255; bounds in the wrong
// order let nothing pass). It is then turned in the (G, R) plane by the R
// angle, in the (R, B) plane by the B angle and in the (B, G) plane by the
// G angle, in that order, rescaled so that its largest component keeps its
// size, and weighted by U = 1 + (1 - angle / window) * change / 100, capped
// so that no channel passes 255. A window of 0 degrees weighs its colours as
// at angle 0.
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

class CTiledImage;
class CTimedProgressCtrl;
struct SELECTIONSTATE;

struct LOCALCOLORPARAMS
{
  COLORREF crReference = 0xFFFFFF; // red in the low byte
  double dWindow = 0;              // hue window, degrees 0 .. 180
  double dLow = 0, dHigh = 100;    // lightness bounds, percent
  double dChange = 0;              // lightness and saturation, percent -100 .. 100
  double dAngleR = 0, dAngleB = 0, dAngleG = 0; // degrees
};

// The rule of one parameter record, prepared once: the reference vector, the
// sines and cosines, and a small cache of the colours already worked out
// (so a layer of a few thousand colours costs the trigonometry once each):
// sets of two colours, each entry the colour + 1 << 24 (0 empty) in its low
// half and the changed colour in its high half. Not thread-safe: one object
// per thread.
class CLocalColorRule
{
public:
  explicit CLocalColorRule(const LOCALCOLORPARAMS& params, BOOL whiten = FALSE);

  // Whether the colour takes part (the window and lightness tests); angle
  // gets its angle to the reference in radians.
  BOOL Passes(BYTE blue, BYTE green, BYTE red, double* angle = nullptr) const;
  // One colour in place (B, G, R); TRUE when it changed. With whiten every
  // colour that takes part becomes white instead (the dialog's Selected).
  BOOL Apply(BYTE bgr[3]) const;
  // count pixels of B, G, R bytes in place, through the cache. Returns the
  // index of the first pixel that changed (count when none did) and puts
  // the last one's in *last.
  int MapPixels(BYTE* bgr, int count, int* last = nullptr);
  // count palette entries (B, G, R, reserved) in place.
  void MapPalette(RGBQUAD* palette, int count) const;
  // The changed colour of a raw colour (blue low), through the cache.
  std::uint32_t Lookup(std::uint32_t colour)
  {
    if (m_cache.empty()) // made on first use: most rules never need it
      m_cache.assign(std::size_t(kCacheSets) * 2, 0);
    const std::uint64_t key = colour | 1u << 24;
    std::uint64_t* set = &m_cache[(colour * 2654435761u >> 21 & (kCacheSets - 1)) * 2];
    if ((set[0] & 0xFFFFFFFF) == key)
      return std::uint32_t(set[0] >> 32);
    if ((set[1] & 0xFFFFFFFF) == key)
      return std::uint32_t(set[1] >> 32);
    return Miss(colour, set);
  }

private:
  static constexpr std::uint32_t kCacheSets = 2048; // a power of two
  std::uint32_t Miss(std::uint32_t colour, std::uint64_t* set);

  LOCALCOLORPARAMS m_params;
  BOOL m_bWhiten;
  double m_dWindow;         // radians
  double m_dCosWindow;      // a quick first test of the window
  double m_ref[3];          // the reference's vector, B, G, R
  double m_dRefLength;
  BYTE m_abRef[3];          // the reference as B, G, R
  double m_cos[3], m_sin[3]; // R, B, G boxes
  std::vector<std::uint64_t> m_cache;
};

// The pure rule for one colour (B, G, R in place).
void LocalColorChange(const LOCALCOLORPARAMS& params, BYTE bgr[3]);

// The distribution picture: a grid of width x height counts (cell y * width
// + x; width is s) of the colours that take part, each placed by how far its
// vector's angles to the B and to the R axis differ from the reference's,
// at 2 * window / s radians a cell, the reference in the middle (grey point
// 127 here). Points that fall outside the grid are dropped.
class CLocalColorGrid
{
public:
  CLocalColorGrid(const LOCALCOLORPARAMS& params, int width, int height);
  // Counts one colour that passed the rule's tests.
  void Count(BYTE blue, BYTE green, BYTE red, int* counts) const;

private:
  int m_nWidth, m_nHeight;
  double m_dScale;
  double m_dRefB, m_dRefR; // the reference's angles to the B and R axes
  BOOL m_bValid;
};

// Clears counts (width x height) and counts the colours of layer: the 256
// palette entries of an 8-bit layer; every pixel of a 24-bit one, or only the
// selected pixels (mask byte not 255) of the selection rectangle when sel is
// given; nothing for a 1-bit layer.
void LocalColorDistribution(const LOCALCOLORPARAMS& params, CTiledImage* layer, const SELECTIONSTATE* sel,
                            int* counts, int width, int height);

// OK's change of a layer, no undo step: every pixel of a 24-bit layer, row by
// row with progress (Esc throws IDS_USER_BREAK), or the palette of an 8-bit
// one; a 1-bit layer stays. Rows are changed in place in their tiles, and only
// tiles with changed pixels are written. Before a row changes, what it loses
// is saved: its changed runs with their old colours when they are long, else
// its changed span in a scratch image (CLayerBackup). On Esc or any failure
// the saved rows and the modified flag are put back before the failure goes
// on, so the layer is as it was; a failed allocation goes on as the memory
// exception.
void ApplyLocalColor(const LOCALCOLORPARAMS& params, CTiledImage* layer, CTimedProgressCtrl* progress);

// The strips of the dialog. A strip of client rectangle (left, top, right,
// bottom) of width w and height h uses the span left + h / 2 .. right - h / 2.
struct LOCALSTRIP
{
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Inside the strip (the drag test).
  BOOL Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  // Inside the span, the strip shrunk by h / 2 at either end (the press test).
  BOOL SpanContains(int x, int y) const;
};
// The hue window of x on the hue strip: the middle 0, either end 180
// (integer arithmetic, at most 180).
int HueStripWindow(const LOCALSTRIP& strip, int x);
// The lightness percentage of x on the lightness strip (integer arithmetic,
// neither raised nor lowered).
int LightStripValue(const LOCALSTRIP& strip, int x);
// The x of a marker at percent on the lightness strip.
int LightStripMarker(const LOCALSTRIP& strip, double percent);
// Which marker a press at x grabs: 2 the low one (which wins where both
// boxes overlap), 3 the high one, -1 none.
int LightStripGrab(const LOCALSTRIP& strip, int x, int y, double low, double high);
// The hue of column i (strip coordinates) of the hue strip's span for a
// reference of hue refHue, 0 .. 359; the reference's hue stands in the middle.
int HueStripColumnHue(int width, int height, int i, int refHue);
// The two window markers' x on the hue strip (strip coordinates): the
// right one, then the left one.
int HueStripMarkerRight(int width, int height, double window);
int HueStripMarkerLeft(int width, int height, double window);
