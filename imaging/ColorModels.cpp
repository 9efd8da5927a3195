// Colour models: the free conversions and the paint context's CMYK and Lab
// conversions, which use its tables.
#include "imaging/ColorModels.h"

#include "imaging/PaintContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum Channel
{
  kRed,
  kGreen,
  kBlue
};

// Hue 0..359 and the spread of the three channels. Red wins a tie with blue
// for the maximum, green never wins a tie: the hue of a colour with two equal
// top channels depends on it, and the colour controls show these values.
struct HueResult
{
  int hue;
  int max;
  int min;
  int d;
};

HueResult Hue(int r, int g, int b)
{
  int maxV, minV, midV;
  Channel maxC, minC, midC;
  if (r < b)
  {
    maxV = b, maxC = kBlue;
    minV = r, minC = kRed;
  }
  else
  {
    maxV = r, maxC = kRed;
    minV = b, minC = kBlue;
  }
  if (g < minV)
  {
    midV = minV, midC = minC;
    minV = g, minC = kGreen;
  }
  else if (g > maxV)
  {
    midV = maxV, midC = maxC;
    maxV = g, maxC = kGreen;
  }
  else
  {
    midV = g, midC = kGreen;
  }
  (void)minC;
  const int d = maxV - minV;
  if (d == 0)
    return {0, maxV, minV, 0};

  int hue = 0;
  switch (maxC)
  {
  case kRed: hue = midC == kGreen ? (midV - minV) * 60 / d : (maxV - midV) * 60 / d + 300; break;
  case kGreen: hue = midC == kRed ? (maxV - midV) * 60 / d + 60 : (midV - minV) * 60 / d + 120; break;
  case kBlue: hue = midC == kGreen ? (maxV - midV) * 60 / d + 180 : (midV - minV) * 60 / d + 240; break;
  }
  return {std::clamp(hue, 0, 359), maxV, minV, d};
}

// A hue brought into 0..359.
int WrapHue(int h)
{
  h %= 360;
  return h < 0 ? h + 360 : h;
}

BYTE ClampByte(int v)
{
  return static_cast<BYTE>(std::clamp(v, 0, 255));
}

// Components of SrgbToLinear and the inverse of the Lab companding, kept as
// the exact factors the tone table was built with.
constexpr double kSrgbScale = 0.9478672985781991;   // 1 / 1.055
constexpr double kSrgbOffset = 0.05213270142180095; // 0.055 / 1.055
constexpr double kSrgbLinear = 0.07739938080495357; // 1 / 12.92
constexpr double kLabEpsilon = 0.2068927064827586;  // 6 / 29
constexpr double kLabOffset = 0.13793103448275862;  // 4 / 29
constexpr double kLabSlope = 0.1284191601386927;    // 108 / 841

double LabF(double f)
{
  if (f > kLabEpsilon)
    return f * f * f;
  double v = (f - kLabOffset) * kLabSlope;
  return v < 0.0 ? 0.0 : v;
}

// The encoded value of linear light without clamping, for the gamut test.
double EncodeUnclamped(double v)
{
  if (v <= 0.0031308)
    return v * 12.92;
  return 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// A channel is displayable when its encoded value rounds to a byte 0..255.
// The matrices are given to six digits, so reference white comes out of them
// a thousandth above 1; that still rounds to 255.
constexpr double kGamutSlack = 0.5 / 255.0;

} // namespace

void RgbToHsv(DWORD storedPixel, int hsv[3])
{
  const int r = (storedPixel >> 16) & 0xFF, g = (storedPixel >> 8) & 0xFF, b = storedPixel & 0xFF;
  HueResult h = Hue(r, g, b);
  hsv[0] = h.hue;
  hsv[1] = h.d == 0 ? 0 : h.d * 255 / h.max;
  hsv[2] = h.max;
}

void HsvToRgb(int h, int s, int v, BYTE out[3])
{
  if (h == HUE_UNDEFINED || s == 0)
  {
    out[0] = out[1] = out[2] = static_cast<BYTE>(v);
    return;
  }
  h = WrapHue(h);
  const int sector = h / 60, f = h % 60;
  const int c = v * s / 255, m = v - c, x = f * c / 60;
  int r = 0, g = 0, b = 0;
  switch (sector)
  {
  case 0: r = v, g = m + x, b = m; break;
  case 1: r = v - x, g = v, b = m; break;
  case 2: r = m, g = v, b = m + x; break;
  case 3: r = m, g = v - x, b = v; break;
  case 4: r = m + x, g = m, b = v; break;
  default: r = v, g = m, b = v - x; break;
  }
  out[0] = static_cast<BYTE>(b);
  out[1] = static_cast<BYTE>(g);
  out[2] = static_cast<BYTE>(r);
}

int GetLightness(DWORD colour)
{
  const int c0 = colour & 0xFF, c1 = (colour >> 8) & 0xFF, c2 = (colour >> 16) & 0xFF;
  return (std::max({c0, c1, c2}) + std::min({c0, c1, c2})) / 2;
}

void RgbToHsl(COLORREF colour, int hsl[3])
{
  HueResult h = Hue(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  const int sum = h.max + h.min;
  hsl[0] = h.hue;
  if (h.d == 0)
    hsl[1] = 0;
  else
    hsl[1] = sum < 256 ? h.d * 255 / sum : h.d * 255 / (510 - sum);
  hsl[2] = sum / 2;
}

void HslToRgb(int h, int s, int l, BYTE out[3])
{
  if (h == HUE_UNDEFINED || s == 0)
  {
    out[0] = out[1] = out[2] = static_cast<BYTE>(l);
    return;
  }
  // Any hue is taken modulo 360 (a hue of 360 is hue 0).
  h = WrapHue(h);
  const int t = 2 * l < 256 ? 2 * l : 510 - 2 * l;
  const int c = s * t / 255;
  const int M = (2 * l + c) / 2, m = M - c;
  const int sector = h / 60, x = c * (h % 60) / 60;
  int r = 0, g = 0, b = 0;
  switch (sector)
  {
  case 0: r = M, g = m + x, b = m; break;
  case 1: r = M - x, g = M, b = m; break;
  case 2: r = m, g = M, b = m + x; break;
  case 3: r = m, g = M - x, b = M; break;
  case 4: r = m + x, g = m, b = M; break;
  default: r = M, g = m, b = M - x; break;
  }
  out[0] = static_cast<BYTE>(r);
  out[1] = static_cast<BYTE>(g);
  out[2] = static_cast<BYTE>(b);
}

int RgbToGray(int r, int g, int b)
{
  const double v = 0.30 * (r & 0xFF) + 0.59 * (g & 0xFF) + 0.11 * (b & 0xFF) + 0.5;
  return std::min(static_cast<int>(v), 255);
}

void BuildBlackGenerationTables(BYTE blackGeneration[256], BYTE underColorRemoval[256], int blackStart, BOOL enable,
                                int ucr)
{
  for (int i = 0; i < 256; ++i)
    underColorRemoval[i] = ClampByte((50 + i * ucr) / 100);

  std::memset(blackGeneration, 0, 256);
  if (!enable)
    return;
  const int s = std::clamp((blackStart * 255 + 50) / 100, 0, 255);
  // A ramp from 0 at the black start to 255 at 255, rounded to nearest. With
  // a black start of 100 % the ramp is empty; pure black still gets full K,
  // as with every other black start.
  if (s < 255)
    for (int j = s; j < 256; ++j)
      blackGeneration[j] = ClampByte(((255 - s) / 2 + (j - s) * 255) / (255 - s));
  else
    blackGeneration[255] = 255;
}

double SrgbToLinear(double x)
{
  if (x >= 0.04045)
    return std::pow(x * kSrgbScale + kSrgbOffset, 2.4);
  return x * kSrgbLinear;
}

void LabToBgr(double L, double a, double b, BYTE* out)
{
  const double lab[3] = {L, a, b};
  double rgb[3];
  g_paintContext.LabToRgb(rgb, lab);
  out[2] = static_cast<BYTE>(static_cast<int>(rgb[0] * 255));
  out[1] = static_cast<BYTE>(static_cast<int>(rgb[1] * 255));
  out[0] = static_cast<BYTE>(static_cast<int>(rgb[2] * 255));
}

void LabToBgrChecked(double L, double a, double b, BYTE* out, int* inGamut)
{
  // Judged before the tone table: its results are clamped to 1/1023..1 and
  // so cannot tell a displayable colour from one outside the display's gamut.
  const double lab[3] = {L, a, b};
  double linear[3];
  g_paintContext.LabToLinearRgb(linear, lab);
  for (double v : linear)
  {
    const double e = EncodeUnclamped(v);
    if (!(e >= -kGamutSlack && e <= 1.0 + kGamutSlack))
    {
      out[0] = out[1] = out[2] = 255;
      *inGamut = 0;
      return;
    }
  }
  LabToBgr(L, a, b, out);
  *inGamut = 1;
}

// --- The paint context's colour tables ---------------------------------------

void CPaintContext::BuildBlackGeneration(int blackStart, BOOL enable, int ucr)
{
  BuildBlackGenerationTables(m_abBlackGeneration, m_abUnderColorRemoval, blackStart, enable, ucr);
}

void CPaintContext::RgbToCmyk(DWORD colour, BYTE out[4]) const
{
  const int C = 255 - static_cast<int>((colour >> 16) & 0xFF);
  const int M = 255 - static_cast<int>((colour >> 8) & 0xFF);
  const int Y = 255 - static_cast<int>(colour & 0xFF);
  const int k = std::min({C, M, Y});
  const int K = m_abBlackGeneration[k];
  const int u = m_abUnderColorRemoval[K];
  out[0] = ClampByte(255 - (C - u));
  out[1] = ClampByte(255 - (M - u));
  out[2] = ClampByte(255 - (Y - u));
  out[3] = static_cast<BYTE>(255 - K);
}

void CPaintContext::CmykToBgr(DWORD cmyk, BYTE out[3]) const
{
  const int C = cmyk & 0xFF, M = (cmyk >> 8) & 0xFF, Y = (cmyk >> 16) & 0xFF, K = (cmyk >> 24) & 0xFF;
  const int u = m_abUnderColorRemoval[K];
  out[2] = static_cast<BYTE>(255 - ClampByte(C + u));
  out[1] = static_cast<BYTE>(255 - ClampByte(M + u));
  out[0] = static_cast<BYTE>(255 - ClampByte(Y + u));
}

void CPaintContext::LabToXyz(const double lab[3], double xyz[3]) const
{
  if (lab[0] <= 0.0)
  {
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    return;
  }
  const double fy = (lab[0] + 16.0) / 116.0;
  const double fx = fy + lab[1] * 0.002;
  const double fz = fy - lab[2] * 0.005;
  xyz[0] = LabF(fx) * m_adWhitePoint[0];
  xyz[1] = LabF(fy) * m_adWhitePoint[1];
  xyz[2] = LabF(fz) * m_adWhitePoint[2];
}

double CPaintContext::LinearToSrgb(double x) const
{
  x = std::clamp(x, 0.0, 1.0);
  const WORD v = static_cast<WORD>(x * 65535);
  // Index of the first entry above v: the encoded value whose linear light
  // first exceeds x. At the top no entry is above; that is full scale, so the
  // index stops at 1023 and white encodes to exactly 1.
  const WORD* first = std::upper_bound(m_awLinearTable + 1, m_awLinearTable + 1024, v);
  const int i = std::min(static_cast<int>(first - m_awLinearTable), 1023);
  return i / 1023.0;
}

void CPaintContext::LabToLinearRgb(double out[3], const double lab[3]) const
{
  double xyz[3];
  LabToXyz(lab, xyz);
  for (int row = 0; row < 3; ++row)
    out[row] = m_adXyzToRgb[3 * row] * xyz[0] + m_adXyzToRgb[3 * row + 1] * xyz[1] + m_adXyzToRgb[3 * row + 2] * xyz[2];
}

void CPaintContext::LabToRgb(double out[3], const double lab[3]) const
{
  double linear[3];
  LabToLinearRgb(linear, lab);
  for (int i = 0; i < 3; ++i)
    out[i] = LinearToSrgb(linear[i]);
}

int CPaintContext::InvertMatrix3(const double src[9], double dst[9])
{
  // Gauss-Jordan with partial pivoting on a copy, so the caller's matrix
  // survives.
  double a[9];
  std::memcpy(a, src, sizeof(a));
  for (int i = 0; i < 9; ++i)
    dst[i] = i % 4 == 0 ? 1.0 : 0.0;
  for (int col = 0; col < 3; ++col)
  {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row)
      if (std::fabs(a[3 * row + col]) > std::fabs(a[3 * pivot + col]))
        pivot = row;
    if (pivot != col)
    {
      SwapVec3(&a[3 * pivot], &a[3 * col]);
      SwapVec3(&dst[3 * pivot], &dst[3 * col]);
    }
    const double p = a[3 * col + col];
    if (p == 0.0)
      return -1;
    DivideVec3(&a[3 * col], p, &a[3 * col]);
    DivideVec3(&dst[3 * col], p, &dst[3 * col]);
    for (int row = 0; row < 3; ++row)
    {
      if (row == col)
        continue;
      const double f = a[3 * row + col];
      double t[3];
      ScaleVec3(&a[3 * col], f, t);
      SubtractVec3(&a[3 * row], t, &a[3 * row]);
      ScaleVec3(&dst[3 * col], f, t);
      SubtractVec3(&dst[3 * row], t, &dst[3 * row]);
    }
  }
  return 1;
}

void CPaintContext::SubtractVec3(const double a[3], const double b[3], double out[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] - b[i];
}

void CPaintContext::ScaleVec3(const double a[3], double s, double out[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] * s;
}

void CPaintContext::DivideVec3(const double a[3], double s, double out[3])
{
  const double r = 1.0 / s;
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] * r;
}

void CPaintContext::SwapVec3(double a[3], double b[3])
{
  for (int i = 0; i < 3; ++i)
    std::swap(a[i], b[i]);
}
