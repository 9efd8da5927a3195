#pragma once
// The Automatic page's design, without its window: a minimum, an ideal and a
// maximum per quantity, in the page's unit (angles in degrees, the sign of
// the ideal angle choosing the direction the stripes lean), and one
// calculation.
#include "patterns/StripeFile.h"
#include "patterns/StripeLayout.h"

struct QUANTITYRANGE
{
  double dIdeal = 0.0;
  double dMax = 0.0;
  double dMin = 0.0;
};

class CAutomaticDesign
{
public:
  QUANTITYRANGE m_height;
  QUANTITYRANGE m_width;
  QUANTITYRANGE m_angle{45.0, 45.0, 45.0};
  QUANTITYRANGE m_oblique;
  int m_nUnit = 0;
  unsigned m_nResolution = 300;
  BOOL m_bConstant = FALSE;
  int m_nDropMode = 0;
  unsigned m_nDropDen = 1;
  unsigned m_nDropNum = 1;
  int m_nRepeatFit = 0;

  // The input the Design button accepts: angle minimum >= -90, maximum <= 90,
  // minimum <= ideal <= maximum for each quantity, oblique width minimum >= 0,
  // height and width minimum > 0, a resolution.
  bool IsValid() const;

  enum Outcome
  {
    NoStripes,   // ideal oblique width below a pixel: the record's oblique width is -1.0
    Failed,      // 155 "Failure in Design!"; the record unchanged
    OutOfMemory, // 156 "Out of Memory!"; the record unchanged
    Found,       // the record holds the design
  };
  Outcome Design(CStripeLayout& layout, StripeDesignRecord* record) const;
};
