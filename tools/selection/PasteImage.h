#pragma once
// The pixel work of the floating paste image, apart from the tool's
// interaction: the resampling of the source pair into the floating pair, the
// colour-key mask, and the stamp into a layer with its colour conversions and
// palette merge.
//
// Mask values of a pasted image: 255 outside the pasted shape, 254 hidden by
// a colour key, 0 pasted; a value below PASTE_OPAQUE_BELOW is shown and
// stamped, anything else is transparent.
#include "platform/core/Rounding.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTiledImage;

constexpr BYTE PASTE_OUTSIDE = 255;
constexpr BYTE PASTE_KEYED = 254;
constexpr int PASTE_OPAQUE_BELOW = 127;
// Scales below this leave no floating image.
constexpr double PASTE_MIN_SCALE = 0.05;
// The largest squared distance of two colours (3 x 255 x 255).
constexpr int PASTE_MAX_DISTANCE2 = 195075;

// The size of the floating image: the bounding box of the w x h source scaled
// by (sx, sy) and turned by angle (radians).
void FloatingSize(int w, int h, double sx, double sy, double angle, int* width, int* height);

// Builds the floating pair from the source pair: a copy at scale 1 and angle
// 0, a nearest-neighbour scaling while |angle| <= 0.001, the turned, scaled
// source otherwise (pixels mapping outside the source are mask 255). Leaves
// both outputs empty when the source or its mask is missing or a scale is
// below PASTE_MIN_SCALE. The turned path shows progress and throws
// IDS_USER_BREAK on Esc, with both outputs empty.
void TransformPasteSource(CTiledImage* src, CTiledImage* mask, double sx, double sy, double angle,
                          std::unique_ptr<CTiledImage>* outImage, std::unique_ptr<CTiledImage>* outMask);

// The threads the turned path builds the floating pair on, the calling one
// included: 0 (the start) lets the size choose, one a quarter million output
// pixels up to eight; any other count is taken as it is (the tests compare
// counts). Returns the count set before. The bytes are the same at any count.
int SetPasteThreads(int threads);

// A colour key as a COLORREF (red low) turned into the comparison form of
// palette entries and stored pixels: 0x00RRGGBB.
DWORD PasteKeyForm(COLORREF colour);

// Rewrites the source mask from the keys: 255 stays, everything else becomes
// 0, or 254 where a key decides so (include 0: only key colours are pasted;
// include 1: key colours are left out). The keys act only with selectColor
// and at least one key. The reserved bytes of the source palette are zeroed.
void BuildPasteMaskRows(CTiledImage* src, CTiledImage* mask, const COLORREF* keys, int count, int include,
                        BOOL selectColor);

// The stamp variant of a layer depth and a floating depth.
enum class PasteStamp { Copy, IndexedInto8, IndexedIntoRgb, RgbIntoIndexed, IndexedInto1 };
PasteStamp ChoosePasteStamp(int layerBits, int floatBits);

// TRUE when the floating image is 8-bit and its 256 entries equal the
// layer's in red, green and blue.
BOOL PalettesEqual(const CTiledImage& floating, const CTiledImage& layer);

// The floating image's palette entries in the order the mapping takes them:
// by pixel count, largest first, equal counts by the higher index; a 1-bit
// image gives entry 0 then entry 1 with counts 0.
struct PASTECANDIDATE
{
  int index;
  std::int64_t count;
};
std::vector<PASTECANDIDATE> PasteCandidates(CTiledImage& floating);

// The index of the layer palette entry (count entries) nearest to the colour
// (blue, green, red) by squared distance, strictly below the bound 195075;
// the first of equal entries; 0 when none is below.
int NearestPaletteIndex(const RGBQUAD* palette, int count, BYTE b, BYTE g, BYTE r);

// NearestPaletteIndex over one palette, remembering recent answers: a paste
// repeats few colours, and a whole palette search per pixel dominated the
// stamp and the preview. Same results as NearestPaletteIndex.
class CNearestIndexCache
{
public:
  CNearestIndexCache(const RGBQUAD* palette, int count) : m_pPalette(palette), m_nCount(count) {}
  BYTE Find(BYTE b, BYTE g, BYTE r)
  {
    const DWORD colour = b | (g << 8) | (static_cast<DWORD>(r) << 16);
    const std::size_t slot = ((colour * 2654435761u) >> 20) & (kSlots - 1);
    if (m_keys[slot] != (colour | kFilled))
    {
      m_keys[slot] = colour | kFilled;
      m_index[slot] = static_cast<BYTE>(NearestPaletteIndex(m_pPalette, m_nCount, b, g, r));
    }
    return m_index[slot];
  }

private:
  static constexpr std::size_t kSlots = 4096;
  static constexpr DWORD kFilled = 0x1000000;
  const RGBQUAD* m_pPalette;
  int m_nCount;
  std::vector<DWORD> m_keys = std::vector<DWORD>(kSlots, 0);
  std::vector<BYTE> m_index = std::vector<BYTE>(kSlots, 0);
};

// The map of floating indices onto an 8-bit layer: each candidate in turn
// takes the nearest layer entry not yet taken (Euclidean distance strictly
// below the square root of 195075), index 0 when none is left.
void BuildExclusiveIndexMap(CTiledImage& floating, const CTiledImage& layer, BYTE map[256]);

// Writes the floating image's most frequent colours into palette entries
// the 8-bit layer does not use, skipping colours a used entry holds; does
// nothing for a 24-bit floating image, another layer depth or equal palettes.
// Returns PalettesEqual.
BOOL MergePastePalette(CTiledImage& floating, CTiledImage& layer);

// Stamps the floating pair into the layer with its top-left pixel at (left,
// top) as one undo step (the layer must be the active one): pixels whose mask
// is below 127 are converted and written through the selection and the
// protected colours. samePalette makes the 8-bit map the identity. Nothing is
// written when the undo save is refused.
void StampPasteImage(CTiledImage& layer, CTiledImage& floating, CTiledImage& mask, int left, int top,
                     BOOL samePalette);
