#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

class ColorModelsTest : public ::testing::Test
{
protected:
  void SetUp() override { g_paintContext.Reset(); }
  void TearDown() override { g_paintContext.Reset(); }
};

struct HsvCase
{
  DWORD stored; // 0x00RRGGBB
  int h, s, v;
};

TEST_F(ColorModelsTest, RgbToHsvExamples)
{
  const HsvCase cases[] = {
      {0x00FFFF00, 60, 255, 255},  // yellow
      {0x0000FFFF, 180, 255, 255}, // cyan
      {0x00808080, 0, 0, 128},     // grey: no hue, no saturation
      {0x00000000, 0, 0, 0},
      {0x00FF0000, 0, 255, 255},   // red
      {0x00FF00FF, 300, 255, 255}, // magenta: red wins the tie with blue
      {0x000000FF, 240, 255, 255}, // blue
      {0x0000FF00, 120, 255, 255}, // green
      {0x00FF8000, 30, 255, 255},  // orange: (128 - 0) * 60 div 255
      {0x00804020, 20, 191, 128},  // R max, G mid: (64 - 32) * 60 div 96; 96 * 255 div 128
  };
  for (const HsvCase& c : cases)
  {
    int hsv[3];
    RgbToHsv(c.stored, hsv);
    EXPECT_EQ(hsv[0], c.h) << std::hex << c.stored;
    EXPECT_EQ(hsv[1], c.s) << std::hex << c.stored;
    EXPECT_EQ(hsv[2], c.v) << std::hex << c.stored;
  }
}

TEST_F(ColorModelsTest, HsvToRgbWritesBlueGreenRed)
{
  BYTE out[3];
  HsvToRgb(HUE_UNDEFINED, 200, 90, out);
  EXPECT_EQ(out[0], 90);
  EXPECT_EQ(out[1], 90);
  EXPECT_EQ(out[2], 90);

  HsvToRgb(-30, 255, 255, out); // hue 330: sector 5, x = 127
  EXPECT_EQ(out[2], 255) << "R";
  EXPECT_EQ(out[1], 0) << "G";
  EXPECT_EQ(out[0], 128) << "B";

  HsvToRgb(120, 0, 77, out); // no saturation: grey
  EXPECT_EQ(out[0], 77);
  EXPECT_EQ(out[2], 77);

  HsvToRgb(480, 255, 255, out); // 480 is hue 120: pure green
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
}

TEST_F(ColorModelsTest, HslExamples)
{
  int hsl[3];
  RgbToHsl(0x000000FF, hsl); // COLORREF red
  EXPECT_EQ(hsl[0], 0);
  EXPECT_EQ(hsl[1], 255);
  EXPECT_EQ(hsl[2], 127);

  RgbToHsl(RGB(200, 200, 200), hsl);
  EXPECT_EQ(hsl[0], 0);
  EXPECT_EQ(hsl[1], 0);
  EXPECT_EQ(hsl[2], 200);

  RgbToHsl(RGB(255, 128, 128), hsl); // sum 383 >= 256: d * 255 div (510 - sum)
  EXPECT_EQ(hsl[1], 255);
  EXPECT_EQ(hsl[2], 191);

  BYTE out[3];
  HslToRgb(120, 255, 128, out); // t = 254, c = 254, M = 255, m = 1
  EXPECT_EQ(out[0], 1) << "R";
  EXPECT_EQ(out[1], 255) << "G";
  EXPECT_EQ(out[2], 1) << "B";

  HslToRgb(360, 255, 128, out); // hue 360 is hue 0: red
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 1);

  HslToRgb(HUE_UNDEFINED, 255, 40, out);
  EXPECT_EQ(out[0], 40);
  EXPECT_EQ(out[1], 40);
  EXPECT_EQ(out[2], 40);

  EXPECT_EQ(GetLightness(RGB(10, 200, 30)), 105);
}

// Going to a model and back lands near the start colour: a swapped sector or
// channel would miss by far more than the truncation of the integer models.
TEST_F(ColorModelsTest, HsvAndHslRoundTripCloseToTheColour)
{
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n)
  {
    const int r = rng() & 0xFF, g = rng() & 0xFF, b = rng() & 0xFF;
    int hsv[3];
    RgbToHsv((static_cast<DWORD>(r) << 16) | (g << 8) | b, hsv);
    BYTE bgr[3];
    HsvToRgb(hsv[0], hsv[1], hsv[2], bgr);
    EXPECT_NEAR(bgr[2], r, 6);
    EXPECT_NEAR(bgr[1], g, 6);
    EXPECT_NEAR(bgr[0], b, 6);

    int hsl[3];
    RgbToHsl(RGB(r, g, b), hsl);
    BYTE rgb[3];
    HslToRgb(hsl[0], hsl[1], hsl[2], rgb);
    EXPECT_NEAR(rgb[0], r, 6);
    EXPECT_NEAR(rgb[1], g, 6);
    EXPECT_NEAR(rgb[2], b, 6);
  }
}

TEST_F(ColorModelsTest, GreyWeightsAndRounding)
{
  EXPECT_EQ(RgbToGray(255, 255, 255), 255);
  EXPECT_EQ(RgbToGray(100, 50, 20), 62); // 30 + 29.5 + 2.2 + 0.5 = 62.2
  EXPECT_EQ(RgbToGray(0, 0, 0), 0);
  EXPECT_EQ(RgbToGray(5, 0, 0), 2);           // 1.5 + 0.5
  EXPECT_EQ(RgbToGray(0x1FF, 0x100, 0), 77); // low bytes 255, 0, 0: 76.5 + 0.5
}

TEST_F(ColorModelsTest, BlackGenerationTables)
{
  // The paint context's defaults: black generation the identity, under-colour
  // removal all of K.
  for (int i = 0; i < 256; ++i)
  {
    EXPECT_EQ(g_paintContext.m_abBlackGeneration[i], i);
    EXPECT_EQ(g_paintContext.m_abUnderColorRemoval[i], i);
  }

  BYTE bg[256], ucr[256];
  BuildBlackGenerationTables(bg, ucr, 50, TRUE, 50);
  EXPECT_EQ(ucr[255], 128); // (50 + 255 * 50) div 100
  EXPECT_EQ(ucr[1], 1);     // 0.5 rounds up
  const int s = (50 * 255 + 50) / 100; // 128
  EXPECT_EQ(bg[s - 1], 0);
  EXPECT_EQ(bg[s], 0);
  EXPECT_EQ(bg[255], 255);
  for (int j = s + 1; j < 256; ++j)
    EXPECT_GE(bg[j], bg[j - 1]);

  BuildBlackGenerationTables(bg, ucr, 100, TRUE, 100);
  EXPECT_EQ(bg[254], 0);
  EXPECT_EQ(bg[255], 255) << "pure black keeps full K with a black start of 100 %";

  BuildBlackGenerationTables(bg, ucr, 0, FALSE, 100);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(bg[i], 0);
}

TEST_F(ColorModelsTest, CmykWithTheDefaultTables)
{
  BYTE cmyk[4];
  g_paintContext.RgbToCmyk(0x00000000, cmyk);
  EXPECT_EQ(cmyk[0], 255);
  EXPECT_EQ(cmyk[1], 255);
  EXPECT_EQ(cmyk[2], 255);
  EXPECT_EQ(cmyk[3], 0);

  // R 200, G 100, B 50: C 55, M 155, Y 205, k = 55 all moved to K.
  g_paintContext.RgbToCmyk(0x00C86432, cmyk);
  EXPECT_EQ(cmyk[0], 255);
  EXPECT_EQ(cmyk[1], 255 - 100);
  EXPECT_EQ(cmyk[2], 255 - 150);
  EXPECT_EQ(cmyk[3], 255 - 55);

  BYTE bgr[3];
  g_paintContext.CmykToBgr(0xFF000000, bgr); // K 255
  EXPECT_EQ(bgr[0], 0);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 0);
  g_paintContext.CmykToBgr(0x00CD9B00, bgr); // C 0, M 155, Y 205, K 0
  EXPECT_EQ(bgr[2], 255);
  EXPECT_EQ(bgr[1], 100);
  EXPECT_EQ(bgr[0], 50);
  g_paintContext.CmykToBgr(0x40C8C8C8, bgr); // C, M, Y 200 + u 64: clamped
  EXPECT_EQ(bgr[0], 0);
}

TEST_F(ColorModelsTest, LabToBgrExamples)
{
  BYTE out[3];
  LabToBgr(50, 0, 0, out);
  EXPECT_EQ(out[0], 119);
  EXPECT_EQ(out[1], 119);
  EXPECT_EQ(out[2], 119);
  LabToBgr(0, 0, 0, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_DOUBLE_EQ(g_paintContext.LinearToSrgb(0.0), 1.0 / 1023);
}

// The tone table's last step used to divide an index of 1024 by 1023, so the
// encoded white was 1024/1023 and white was reported out of gamut.
TEST_F(ColorModelsTest, WhiteAndBlackAreInGamut)
{
  EXPECT_DOUBLE_EQ(g_paintContext.LinearToSrgb(1.0), 1.0);
  EXPECT_DOUBLE_EQ(g_paintContext.LinearToSrgb(5.0), 1.0);
  double prev = 0;
  for (int i = 0; i <= 1000; ++i)
  {
    const double v = g_paintContext.LinearToSrgb(i / 1000.0);
    EXPECT_GE(v, prev);
    EXPECT_LE(v, 1.0);
    prev = v;
  }

  BYTE out[3] = {1, 1, 1};
  int inGamut = -1;
  LabToBgrChecked(100, 0, 0, out, &inGamut);
  EXPECT_EQ(inGamut, 1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 255);
  LabToBgrChecked(0, 0, 0, out, &inGamut);
  EXPECT_EQ(inGamut, 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  LabToBgrChecked(50, 0, 0, out, &inGamut);
  EXPECT_EQ(inGamut, 1);
  EXPECT_EQ(out[1], 119);
}

TEST_F(ColorModelsTest, ColoursOutsideTheDisplayAreOutOfGamut)
{
  BYTE out[3];
  int inGamut = -1;
  // Far too saturated: linear red above 1.
  LabToBgrChecked(90, 100, 0, out, &inGamut);
  EXPECT_EQ(inGamut, 0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 255);

  // A green no display shows: linear red below 0 while no channel reaches
  // the top, which a test on the clamped encoded values cannot see.
  const double lab[3] = {50, -80, 0};
  double linear[3];
  g_paintContext.LabToLinearRgb(linear, lab);
  ASSERT_LT(linear[0], 0.0);
  ASSERT_LT(linear[1], 0.99);
  LabToBgrChecked(50, -80, 0, out, &inGamut);
  EXPECT_EQ(inGamut, 0);

  // A moderate colour stays in.
  LabToBgrChecked(60, 20, 20, out, &inGamut);
  EXPECT_EQ(inGamut, 1);
  BYTE plain[3];
  LabToBgr(60, 20, 20, plain);
  EXPECT_EQ(out[0], plain[0]);
  EXPECT_EQ(out[2], plain[2]);
  EXPECT_GT(out[2], out[0]) << "reddish: more red than blue";
}

TEST_F(ColorModelsTest, TablesOfTheLabConversion)
{
  EXPECT_EQ(g_paintContext.m_awLinearTable[0], 0);
  EXPECT_EQ(g_paintContext.m_awLinearTable[1], 4); // 1/1024 / 12.92 * 65535 = 4.95
  EXPECT_EQ(g_paintContext.m_awLinearTable[512], static_cast<int>(std::floor(SrgbToLinear(0.5) * 65535)));
  EXPECT_NEAR(SrgbToLinear(0.5), 0.214041, 1e-6);
  EXPECT_NEAR(SrgbToLinear(0.04), 0.04 / 12.92, 1e-12);

  // XYZ of D50 white from Lab (100, 0, 0) is the white point.
  const double lab[3] = {100, 0, 0};
  double xyz[3];
  g_paintContext.LabToXyz(lab, xyz);
  EXPECT_NEAR(xyz[0], 0.964294, 1e-9);
  EXPECT_NEAR(xyz[1], 1.0, 1e-9);
  EXPECT_NEAR(xyz[2], 0.825104, 1e-9);
  const double dark[3] = {-5, 10, 10};
  g_paintContext.LabToXyz(dark, xyz);
  EXPECT_EQ(xyz[0], 0.0);
  EXPECT_EQ(xyz[2], 0.0);

  // m_adXyzToRgb undoes the stored primaries: red's XYZ gives linear (1, 0, 0).
  const double* red = g_paintContext.m_adRgbToXyz;
  const double* m = g_paintContext.m_adXyzToRgb;
  for (int row = 0; row < 3; ++row)
    EXPECT_NEAR(m[3 * row] * red[0] + m[3 * row + 1] * red[1] + m[3 * row + 2] * red[2], row == 0 ? 1.0 : 0.0, 1e-9);
}

TEST_F(ColorModelsTest, InvertMatrix3)
{
  // Needs a row exchange: the first column's largest entry is in row 2.
  const double src[9] = {0, 2, 1, 1, 0, 0, 3, 0, 1};
  double copy[9];
  std::copy(std::begin(src), std::end(src), copy);
  double inv[9];
  ASSERT_EQ(CPaintContext::InvertMatrix3(copy, inv), 1);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(copy[i], src[i]) << "the caller's matrix is left alone";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
    {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += src[3 * r + k] * inv[3 * k + c];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
    }

  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  EXPECT_EQ(CPaintContext::InvertMatrix3(singular, inv), -1);

  double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, out[3];
  CPaintContext::SubtractVec3(b, a, out);
  EXPECT_EQ(out[2], 3);
  CPaintContext::ScaleVec3(a, 2, out);
  EXPECT_EQ(out[1], 4);
  CPaintContext::DivideVec3(b, 2, out);
  EXPECT_EQ(out[0], 2);
  CPaintContext::SwapVec3(a, b);
  EXPECT_EQ(a[0], 4);
  EXPECT_EQ(b[2], 3);
}

} // namespace
