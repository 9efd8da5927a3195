#pragma once
// CPaletteQuantizer: what the true-colour reduction and the palette merger
// share. Colours are quantised at a precision level, counted in a histogram
// and a list of distinct colours, and reduced to at most N palette colours
// by a three-phase greedy clustering: each phase takes the most frequent
// colour not yet covered as a palette colour and gives it every later
// colour within a squared distance that grows pass by pass, until enough of
// the pixels are covered (85 % of them with 80 % of N colours, then 95 %
// with 90 %, then all with N). Palette colours are thus the most frequent
// colour of each neighbourhood, never averages.
//
// Quantisation levels (bits kept of red, green, blue): 1: 6 5 4, 2: 5 6 4,
// 3: 5 5 5, 4: 5 5 4, 5: 5 4 4, 6: 4 5 4, 7: 4 4 4, 8: 4 4 3, 9: 4 3 3,
// 10: 3 3 3. The key puts red in the high bits, then green, then blue; a
// kept value q of b bits restores as q x 2^(8-b) + 2^(7-b).
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

class CPaletteQuantizer
{
public:
  static constexpr int MAX_COLORS = 4096;

  struct COLORENTRY
  {
    int key = 0;
    BYTE blue = 0, green = 0, red = 0; // quantised values
  };

  // Bits kept of red, green and blue at a level (1..10).
  static void LevelBits(int level, int bits[3]);
  static int KeyBits(int level);
  static int Key(int level, BYTE blue, BYTE green, BYTE red);
  static BYTE Restore(BYTE kept, int bits) { return static_cast<BYTE>(kept * (1 << (8 - bits)) + (1 << (7 - bits))); }

  // Counts one pixel at m_nLevel. False when the list holds more than
  // MAX_COLORS colours: the caller counts again at the next level.
  bool CountColor(BYTE blue, BYTE green, BYTE red);
  // Clears the histogram and the list.
  void ClearHistogram();
  // Sorts the list by count, larger first (equal counts keep their order).
  void SortByCount();
  // The clustering of the list into m_pPalette[0 .. m_nPaletteLen - 1]
  // (quantised values); progress steps to covered x 50 / total + 50.
  void ClusterColors(int count, CTimedProgressCtrl* progress);
  // Restores the palette colours in use from the level's bits, reserved 0.
  void RestorePalette();
  // Sorts entries 0 .. count - 1 by hue, ascending (equal hues keep their
  // order).
  static void SortByHue(RGBQUAD* palette, int count);

  int m_nLevel = 3;
  int m_nWanted = 256;
  int m_nPaletteLen = 0;
  RGBQUAD* m_pPalette = nullptr;
  std::vector<COLORENTRY> m_ColorList;
  std::vector<std::uint16_t> m_Histogram;

protected:
  CPaletteQuantizer();
  ~CPaletteQuantizer() = default;
  // The nearest entry of m_pPalette[0 .. m_nPaletteLen - 1] (the lowest index
  // wins ties; 0 for an empty palette) and its squared distance.
  int Nearest(int blue, int green, int red, int* distance) const;

private:
  int Count(const COLORENTRY& e) const { return m_Histogram[static_cast<std::size_t>(e.key)]; }
  static int Distance(const COLORENTRY& a, const RGBQUAD& b);
};
