/*
 * Turns typed chart codes into colours in two stages. ParseColorCode packs a code into one
 * integer, then YCodeToRgb or ZCodeToRgb unpacks its decimal digits into hue, saturation and value
 * for HueLevelsToRgb. Packing and unpacking are two halves of one number format, so a change to
 * one must be mirrored in the other. ColorCodeToRgb chains the stages and picks the chart by the
 * number's range.
 */
#include "adjust/ColorCode.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace
{

// atoi's reading (leading blanks, an optional sign, decimal digits up to the
// first other character; 0 when there are none), FALSE when the digits
// leave the int range, where atoi itself is undefined.
BOOL ReadCodeNumber(const char* text, int* value)
{
  while (std::isspace(static_cast<unsigned char>(*text)))
    ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+')
    ++text;
  long long n = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
  {
    n = n * 10 + (*text - '0');
    // Stopping here keeps n far from overflow however many digits follow. 2147483648 still passes,
    // because with a minus sign it is INT_MIN; the check after the loop rejects it when positive.
    if (n > static_cast<long long>(INT_MAX) + 1)
      return FALSE;
  }
  if (negative)
    n = -n;
  if (n > INT_MAX || n < INT_MIN)
    return FALSE;
  *value = static_cast<int>(n);
  return TRUE;
}

} // namespace

int ParseColorCode(const char* code)
{
  if (!code || !*code)
    return -1;
  const int kind = std::toupper(static_cast<unsigned char>(code[0]));
  int a = 0;
  if ((kind != 'Y' && kind != 'Z') || !ReadCodeNumber(code + 1, &a))
    return -1;
  if (kind == 'Y')
  {
    if (a < 100 || a > 4100)
      return -1;
    const int b = a % 100, t = b / 10, u = a % 10;
    if (b <= 10 || t > u || t <= 0 || u <= 0)
      return -1;
    const char* dot = std::strchr(code, '.');
    int f = 0;
    if (dot && !ReadCodeNumber(dot + 1, &f))
      return -1;
    const int d = f % 10;
    // Y1234.5 gives a = 1234, b = 34 and d = 5, so n = 60 + 2 - 5 = 57 and the number is 11334.
    // Halving d makes .4 and .5 the same step.
    const int n = 5 * (a / 100) + d / 2 - 5;
    // A signed sub-step can pull n below zero on the first page: Y111.-2 gives 5 - 1 - 5 = -1.
    if (n < 0)
      return -1;
    return 5600 + 100 * n + b;
  }
  if (kind == 'Z')
  {
    if (a < 100 || a >= 1000 || a % 100 > 25)
      return -1;
    return 31500 + 10 * (a % 100) + a / 100;
  }
  return -1;
}

void HueLevelsToRgb(unsigned levels, int hue, BYTE out[3])
{
  const int V = static_cast<int>(levels & 0xFF), S = static_cast<int>((levels >> 8) & 0xFF);
  if (hue == 0x7FFF || S == 0)
  {
    out[0] = out[1] = out[2] = static_cast<BYTE>(V);
    return;
  }
  int h = hue % 360;
  if (h < 0)
    h += 360;
  const int sector = h / 60, f = h % 60;
  // V = 215, S = 96 and hue 101 give sector 1, f = 41, D = 80, lo = 135 and e = 54, hence r = 161,
  // g = 215, b = 135.
  const int D = V * S / 255, lo = V - D, e = f * D / 60;
  int r, g, b;
  switch (sector)
  {
  case 0: r = V; g = lo + e; b = lo; break;
  case 1: r = V - e; g = V; b = lo; break;
  case 2: r = lo; g = V; b = lo + e; break;
  case 3: r = lo; g = V - e; b = V; break;
  case 4: r = lo + e; g = lo; b = V; break;
  default: r = V; g = lo; b = V - e; break;
  }
  out[0] = static_cast<BYTE>(b);
  out[1] = static_cast<BYTE>(g);
  out[2] = static_cast<BYTE>(r);
}

void YCodeToRgb(int number, BYTE out[3])
{
  const int k = (number - 5500) / 100 - 1;
  const int hue = 9 * (k / 5) + k % 5;
  const int m = (number - 5500) % 100, t = m / 10, u = m % 10;
  // u = 9 is set apart because 32 x 8 = 256 does not fit the S byte and would be masked to 0, a
  // grey.
  const int S = u == 1 ? 20 : u == 9 ? 255 : 32 * (u - 1);
  const int V = t <= 7 ? 275 - 20 * t : t == 8 ? 103 : 71;
  HueLevelsToRgb(static_cast<unsigned>(V | S << 8), hue, out);
}

void ZCodeToRgb(int number, BYTE out[3])
{
  const int m = (number - 31500) / 10, p = (number - 31500) % 10;
  if (m >= 2)
  {
    static const int V[10] = {0, 245, 225, 205, 185, 165, 145, 80, 50, 20};
    static const int S[10] = {0, 8, 8, 8, 8, 8, 8, 80, 100, 180};
    HueLevelsToRgb(static_cast<unsigned>(V[p] | S[p] << 8), 15 * m - 30, out);
    return;
  }
  static const BYTE greys[2][10] = {{0, 255, 239, 229, 216, 203, 190, 177, 164, 151},
                                    {0, 138, 125, 109, 93, 77, 61, 45, 29, 0}};
  out[0] = out[1] = out[2] = greys[m][p];
}

int ColorCodeToRgb(const char* code, BYTE out[3])
{
  const int n = ParseColorCode(code);
  if (n < 0)
    return -1;
  if (n < 31500)
    YCodeToRgb(n, out);
  else
    ZCodeToRgb(n, out);
  return 0;
}
