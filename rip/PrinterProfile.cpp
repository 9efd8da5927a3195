#include "rip/PrinterProfile.h"

#include "jobs/JobUnits.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string GetCurrentPrinterName()
{
  return GetProfileString("DigitalPrinter", "PrinterName", "");
}

int ProfileLengthToDots(const std::string& section, const char* key, double defaultMm, int dpi)
{
  // The number at the start of the text, in the C locale whatever the
  // desktop's.
  const std::string text = GetProfileString(section.c_str(), key, "");
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t')
    ++begin;
  if (*begin == '+')
    ++begin;
  double mm = 0;
  const auto [end, error] = std::from_chars(begin, text.c_str() + text.size(), mm);
  if (error != std::errc() || end == begin || !std::isfinite(mm))
    mm = defaultMm;
  // Lengths become dots by truncating mm x dpi / 25.4; a value no media has
  // is cut to what an int holds.
  return std::max(MillimetresToDots(mm, dpi), 0);
}
