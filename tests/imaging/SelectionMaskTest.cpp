// Inverting a selection mask onto the layer and cropping a mask to what it
// selects.
#include "imaging/SelectionMask.h"
#include "imaging/TiledImage.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <string>
#include <vector>

namespace {

class SelectionMaskTest : public TileMemoryTest
{
};

// A mask from rows of text: '0' selected, '.' not selected, digits 1..9
// partly selected (value x 20).
std::unique_ptr<CTiledImage> MaskOf(const std::vector<std::string>& rows)
{
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 8, 0xFF);
  for (int y = 0; y < mask->m_nHeight; ++y)
    for (int x = 0; x < mask->m_nWidth; ++x)
    {
      const char c = rows[y][x];
      mask->SetPixelRaw(c == '.' ? 255 : (c - '0') * 20, x, y);
    }
  return mask;
}

std::vector<std::string> RowsOf(CTiledImage& mask)
{
  std::vector<std::string> rows;
  for (int y = 0; y < mask.m_nHeight; ++y)
  {
    std::string row;
    for (int x = 0; x < mask.m_nWidth; ++x)
    {
      DWORD v = 0;
      mask.GetPixelRaw(&v, x, y);
      row += v == 255 ? '.' : static_cast<char>('0' + v / 20);
    }
    rows.push_back(row);
  }
  return rows;
}

// The layer is 6 x 4; the selection's mask hangs over its right and bottom
// edges. Everything outside the mask is selected by the inverse, and so is a
// partly selected pixel; what hangs over is dropped.
TEST_F(SelectionMaskTest, InverseCoversTheLayerOutsideTheSelection)
{
  auto mask = MaskOf({"03.", "..0", "000"});
  auto inverse = InvertSelectionMask(mask.get(), RECT{4, 2, 7, 5}, 6, 4);
  ASSERT_TRUE(inverse);
  EXPECT_EQ(RowsOf(*inverse), (std::vector<std::string>{"000000", "000000", "0000.0", "000000"}));
}

TEST_F(SelectionMaskTest, CropKeepsTheBoxOfSelectedBytesAndMovesTheRectangle)
{
  auto mask = MaskOf({"......", "...0..", ".2..0.", "......"});
  RECT rect = {10, 20, 16, 24};
  CropMaskToSelection(mask.get(), &rect);
  EXPECT_EQ(RowsOf(*mask), (std::vector<std::string>{"..0.", "2..0"}));
  EXPECT_EQ(rect.left, 11);
  EXPECT_EQ(rect.top, 21);
  EXPECT_EQ(rect.right, 15);
  EXPECT_EQ(rect.bottom, 23);

  // Nothing selected: mask and rectangle stay.
  auto empty = MaskOf({"...", "..."});
  RECT same = {1, 2, 4, 4};
  CropMaskToSelection(empty.get(), &same);
  EXPECT_EQ(empty->m_nWidth, 3);
  EXPECT_EQ(same.left, 1);
  EXPECT_EQ(same.right, 4);
}

// Inverse, crop, inverse, crop gives back the first selection inside the
// layer, whatever part of it lay outside.
TEST_F(SelectionMaskTest, InvertingTwiceGivesBackTheSelectionInsideTheLayer)
{
  const int w = 9, h = 7;
  auto first = MaskOf({"..0..", ".000.", "00.00", ".000.", "..0.."});
  const RECT firstRect = {6, -1, 11, 4};
  auto once = InvertSelectionMask(first.get(), firstRect, w, h);
  RECT onceRect = {0, 0, w, h};
  CropMaskToSelection(once.get(), &onceRect);
  auto twice = InvertSelectionMask(once.get(), onceRect, w, h);
  RECT twiceRect = {0, 0, w, h};
  CropMaskToSelection(twice.get(), &twiceRect);
  // The part on the layer: columns 6..8, rows 0..3 of the layer.
  EXPECT_EQ(RowsOf(*twice), (std::vector<std::string>{".00", "00.", ".00", "..0"}));
  EXPECT_EQ(twiceRect.left, 6);
  EXPECT_EQ(twiceRect.top, 0);
  EXPECT_EQ(twiceRect.right, 9);
  EXPECT_EQ(twiceRect.bottom, 4);
}

} // namespace
