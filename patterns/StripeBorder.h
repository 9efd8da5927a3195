#pragma once
// The stripe-and-border designer without its window: one entry per palette
// index the current image uses (an image colour), each with a stripe colour
// per stripe item and a border (colour, mode, width); the item widths, the
// offset, the unit and resolution and the symmetry; and the generation that
// fills every area of an image colour with the stripes of the design in that
// colour's stripe colours and draws the borders along the boundaries between
// image colours.
//
// The dialog (patterns/gui/StripeBorderDialog.h) keeps one of these and
// shows the messages whose string ids the calls return; 0 means done.
#include "patterns/StripeFile.h"

#include <cstddef>
#include <vector>

class CTiledImage;
class CTimedProgressCtrl;
struct StripeBorderValues;

constexpr int IDS_STRIPE_TARGET_MISMATCH = 174; // "Design Data(Width, Height or Bit) is inconformity with Current Image"
constexpr int IDS_STRIPE_NO_BUFFER = 175;       // "No Buffer!"
constexpr int IDS_STRIPE_SUM_ZERO = 176;        // "The Sum of Stripe Width Is Equal Zero!"
constexpr int IDS_STRIPE_TRUE_COLOR = 177;      // "Image is True Color!"
constexpr int IDS_STRIPE_COLOR_255_USED = 178;  // "Color 255 is used in this Image!"
constexpr int IDS_STRIPE_RESOLUTION = 171;      // "Resolution(DPI) must be positive."
// Generate stopped on Esc: no message.
constexpr int STRIPE_GENERATE_CANCELLED = -1;

constexpr double STRIPE_MAX_LENGTH = 999999999999999.0; // offset and border widths
constexpr unsigned STRIPE_MIN_ITEMS = 2;

// Scratch memory a generation pass may take at most; a request above it, or
// one the system refuses, ends the pass with "No Buffer!".
constexpr std::size_t STRIPE_SCRATCH_LIMIT = std::size_t{1} << 30;

struct StripeColorItem
{
  BYTE nBorderColor = 0;   // palette index; default the image colour
  int nBorderMode = 0;     // 0 Inner, 1 Middle, 2 Outer
  double dBorderWidth = 0; // in the unit; 0 no border
  BYTE nImageColor = 0;    // the palette index the entry stands for
  int nBorderRadius = 0;   // pixels, set by the border pass
};

// What Set All copies from the remembered entry to every entry.
enum class StripeCell
{
  StripeColor, // the stripe colour of one item (the item argument)
  BorderWidth,
  BorderColor,
  BorderMode,
};

class CStripeBorderModel
{
public:
  // Dialog start on the current image: the image colours (pixels inside the
  // image only), the free colour, the default entries, N and the widths.
  // Returns 0, 177 for a 24-bit image, 178 when every index is used.
  int Start(CTiledImage& image);

  bool HasDesign() const { return m_record.dObliqueWidth > 0; }
  // Pixels per unit.
  double PixelsPerUnit() const;
  std::size_t Count() const { return m_items.size(); }
  unsigned ItemCount() const { return m_nItems; }
  BYTE* StripeColors(std::size_t entry) { return m_colors.data() + entry * m_nItems; }
  const BYTE* StripeColors(std::size_t entry) const { return m_colors.data() + entry * m_nItems; }

  // A new stripe item count: below 2 keeps the old count and returns false.
  // Otherwise every entry keeps its first colours up to the smaller count
  // and gets the image colour for new items, and the widths are reset.
  bool ResizeStripeItems(unsigned n);
  // Every width = oblique width in the unit / N.
  void ResetWidths();
  // Scales the widths to add up to the oblique width in the unit; 176 (and
  // the widths reset) when they add up to 0 or less.
  int Adjust();
  void SetAll(std::size_t entry, StripeCell cell, unsigned item = 0);
  // A new resolution: false for 0 (nothing changes). With a unit other than
  // Pixel the offset, border widths and item widths follow it.
  bool SetResolution(unsigned resolution);
  void SetUnit(int unit);
  // 0, or 174 when the image is 24-bit or the design's size is not its size.
  int CheckTargetImage(const CTiledImage* image) const;
  // The palette indices a result can hold: every stripe colour and the
  // border colour of every entry with a border; ascending, each once.
  std::vector<BYTE> ResultColors() const;

  // The stripe-and-border file. Taking one: its record always; the rest
  // only from a stripe-and-border file, whose entries replace the scanned
  // ones.
  StripeBorderDesign ToDesign() const;
  void TakeDesign(const StripeBorderDesign& design);

  // Generation into dst (the source's size; its depth, or 1-bit). Returns 0,
  // 175 or 176, or STRIPE_GENERATE_CANCELLED on Esc. dst is complete only
  // after 0; the repeat flags of both images are as before in every case.
  int Generate(CTiledImage* dst, CTiledImage* src, BYTE firstColor);

  StripeDesignRecord m_record;
  unsigned m_nItems = 0;
  double m_dOffset = 0;
  unsigned m_nResolution = 300;
  int m_nUnit = 0;
  int m_nSymmetry = 0; // 0 None, 1 Sequence, 2 Reverse
  std::vector<double> m_widths;
  std::vector<StripeColorItem> m_items;
  std::vector<BYTE> m_colors; // Count() x ItemCount()
  // Value of the pixels outside the image; 2 for a 1-bit image (no pixel
  // holds it).
  BYTE m_nFreeColor = 255;
  std::size_t m_nScratchLimit = STRIPE_SCRATCH_LIMIT;
  // The border pass square by square through the images' rectangles even
  // where the band of rows in memory would do: the plain form of the rule,
  // which the band pass must match byte for byte.
  bool m_bBorderBySquares = false;

private:
  int StripePass(CTiledImage* dst, CTiledImage* src, BYTE firstColor);
  // copyFirst: dst is still to become a copy of src (no stripes).
  int BorderPass(CTiledImage* dst, CTiledImage* src, BYTE firstColor, bool copyFirst);
  // from: the image whose pixels dst starts with (dst, or src for a copy).
  int BorderPassInBand(CTiledImage* dst, CTiledImage* src, CTiledImage* from, const StripeBorderValues& bv, int F,
                       CTimedProgressCtrl& progress);
  void ScaleLengths(double factor);
};

// The image colours of an 8-bit image: used[v] for every value a pixel
// inside the image holds.
void ScanImageColors(CTiledImage& image, bool used[256]);
// The free colour for those: 255 when unused, else the lowest unused index;
// -1 when every index is used.
int FindFreeColor(const bool used[256]);
