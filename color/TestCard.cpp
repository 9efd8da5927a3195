/*
 * Builds the card's colour table once, fits its grid to a layer and paints it there.
 * GenerateTestCard checks depth and fit before it touches a pixel, then looks up each patch's
 * colour by position and its place in the layout. Painting runs inside ChangeLayerOrRestore, which
 * undoes a partly drawn card.
 */
#include "color/TestCard.h"

#include "color/LayerBackup.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>

const std::array<RGBQUAD, TESTCARD_POSITIONS>& TestCardPositions()
{
  static const std::array<RGBQUAD, TESTCARD_POSITIONS> positions = [] {
    std::array<RGBQUAD, TESTCARD_POSITIONS> p{};
    const RGBQUAD black = {0, 0, 0, 0}, white = {255, 255, 255, 0};
    int n = 0;
    // n runs ahead of c by one after each marker: colour 21 lands at position 22 and colour 725 at
    // 727, so the loop ends with n at 731.
    for (int c = 0; c < TESTCARD_COLORS; ++c)
    {
      // The two black markers complete the card's corners for the scan.
      if (n == 21 || n == 726)
        p[static_cast<std::size_t>(n++)] = black;
      // Blue varies fastest: c = 100 gives levels 1, 2, 1, which is blue 32, green 64, red 32.
      p[static_cast<std::size_t>(n++)] = {TESTCARD_LEVELS[static_cast<std::size_t>(c % 9)],
                                          TESTCARD_LEVELS[static_cast<std::size_t>(c / 9 % 9)],
                                          TESTCARD_LEVELS[static_cast<std::size_t>(c / 81)], 0};
    }
    for (int corner = 0; corner < 8; ++corner)
      p[static_cast<std::size_t>(n++)] = {static_cast<BYTE>(corner & 1 ? 255 : 0),
                                          static_cast<BYTE>(corner & 2 ? 255 : 0),
                                          static_cast<BYTE>(corner & 4 ? 255 : 0), 0};
    while (n < TESTCARD_POSITIONS - 1)
      p[static_cast<std::size_t>(n++)] = white;
    p[static_cast<std::size_t>(n)] = black;
    return p;
  }();
  return positions;
}

TESTCARDLAYOUT ComputeTestCardLayout(int width, int height, int dpiX, int dpiY)
{
  TESTCARDLAYOUT t;
  // 30 mm in inches.
  t.mx = static_cast<int>(dpiX * 1.1811023622047245);
  t.my = static_cast<int>(dpiY * 1.1811023622047245);
  t.px = (width - t.mx) / TESTCARD_COLUMNS;
  t.py = (height - t.my) / TESTCARD_ROWS;
  t.gx = std::max(t.px / 15, 1);
  t.gy = std::max(t.py / 15, 1);
  // The last column's gap is not drawn, so gx is added back before halving. At 2480 pixels and 300
  // dpi, mx is 354, px 96, gx 6 and x0 187, which leaves 187 pixels on the right too.
  t.x0 = (width + t.gx - TESTCARD_COLUMNS * t.px) / 2;
  t.y0 = (height + t.gy - TESTCARD_ROWS * t.py) / 2;
  return t;
}

const char* TestCardMessage(TESTCARDRESULT result)
{
  switch (result)
  {
  case TESTCARDRESULT::NotTrueColor: return "Image must be 24 bits.";
  case TESTCARDRESULT::TooSmall: return "Image is too small for the test card.";
  case TESTCARDRESULT::Drawn: break;
  }
  return "";
}

TESTCARDRESULT GenerateTestCard(CTiledImage* layer, CTimedProgressCtrl* progress)
{
  if (layer->m_nBits != 24)
    return TESTCARDRESULT::NotTrueColor;
  const int W = layer->m_nWidth, H = layer->m_nHeight;
  const TESTCARDLAYOUT t = ComputeTestCardLayout(W, H, layer->m_nDpi, layer->m_nDpi);
  if (!t.Fits())
    return TESTCARDRESULT::TooSmall;
  const auto& positions = TestCardPositions();
  // The save has to come before the white fill, or there would be nothing to restore when
  // StepOrBreak leaves the loop early.
  ChangeLayerOrRestore(layer, [&](CLayerBackup& backup) {
    // The white fill changes the whole layer.
    backup.SaveRect(0, 0, W, H);
    layer->FillRectRepeat(0, 0, W, H, 0xFFFFFF);
    for (int row = 0; row < TESTCARD_ROWS; ++row)
    {
      if (progress)
        StepOrBreak(*progress, row);
      for (int column = 0; column < TESTCARD_COLUMNS; ++column)
      {
        const RGBQUAD& q = positions[static_cast<std::size_t>(row * TESTCARD_COLUMNS + column)];
        // Blue goes in the lowest byte, the reverse of a COLORREF.
        const DWORD raw = q.rgbBlue | DWORD(q.rgbGreen) << 8 | DWORD(q.rgbRed) << 16;
        // Leaving out the gap keeps a white line between neighbouring patches.
        layer->FillRectRepeat(t.PatchLeft(column), t.PatchTop(row), t.px - t.gx, t.py - t.gy, raw);
      }
    }
  });
  return TESTCARDRESULT::Drawn;
}
