// Numbers as text in the C locale's form under a desktop locale whose
// decimal separator is a comma, and that locale left as it was.
#include "platform/core/CLocaleText.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(CLocaleTextTest, NumbersKeepTheDecimalPointUnderACommaLocale)
{
  CCommaLocale comma;
  REQUIRE_COMMA_LOCALE(comma);
  EXPECT_EQ(CLocaleFormat("%f", 0.5), "0.500000");
  EXPECT_EQ(CLocaleFormat("%g %.2f %d", 7.5, -1.125, 3), "7.5 -1.12 3");
  // Longer than any buffer of its own: the whole text.
  const std::string wide = CLocaleFormat("%0300.1f", 2.5);
  EXPECT_EQ(wide.size(), 300u);
  EXPECT_EQ(wide.substr(295), "002.5");
  char buffer[8];
  EXPECT_EQ(CLocaleSnprintf(buffer, sizeof buffer, "%.3f", 12.25), 6);
  EXPECT_STREQ(buffer, "12.250");

  const struct
  {
    const char* text;
    double value;
    int used; // characters the conversion took
  } cases[] = {
    {"0.5", 0.5, 3},      {" 595.5 842", 595.5, 6}, {"+7.25e1x", 72.5, 7},
    {"7,5", 7.0, 1},      {"steep", 0.0, 0},        {"-.5", -0.5, 3},
  };
  for (const auto& c : cases)
  {
    char* end = nullptr;
    EXPECT_DOUBLE_EQ(CLocaleStrtod(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.used) << c.text;
    EXPECT_FLOAT_EQ(CLocaleStrtof(c.text), static_cast<float>(c.value)) << c.text;
  }

  // The thread's own locale is untouched.
  char own[16];
  std::snprintf(own, sizeof own, "%.1f", 1.5);
  EXPECT_STREQ(own, "1,5");
}

} // namespace
