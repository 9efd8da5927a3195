#pragma once
// What the stripe design sheet writes about a design: the three Design Data
// texts and the lines of the Interactive page's result list. Lengths are
// shown in the page's unit (0 Pixel, 1 Inch, 2 mm) at its resolution.
#include "patterns/StripeFile.h"

#include <string>

struct DESIGNDATATEXTS
{
  std::string strImage;   // "Image:" - size and drop
  std::string strStripe;  // "Obl. Stripe:" - oblique width, constant
  std::string strAngle;   // the line below - angle and repeat
};

// Empty texts when the record holds no design (oblique width 0 or less).
DESIGNDATATEXTS FormatDesignData(const StripeDesignRecord& record, int nUnit, double dResolution);
// One line of the result list.
std::string FormatResultLine(const StripeDesignRecord& record, int nUnit, double dResolution);
