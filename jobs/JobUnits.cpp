#include "jobs/JobUnits.h"

#include <climits>
#include <cmath>

int TruncateCount(double v)
{
  if (std::isnan(v))
    return 0;
  // Layout values are bounded, but a damaged job must not make the
  // conversion undefined.
  if (!(v < INT_MAX))
    return INT_MAX;
  if (!(v > INT_MIN))
    return INT_MIN;
  const double nearest = std::nearbyint(v);
  if (std::fabs(v - nearest) <= UNIT_ROUNDING_TOLERANCE)
    return static_cast<int>(nearest);
  return static_cast<int>(v);
}

int MillimetresToDots(double mm, double dpi)
{
  return TruncateCount(mm * dpi * INCHES_PER_MILLIMETRE);
}

int CentimetresToPixels(double cm, double dpi)
{
  return TruncateCount(cm * dpi * INCHES_PER_CENTIMETRE);
}
