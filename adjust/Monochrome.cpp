#include "adjust/Monochrome.h"

#include "adjust/IndexLookup.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <array>
#include <cstring>

std::unique_ptr<CTiledImage> GenerateMonochrome(CTiledImage* source, const std::vector<int>& colors)
{
  if (!source || source->m_nBits != 8 || colors.empty() || colors.size() > MONOCHROME_MAX_COLORS)
    return nullptr;
  const int W = source->m_nWidth, H = source->m_nHeight;
  const int n = static_cast<int>(colors.size());
  CTimedProgressCtrl progress(H, " ");
  progress.Step(H / 8);

  // White everywhere at either depth: value 0 of a 1-bit result is its
  // white entry, 255 of an 8-bit one is white too.
  auto result = std::make_unique<CTiledImage>();
  result->Create(W, H, n == 1 ? 1 : 8, n == 1 ? 0 : 0xFFFFFF);
  CPaintContext::CopyImageSettings(result.get(), source);
  StepOrBreak(progress, H / 4);

  // Chosen index -> its number, every other index 0. Kept here rather than
  // in the source palette's reserved bytes, which stay 0.
  std::array<BYTE, 256> map{};
  for (int i = 0; i < n; ++i)
    map[colors[static_cast<std::size_t>(i)] & 0xFF] = static_cast<BYTE>(i + 1);
  StepOrBreak(progress, H / 2);

  std::vector<BYTE> row(static_cast<std::size_t>(W));
  for (int y = 0; y < H; ++y)
  {
    StepOrBreak(progress, y);
    source->ReadRowRepeat(0, y, W, row.data());
    LookUpIndices(map.data(), row.data(), row.data(), W);
    CPaintContext::PutSpanMasked(result.get(), 0, y, W, row.data());
  }

  const RGBQUAD white = {255, 255, 255, 0};
  if (n == 1)
    result->m_pPalette[0] = white;
  else
    for (int i = 0; i < 256; ++i)
      result->m_pPalette[i] = white;
  for (int i = 0; i < n; ++i)
  {
    result->m_pPalette[i + 1] = source->m_pPalette[colors[static_cast<std::size_t>(i)] & 0xFF];
    result->m_pPalette[i + 1].rgbReserved = 0;
  }
  const RGBQUAD& first = result->m_pPalette[1];
  result->m_crColor = static_cast<COLORREF>(first.rgbRed) | (static_cast<COLORREF>(first.rgbGreen) << 8) |
                      (static_cast<COLORREF>(first.rgbBlue) << 16);
  result->m_nSepType = 1;
  result->m_nSepColors = n;
  for (int i = 0; i < n; ++i)
    result->m_aSepRange[i] = {i + 1, 1};
  return result;
}
