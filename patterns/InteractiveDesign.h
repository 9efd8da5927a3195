#pragma once
// The Interactive page's design search, without its window. The page holds
// one value per quantity (tile width and height, angle, oblique width) and a
// "Modifiable" flag for each; Design searches for a seamless design inside a
// tolerance box around the values that widens until a design is found, then
// collects further designs from boxes of other sizes. Every design found is
// listed once; the list is what the page's result combo shows.
#include "patterns/StripeFile.h"
#include "patterns/StripeLayout.h"

#include <functional>
#include <vector>

constexpr int IDS_DESIGN_FAILED = 155;   // "Failure in Design!"
constexpr int IDS_DESIGN_NO_MEMORY = 156; // "Out of Memory!"

class CInteractiveDesign
{
public:
  // Values in the page's unit; the angle in degrees (its sign chooses the
  // direction the stripes lean).
  double m_dHeight = 0.0;
  double m_dWidth = 0.0;
  double m_dAngle = 45.0;
  double m_dObliqueWidth = 0.0;
  BOOL m_bModifyHeight = FALSE;
  BOOL m_bModifyWidth = FALSE;
  BOOL m_bModifyAngle = TRUE;
  BOOL m_bModifyOblique = TRUE;
  unsigned m_nResolution = 300;
  int m_nUnit = 0; // 0 Pixel, 1 Inch, 2 mm
  BOOL m_bConstant = FALSE;
  int m_nDropMode = 0;
  unsigned m_nDropDen = 1;
  unsigned m_nDropNum = 1;
  int m_nRepeatFit = 1; // 0 NonRepeat, 1 Horizontal, 2 Vertical, 3 Both

  // The designs found by the last successful search; kept across failures.
  std::vector<StripeDesignRecord> m_aResults;
  int m_nSelected = -1; // into m_aResults; -1 when it is empty

  // The sheet's record, which a design writes.
  StripeDesignRecord* m_pRecord = nullptr;
  // Shows a message of the string table (155, 156); none when empty.
  std::function<void(int id)> m_showMessage;

  // The ideals of the running search, in pixels and degrees.
  double m_dObliqueIdeal = 0.0;
  double m_dAngleIdeal = 0.0;
  int m_nWidthIdeal = 0;
  int m_nHeightIdeal = 0;

  enum Outcome
  {
    NoStripes, // oblique width below a pixel: the record's oblique width is -1.0
    Failed,    // nothing found: list and record unchanged
    Found,     // the list holds the designs; the record is the selected entry
  };
  // The Design button. Uses layout for every calculation. Esc at the
  // search's progress throws IDS_USER_BREAK with list, choice and record
  // unchanged.
  Outcome Design(CStripeLayout& layout);

  // The steps of Design, exposed for the tests. Each Compute call runs on
  // the ranges set just before it.
  BOOL SearchWithTolerance(CStripeLayout& layout);
  void ExploreAlternatives(CStripeLayout& layout);
  void AddResult(const CStripeLayout& layout);
  // The selection after the list changed: entry 0, or -1 for an empty list;
  // the record becomes the selected entry.
  void SelectFirstResult();
  // A choice in the combo: the record becomes that entry.
  void SelectResult(int index);

private:
  void Message(int id) const
  {
    if (m_showMessage)
      m_showMessage(id);
  }
  void SetRanges(CStripeLayout& layout, double angleTol, double obliqueTol, int widthTol, int heightTol) const;
};
