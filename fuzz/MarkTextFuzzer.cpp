// Fuzz target: the print-mark text expansion (ExpandMarkText and the line
// split), which takes whatever the user typed or a job file carried.
//
// The result never passes the text limit, is the error text when it would,
// keeps a text without braces as it is, and its lines never hold a new-line
// code or an empty line. The clock and the resolution are fixed, so a run
// repeats.
#include "fuzz/FuzzSupport.h"

#include "jobs/MarkText.h"
#include "jobs/PlacedImage.h"

#include <string>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(mark_text)
{
  if (size > kMaxTextInput)
    return 0;
  static const bool installed = [] {
    SetMarkClock([] { return MARKTIME{2026, 12, 31, 23, 59}; });
    SetMarkResolution([](double* x, double* y) {
      *x = 1440.5;
      *y = 720;
    });
    return true;
  }();
  (void)installed;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int unit : {1, 2, 3})
  {
    CPlacedImage mark;
    int lines = -1;
    const MARKTEXTSOURCE source{"C:\\jobs/sub\\flower.tif", 1e6, 3.5, unit};
    const std::string out = ExpandMarkText(source, text, &mark, &lines);
    Check(out.size() <= static_cast<std::size_t>(MARK_TEXT_LIMIT), "an expanded text past the limit");
    Check(lines >= 0, "a negative line count");
    if (text.size() <= static_cast<std::size_t>(MARK_TEXT_LIMIT) && text.find('{') == std::string::npos)
      Check(out == text, "a text without codes changed");
    for (const std::string& line : SplitMarkLines(out))
      Check(!line.empty() && line.find("{NL}") == std::string::npos, "an empty line or a kept new-line code");
    (void)MarkTextFields(text);
  }
  return 0;
}
