#pragma once
// The first two pages of the check wizard without their windows: the
// horizontal and vertical stripe items with their unit and resolution
// (CCheckStripeModel), the step that turns them into pixels for the grid,
// and the crossing table of the colour page (BuildCrossingTable).
//
// Lengths of the model are in its unit (0 Pixel, 1 Inch, 2 mm) at its
// resolution; the arrays handed on to the later pages are in pixels. Calls
// that can refuse return the string id of their message, 0 when done.
#include "patterns/StripeFile.h"

#include <vector>

class CTiledImage;

constexpr int IDS_CHECK_SUM_ZERO = 176;   // "The Sum of Stripe Width Is Equal Zero!"
constexpr int IDS_CHECK_TRUE_COLOR = 177; // "Image is True Color!"
constexpr int IDS_CHECK_RESOLUTION = 171; // "Resolution(DPI) must be positive."

constexpr double CHECK_MAX_WIDTH = 9999999999999.0;
constexpr int CHECK_DEFAULT_ITEMS = 9;
constexpr double MM_TO_INCH = 0.03937007874015748;

// Lengths in pixels times this are lengths in the unit.
double CheckUnitFactor(int nUnit, unsigned nResolution);
// Multiplier that turns a length in unit `from` into unit `to`.
double CheckUnitConversion(int from, int to, unsigned nResolution);

// One entry of the colour page: where a horizontal stripe colour crosses a
// vertical one, the grid shows the object colour.
struct CrossingColor
{
  BYTE nHor = 0;
  BYTE nVer = 0;
  BYTE nObject = 0;
  bool operator==(const CrossingColor&) const = default;
};

// The distinct colours of the rows times those of the columns, each in the
// order of its first item. Equal colours keep their colour; a pair whose
// swapped pair came earlier takes that pair's object colour; any other gets
// the lowest index not yet standing as an object colour. Once no index
// below 255 is free, the rest get 255 rather than an index already in use.
std::vector<CrossingColor> BuildCrossingTable(const std::vector<StripeItem>& rows,
                                              const std::vector<StripeItem>& columns);

// Scales widths so that they add up to total. When they add up to 0 (or
// less) every width becomes total / count and IDS_CHECK_SUM_ZERO is
// returned; 0 otherwise.
int AdjustStripeWidths(std::vector<StripeItem>& items, double total);

// What Next on the stripe page hands on: both item lists, the offset and
// the two oblique widths, in pixels, and the messages the adjustment gave.
struct CHECKPIXELS
{
  std::vector<StripeItem> rows;
  std::vector<StripeItem> columns;
  double dOffset = 0;
  double dObliqueWidth1 = 0;
  double dObliqueWidth2 = 0;
  std::vector<int> messages;
};

class CCheckStripeModel
{
public:
  CCheckStripeModel(const StripeDesignRecord& record, unsigned nResolution, int nUnit);

  bool HasOblique() const { return m_record.dObliqueWidth > 0; }
  double UnitFactor() const { return CheckUnitFactor(m_nUnit, m_nResolution); }

  // The page's start on the current image: 177 for a 24-bit image. Without
  // oblique stripes the design takes the image's size and no drop. The item
  // lists start with their defaults and are adjusted; the messages of the
  // adjustments go to *messages.
  int Start(const CTiledImage& image, std::vector<int>* messages);

  int AdjustHorizontal() { return AdjustStripeWidths(m_rows, UnitFactor() * m_record.nHeight); }
  int AdjustVertical() { return AdjustStripeWidths(m_columns, UnitFactor() * m_record.nWidth); }
  // The two oblique widths to add up to the record's oblique width.
  int AdjustOblique();

  // A new item count of one direction (at least 1): the items up to the
  // smaller count stay, new ones have width 0 and colour 0 (rows) or 1
  // (columns); then the direction is adjusted. Returns that message or 0.
  int ResizeRows(int n);
  int ResizeColumns(int n);
  // Copy Hor. / Copy Ver.: only while both counts are equal; false otherwise.
  bool CopyRowsToColumns();
  bool CopyColumnsToRows();
  // A resolution of 0 is refused (false, nothing changes). With Inch or mm
  // every length follows, so that it describes the same pixels.
  bool SetResolution(unsigned nResolution);
  void SetUnit(int nUnit);
  // A new design from the stripe design sheet (Previous): the record, the
  // resolution and the unit; the items stay.
  void TakeSheet(const StripeDesignRecord& record, unsigned nResolution, int nUnit);

  // Next: the lists and the oblique values in pixels; the model keeps its
  // own values in its unit.
  CHECKPIXELS ToPixels() const;

  StripeDesignRecord m_record;
  unsigned m_nResolution = 300;
  int m_nUnit = 0;
  double m_dOffset = 0;
  double m_dObliqueWidth1 = 1.0;
  double m_dObliqueWidth2 = 1.0;
  std::vector<StripeItem> m_rows;    // horizontal items, top to bottom
  std::vector<StripeItem> m_columns; // vertical items, left to right

private:
  void ScaleLengths(double factor);
};

// Next on the stripe page goes to the colour page only for a design without
// oblique stripes whose rows or columns use more than one colour.
bool NeedsColorPage(const StripeDesignRecord& record, const std::vector<StripeItem>& rows,
                    const std::vector<StripeItem>& columns);
