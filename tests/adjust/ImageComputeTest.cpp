// The image compute commands on 4 x 4 layers: the truth table of MASK, AND,
// OR and NOT for every pairing of indexed and true-colour sources, written
// to a new layer and into source 2; empty and automatic lists; the palette
// rules (equal palettes, Palette Start, overflow); sizes and rows covered;
// Esc with a source or a new layer as destination; and MERGE's checks,
// packing and new colour sets.
#include "adjust/ImageCompute.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Each channel is a multiple of the index plus a seed offset, cut to a byte, in the order blue,
// green, red. The factors 37, 91 and 53 are odd, so within one seed all 256 indices differ in
// every channel and a wrong index shows up as a wrong colour. Entry(1, 3) is blue 112, green 276 -
// 256 = 20, red 159 + 7 = 166.
RGBQUAD Entry(int seed, int i)
{
  return {static_cast<BYTE>(i * 37 + seed), static_cast<BYTE>(i * 91 + seed * 3), static_cast<BYTE>(i * 53 + seed * 7),
          0};
}


// The letter branch goes on past 'f': 'a' is 10, 'f' is 15. Capitals fall through to the digit
// branch and give unwanted values (such as 17 for 'A'), so rows must use lower case.
int Value(char c) { return c == '.' ? 255 : c >= 'a' ? 10 + c - 'a' : c - '0'; }

// An 8-bit (or 1-bit) layer from rows of digits, '.' = 255, with a palette
// of its own (seed), or a 24-bit layer showing the same picture in colours.
std::unique_ptr<CTiledImage> Layer(int bits, const std::vector<std::string>& rows, int seed)
{
  auto image = std::make_unique<CTiledImage>();
  // The first row sets the width, so every row must be at least as long; a shorter one would be
  // read past its end.
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  image->Create(w, h, static_cast<WORD>(bits), 0xFFFFFF);
  // All 256 entries are written even for a 1-bit layer, because the snapshots and some tests
  // compare the whole palette. A 24-bit layer keeps the palette that Create gave it.
  if (bits != 24)
    for (int i = 0; i < 256; ++i)
      image->m_pPalette[i] = Entry(seed, i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      // The digit is always read as an index; for 24 bits the colour of that index under this seed
      // is stored instead. Indexed and true-colour layers built from the same rows and seed
      // therefore show the same picture.
      const int v = Value(rows[y][x]);
      const RGBQUAD q = Entry(seed, v);
      // A raw true-colour value is blue + green x 256 + red x 65536.
      image->SetPixelRaw(bits == 24 ? q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16) : static_cast<DWORD>(v), x, y);
    }
  image->m_nRepeatType = 0;
  // Cleared last, after the pixels are set, so that a test finding the flag on later knows that
  // the command set it.
  image->m_bModified = FALSE;
  return image;
}

PICKEDCOLOR Pick(int bits, int index, int seed)
{
  // A true-colour pick carries 255 in place of an index, so its colour alone has to identify the
  // pixels. For an indexed pick both the index and the colour are filled in.
  return {0, bits == 24 ? 255 : index, Color(Entry(seed, index))};
}

// What a refused or cancelled command must leave as it was. The modified flag and the separation
// fields are not held here, so tests that care about those check them on their own.
struct SNAPSHOT
{
  std::vector<BYTE> pixels;
  std::vector<BYTE> palette;
  BOOL repeat;
};

SNAPSHOT Snap(CTiledImage& image)
{
  SNAPSHOT s{ImageBytes(image), std::vector<BYTE>(1024), image.m_bRepeat};
  // 1024 bytes are 256 entries of 4 bytes. The reserved byte of each entry is included, so a
  // command that leaves a mark there fails the comparison too.
  std::memcpy(s.palette.data(), image.m_pPalette, 1024);
  return s;
}

bool Same(CTiledImage& image, const SNAPSHOT& s)
{
  return ImageBytes(image) == s.pixels && std::memcmp(image.m_pPalette, s.palette.data(), 1024) == 0 &&
         image.m_bRepeat == s.repeat;
}

// Laid over each other with 1 and 3 picked in source 1 and 5 and 8 in source 2, these two give all
// four cases: both picked (1 over 5), source 1 alone (3 over 7), source 2 alone (2 over 5) and
// neither (2 over 6).
const std::vector<std::string> kSource1 = {"1122", "1122", "3344", "3344"};
const std::vector<std::string> kSource2 = {"5566", "5856", "7788", "8787"};

// Expected pixels: 'w' white, 'a' / 'b' the source-1 colours of indices 1
// and 3, digits source 2's pixel of that index.
struct TRUTHROW
{
  int command;
  // Sixteen symbols, the top row first; the four literals join into one string. The last row pairs
  // 3344 with 8787: MASK and AND take source 1 at 3 over 8, where both are picked, NOT takes it at
  // 3 over 7, where source 2 is not, and OR takes it at both.
  const char* expected;
};
const TRUTHROW kTruth[] = {
  {COMPUTE_MASK, "aaww" "aaww" "wwww" "bwww"},
  {COMPUTE_AND, "aa66" "aa56" "7788" "b787"},
  {COMPUTE_OR, "aa66" "aa56" "bb88" "bb87"},
  {COMPUTE_NOT, "5566" "5856" "bb88" "8b87"},
};

// Turns the symbols into the bytes ImageBytes should return. The seeds are fixed: 1 for source 1
// and 2 for source 2, so layers built with other seeds need their expected bytes written out.
std::vector<BYTE> Expected(const char* symbols, int command, int dstBits)
{
  std::vector<BYTE> out;
  for (const char* p = symbols; *p; ++p)
  {
    if (dstBits == 8)
    {
      // MASK keeps source 1's own indices, 1 and 3. The other commands keep source 2's palette and
      // put the picked colours in from Palette Start, so the first pick becomes 230 and the second
      // 231. This holds for Run's default start and a list in the order 1, 3.
      const int v = *p == 'w' ? 255
                    : *p == 'a' ? (command == COMPUTE_MASK ? 1 : 230)
                    : *p == 'b' ? (command == COMPUTE_MASK ? 3 : 231)
                                : *p - '0';
      out.push_back(static_cast<BYTE>(v));
      continue;
    }
    // White is the starting value and stays for 'w'. For 'a' the result is Entry(1, 1), the bytes
    // 38, 94, 60.
    RGBQUAD q = {255, 255, 255, 0};
    if (*p == 'a')
      q = Entry(1, 1);
    else if (*p == 'b')
      q = Entry(1, 3);
    else if (*p != 'w')
      q = Entry(2, *p - '0');
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
  }
  return out;
}

class ImageComputeTest : public ::testing::Test
{
protected:
  // The lists go in by pointer and the command writes to them: it fills an empty list 1 and stores
  // each colour's target. Whatever one run leaves is the input of the next, so a test that runs
  // twice must set the lists again unless it wants that carry-over.
  COMPUTERESULT Run(int command, CTiledImage* s1, CTiledImage* s2, int writeTo, int start = 230)
  {
    IMAGECOMPUTE in;
    in.pSource1 = s1;
    in.pSource2 = s2;
    in.nWriteTo = writeTo;
    in.pSource1Colors = &m_list1;
    in.pSource2Colors = &m_list2;
    in.nPaletteStart = start;
    return RunImageCompute(command, in);
  }
  CToolBench m_bench;
  // Empty at the start of each test, since googletest builds a new fixture object for every one;
  // an empty list means that all colours are chosen.
  std::vector<PICKEDCOLOR> m_list1, m_list2;
};

TEST_F(ImageComputeTest, TruthTableForEverySourceDepth)
{
  const struct
  {
    int bits1, bits2;
  } pairs[] = {{8, 8}, {8, 24}, {24, 8}, {24, 24}};
  for (const auto& pair : pairs)
    for (const TRUTHROW& row : kTruth)
    {
      SCOPED_TRACE(std::to_string(pair.bits1) + "/" + std::to_string(pair.bits2) + " command " +
                   std::to_string(row.command));
      auto s1 = Layer(pair.bits1, kSource1, 1);
      auto s2 = Layer(pair.bits2, kSource2, 2);
      // The order matters: the first pick gets target 230 and the second 231, which is what
      // Expected counts on.
      m_list1 = {Pick(pair.bits1, 1, 1), Pick(pair.bits1, 3, 1)};
      m_list2 = {Pick(pair.bits2, 5, 2), Pick(pair.bits2, 8, 2)};
      const SNAPSHOT before1 = Snap(*s1), before2 = Snap(*s2);
      COMPUTERESULT r = Run(row.command, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
      ASSERT_TRUE(r.pNewLayer);
      // The result is indexed when both sources are; one true-colour source is enough to make it
      // 24-bit.
      const int dstBits = pair.bits1 == 8 && pair.bits2 == 8 ? 8 : 24;
      EXPECT_EQ(r.pNewLayer->m_nBits, dstBits);
      EXPECT_EQ(ImageBytes(*r.pNewLayer), Expected(row.expected, row.command, dstBits));
      EXPECT_EQ(r.nMessage, 0);
      EXPECT_TRUE(Same(*s1, before1));
      EXPECT_TRUE(Same(*s2, before2)) << "source 2's repeat is back";
      // MASK is left out because its result uses source 1's indices, with nothing placed at 230.
      // For the others index 5 must still hold source 2's colour, which shows that the rest of the
      // palette was not replaced.
      if (dstBits == 8 && row.command != COMPUTE_MASK)
      {
        EXPECT_EQ(Color(r.pNewLayer->m_pPalette[230]), Color(Entry(1, 1)));
        EXPECT_EQ(Color(r.pNewLayer->m_pPalette[231]), Color(Entry(1, 3)));
        EXPECT_EQ(Color(r.pNewLayer->m_pPalette[5]), Color(Entry(2, 5))) << "source 2's palette";
      }

      // Into source 2 itself when the depths allow: the same pixels.
      if (pair.bits1 == 24 && pair.bits2 == 8)
        continue;
      m_list1 = {Pick(pair.bits1, 1, 1), Pick(pair.bits1, 3, 1)};
      COMPUTERESULT in2 = Run(row.command, s1.get(), s2.get(), COMPUTE_TO_SOURCE2);
      EXPECT_TRUE(in2.bRan);
      EXPECT_FALSE(in2.pNewLayer);
      EXPECT_EQ(ImageBytes(*s2), Expected(row.expected, row.command, dstBits));
      // With source 2 as the destination its repeat stays off after the command, whereas the run
      // into a new layer had to restore it.
      EXPECT_FALSE(s2->m_bRepeat);
    }
}

// Long rows take runs of one pair of pixels several pixels at a time: every
// pixel of wide layers with runs of all lengths (and single pixels between)
// must come out as the same pixel computed alone.
TEST_F(ImageComputeTest, WideRowsAgreeWithEachPixelAlone)
{
  // The pairs of digits, column by column, decide the case. Runs change at different columns in
  // the two layers, and stretches such as 3131 change at each pixel, so a run must end when either
  // source changes.
  const std::vector<std::string> rows1 = {
    "111111111111111111113333333333333333333333331112.3131313333333333333333333333333",
    "55555555511111111111111111111111111111111111111111111111111111111111111113333333"};
  const std::vector<std::string> rows2 = {
    "5555555555555555555555555555555555555588888888888888886565656555555555555555555.",
    "88888888888888888888888888888888888888888888885555555555555555555555555555555666"};
  const struct
  {
    int bits1, bits2;
  } pairs[] = {{8, 8}, {8, 24}, {24, 8}, {24, 24}};
  for (const auto& pair : pairs)
    for (int command : {COMPUTE_MASK, COMPUTE_AND, COMPUTE_OR, COMPUTE_NOT})
    {
      SCOPED_TRACE(std::to_string(pair.bits1) + "/" + std::to_string(pair.bits2) + " command " +
                   std::to_string(command));
      // Kept apart from the members because Run hands those to the command, which may write to
      // them; each run below begins from these copies.
      const std::vector<PICKEDCOLOR> list1 = {Pick(pair.bits1, 1, 1), Pick(pair.bits1, 3, 1)};
      const std::vector<PICKEDCOLOR> list2 = {Pick(pair.bits2, 5, 2)};
      auto s1 = Layer(pair.bits1, rows1, 1);
      auto s2 = Layer(pair.bits2, rows2, 2);
      m_list1 = list1;
      m_list2 = list2;
      COMPUTERESULT wide = Run(command, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
      ASSERT_TRUE(wide.pNewLayer);
      const std::vector<BYTE> all = ImageBytes(*wide.pNewLayer);
      const std::size_t bpp = wide.pNewLayer->m_nBits == 24 ? 3 : 1;
      // Byte offset of the current pixel in the result, which has no padding between rows. With 3
      // bytes a pixel, x = 5 in row 0 starts at 15.
      std::size_t at = 0;
      for (std::size_t y = 0; y < rows1.size(); ++y)
        for (std::size_t x = 0; x < rows1[y].size(); ++x, at += bpp)
        {
          // A layer of one pixel leaves no run to shorten. The comparison relies on targets
          // following the list and not the picture: a lone 3 must still become 231 although index
          // 1, first in the list, does not occur.
          auto p1 = Layer(pair.bits1, {std::string(1, rows1[y][x])}, 1);
          auto p2 = Layer(pair.bits2, {std::string(1, rows2[y][x])}, 2);
          m_list1 = list1;
          m_list2 = list2;
          COMPUTERESULT one = Run(command, p1.get(), p2.get(), COMPUTE_TO_NEW_LAYER);
          ASSERT_TRUE(one.pNewLayer);
          // ASSERT rather than EXPECT, so that one broken run stops the test at its first wrong
          // pixel instead of reporting each pixel after it.
          ASSERT_EQ(ImageBytes(*one.pNewLayer), std::vector<BYTE>(all.begin() + static_cast<std::ptrdiff_t>(at),
                                                                  all.begin() + static_cast<std::ptrdiff_t>(at + bpp)))
            << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(ImageComputeTest, EmptyListsChooseEveryColour)
{
  for (int bits : {1, 8, 24})
  {
    SCOPED_TRACE(bits);
    // A 1-bit layer can hold just the indices 0 and 1, so it needs rows of its own.
    auto s1 = Layer(bits, bits == 1 ? std::vector<std::string>{"0101", "1100", "0011", "1111"} : kSource1, 1);
    auto s2 = Layer(8, kSource2, 2);
    m_list1.clear();
    m_list2.clear();
    COMPUTERESULT mask = Run(COMPUTE_MASK, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
    ASSERT_TRUE(mask.pNewLayer);
    // An indexed result must carry source 1's palette as well as its bytes, or the copied indices
    // would show other colours.
    if (bits != 24)
    {
      EXPECT_EQ(ImageBytes(*mask.pNewLayer), ImageBytes(*s1)) << "MASK copies source 1";
      EXPECT_EQ(std::memcmp(mask.pNewLayer->m_pPalette, s1->m_pPalette, 1024), 0);
    }
    else
      EXPECT_EQ(ImageBytes(*mask.pNewLayer), ImageBytes(*s1));

    // List 2 is left as the MASK run left it, still covering every colour of source 2. NOT takes
    // source 1 where source 2 is not chosen, which is nowhere here, so source 2 comes out
    // unchanged.
    m_list1 = {Pick(bits, 1, 1)};
    COMPUTERESULT notCmd = Run(COMPUTE_NOT, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
    ASSERT_TRUE(notCmd.pNewLayer);
    if (bits == 24)
      EXPECT_EQ(ImageBytes(*notCmd.pNewLayer), Expected("5566" "5856" "7788" "8787", COMPUTE_NOT, 24));
    else
      EXPECT_EQ(LayerRows(*notCmd.pNewLayer), LayerRows(*s2)) << "NOT keeps source 2";
  }
}

TEST_F(ImageComputeTest, AutomaticListTakesIndicesMostUsedFirst)
{
  // Index 2 occurs 7 times, 1 five times and 3 four times, which gives the order 2, 1, 3 below.
  // The lowest index is not the most used one, so a list in plain index order would fail.
  auto s1 = Layer(8, {"1112", "1122", "2222", "3333"}, 1);
  auto s2 = Layer(8, {"0000", "0000", "0000", "0000"}, 2);
  COMPUTERESULT r = Run(COMPUTE_OR, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
  ASSERT_TRUE(r.pNewLayer);
  ASSERT_EQ(m_list1.size(), 3u);
  const int order[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(m_list1[i].nIndex, order[i]);
    EXPECT_EQ(m_list1[i].crColor, Color(Entry(1, order[i])));
    EXPECT_EQ(m_list1[i].nTarget, 230 + i);
  }
  // The list stays for the next command.
  auto again = Run(COMPUTE_OR, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
  EXPECT_EQ(m_list1.size(), 3u);
  EXPECT_EQ(ImageBytes(*again.pNewLayer), ImageBytes(*r.pNewLayer));
}

TEST_F(ImageComputeTest, AndWithEqualPalettesKeepsIndices)
{
  // Both layers use seed 1, so their palettes are equal and source 1's colours already have a
  // place in source 2's. The targets are then the indices themselves, 3 and 1, and nothing goes to
  // 230. The list runs 3, 1 to show that its order has no effect on them.
  auto s1 = Layer(8, kSource1, 1);
  auto s2 = Layer(8, kSource2, 1);
  m_list1 = {Pick(8, 3, 1), Pick(8, 1, 1)};
  m_list2 = {};
  COMPUTERESULT r = Run(COMPUTE_AND, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
  ASSERT_TRUE(r.pNewLayer);
  // List 2 is empty, so all of source 2 counts as chosen and AND puts in every picked pixel of
  // source 1. The third row, 3344 over 7788, becomes 3388.
  EXPECT_EQ(LayerRows(*r.pNewLayer), (std::vector<std::string>{"1166", "1156", "3388", "3387"}));
  EXPECT_EQ(m_list1[0].nTarget, 3);
  EXPECT_EQ(m_list1[1].nTarget, 1);
}

TEST_F(ImageComputeTest, PaletteOverflowLeavesSourcesAndMarksNewLayerColoursWhite)
{
  auto s1 = Layer(8, {"0123", "4512", "0000", "5555"}, 1);
  auto s2 = Layer(8, kSource2, 2);
  // Six colours from Palette Start 250 have five places, 250 to 254; index 255 is not given out,
  // as it stands for white.
  for (int i = 0; i < 6; ++i)
    m_list1.push_back(Pick(8, i, 1));
  const SNAPSHOT before1 = Snap(*s1), before2 = Snap(*s2);
  const int token = m_bench.App().m_undo.GetStepToken();
  // Both destinations run on the same two layers, so a change left by the first pass would show up
  // in the second as well.
  for (int writeTo : {COMPUTE_TO_SOURCE1, COMPUTE_TO_SOURCE2})
  {
    COMPUTERESULT r = Run(COMPUTE_NOT, s1.get(), s2.get(), writeTo, 250);
    EXPECT_EQ(r.nMessage, IDS_COMPUTE_PALETTE_OVERFLOW);
    EXPECT_FALSE(r.bRan);
    EXPECT_TRUE(Same(*s1, before1));
    EXPECT_TRUE(Same(*s2, before2));
    EXPECT_FALSE(s1->m_bModified || s2->m_bModified);
  }
  // A new layer goes on: the colours that found a place (250 .. 254) take
  // it, the sixth has none and takes white.
  COMPUTERESULT r = Run(COMPUTE_OR, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER, 250);
  EXPECT_EQ(r.nMessage, IDS_COMPUTE_PALETTE_OVERFLOW);
  ASSERT_TRUE(r.pNewLayer);
  // All colours of source 1 are picked, so OR shows nothing of source 2. Index i becomes 250 + i
  // for 0 to 4, and 5 becomes 255: the second row, 4512, gives 254, 255, 251, 252.
  std::vector<BYTE> expected = {250, 251, 252, 253, 254, 255, 251, 252, 250, 250, 250, 250, 255, 255, 255, 255};
  EXPECT_EQ(ImageBytes(*r.pNewLayer), expected);
  EXPECT_TRUE(Same(*s1, before1));
  EXPECT_EQ(m_bench.App().m_undo.GetStepToken(), token) << "no undo step";
}

TEST_F(ImageComputeTest, OrCoversBothSizesAndSource2ByItsPixels)
{
  // A new layer of the larger width and height; source 2, in a straight
  // repeat that is on for the command, is taken over its own width only:
  // beyond it the row stays white, at a one-byte destination as at a
  // true-colour one.
  for (int bits : {8, 24})
  {
    SCOPED_TRACE(bits);
    auto s1 = Layer(8, {"9999", "9999"}, 1);
    auto s2 = Layer(bits, {"56", "78", "12", "34", "01", "23"}, 2);
    s2->m_nRepeatType = 1;
    // The list must not be empty: that would choose every colour, and the 9s of source 1 would
    // cover source 2.
    m_list1 = {Pick(8, 0, 1)}; // not in source 1
    COMPUTERESULT r = Run(COMPUTE_OR, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
    ASSERT_TRUE(r.pNewLayer);
    EXPECT_EQ(r.pNewLayer->m_nWidth, 4);
    // The width comes from source 1 (4 against 2) and the height from source 2 (6 against 2), so
    // neither source alone has the size of the result.
    EXPECT_EQ(r.pNewLayer->m_nHeight, 6);
    EXPECT_EQ(ImageBytes(*r.pNewLayer), Expected("56ww" "78ww" "12ww" "34ww" "01ww" "23ww", COMPUTE_OR, bits));
  }
}

TEST_F(ImageComputeTest, AndStopsAtTheLastCommonRow)
{
  auto s1 = Layer(8, kSource1, 1);
  auto s2 = Layer(8, {"5566", "5856"}, 2);
  m_list1 = {Pick(8, 1, 1)};
  COMPUTERESULT r = Run(COMPUTE_AND, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
  ASSERT_TRUE(r.pNewLayer);
  // The new layer keeps source 1's four rows although source 2 has two.
  EXPECT_EQ(r.pNewLayer->m_nHeight, 4);
  const std::vector<BYTE> bytes = ImageBytes(*r.pNewLayer);
  // Rows 0 and 1 at one byte a pixel: index 1 becomes 230, and the unpicked 2s let source 2's 6 6
  // and 5 6 through.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), (std::vector<BYTE>{230, 230, 6, 6, 230, 230, 5, 6}));
  // Rows 2 and 3 lie below source 2 and stay white, even though source 1 has pixels there.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 8, bytes.end()), std::vector<BYTE>(8, 255));
}

TEST_F(ImageComputeTest, EscPutsASourceBackAndKeepsTheRowsOfANewLayer)
{
  for (int command : {COMPUTE_MASK, COMPUTE_AND, COMPUTE_OR, COMPUTE_NOT})
  {
    SCOPED_TRACE(command);
    auto s1 = Layer(8, kSource1, 1);
    auto s2 = Layer(8, kSource2, 2);
    m_list1 = {Pick(8, 1, 1), Pick(8, 3, 1)};
    m_list2 = {};
    const SNAPSHOT before2 = Snap(*s2);
    const int token = m_bench.App().m_undo.GetStepToken();
    // The step count runs on from one command to the next, so it goes back to 0 before each run;
    // otherwise Esc would not fall on the third row.
    m_bench.Progress().m_nSteps = 0;
    m_bench.Progress().m_nEscAt = 3; // the third row
    // A source as destination lets the cancel out as an exception, after the source has been put
    // back. The new-layer run below ends with the same Esc but returns its partly filled layer.
    EXPECT_THROW(Run(command, s1.get(), s2.get(), COMPUTE_TO_SOURCE2), int);
    EXPECT_TRUE(Same(*s2, before2)) << "pixels, palette and repeat as they were";
    EXPECT_FALSE(s2->m_bModified);
    EXPECT_EQ(m_bench.App().m_undo.GetStepToken(), token);

    m_bench.Progress().m_nSteps = 0;
    COMPUTERESULT r = Run(command, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
    m_bench.Progress().m_nEscAt = 0;
    ASSERT_TRUE(r.pNewLayer);
    // Eight bytes are two rows of four pixels, so the split at 8 divides the rows finished before
    // Esc from the ones it prevented.
    const std::vector<BYTE> bytes = ImageBytes(*r.pNewLayer);
    EXPECT_NE(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), std::vector<BYTE>(8, 255)) << "rows 0 and 1 done";
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 8, bytes.end()), std::vector<BYTE>(8, 255)) << "rows 2 and 3 not";
  }
}

// --- MERGE ------------------------------------------------------------------------------

// A separated grey layer: sets {first, count} over a grey ramp.
std::unique_ptr<CTiledImage> GreyLayer(const std::vector<SEPRANGE>& sets, const std::vector<std::string>& rows)
{
  auto image = Layer(8, rows, 0);
  // Replaces the colours from Layer with greys whose value is the index. A grey that moves can
  // then be traced by its red value: one of 22 came from index 22.
  for (int i = 0; i < 256; ++i)
    image->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  image->m_nSepType = 2;
  image->m_nSepColors = static_cast<int>(sets.size());
  for (std::size_t k = 0; k < sets.size(); ++k)
    image->m_aSepRange[k] = sets[k];
  return image;
}

TEST_F(ImageComputeTest, MergeChecksInOrder)
{
  const std::vector<std::string> rows = {"0000", "0000", "0000", "0000"};
  char tooMany[80];
  // The expected message names the sum, 3 sets of source 2 plus 18 colours of source 1.
  std::snprintf(tooMany, sizeof tooMany, kMergeTooManySets, 21);
  // Most refused cases also break later checks, so the text that comes back shows which check ran
  // first. The first case, for instance, has too many sets and the wrong destination besides its
  // depth. The last two rows pin the limit: 3 + 17 = 20 sets pass, 21 do not.
  const struct
  {
    const char* what;
    int bits1;
    int source1Colors;
    int sepType;
    bool colouredSet;
    int writeTo;
    std::string text; // empty: it runs
  } cases[] = {
    {"source 1 true colour", 24, 18, 2, false, COMPUTE_TO_SOURCE1, kMergeSource1Depth},
    {"no source-1 colours", 8, 0, 0, true, COMPUTE_TO_SOURCE1, kMergeNoSource1Colors},
    {"source 2 not separated", 8, 18, 0, true, COMPUTE_TO_SOURCE1, kMergeSource2NotSeparated},
    {"source 2 not grey", 8, 18, 3, true, COMPUTE_TO_SOURCE1, kMergeSource2NotGrey},
    {"3 sets + 18 colours", 8, 18, 3, false, COMPUTE_TO_SOURCE1, tooMany},
    {"Write To Source1", 8, 17, 3, false, COMPUTE_TO_SOURCE1, kMergeWrongDestination},
    {"3 sets + 17 colours", 8, 17, 3, false, COMPUTE_TO_SOURCE2, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto s1 = Layer(c.bits1, {"0123", "4567", "89ab", "cdef"}, 1);
    auto s2 = GreyLayer({{0, 4}, {4, 4}, {8, 4}}, rows);
    s2->m_nSepType = c.sepType;
    if (c.colouredSet)
      s2->m_pPalette[9] = {1, 2, 3, 0};
    // MERGE does not fill an empty list 1 by itself: the case with no colours expects a refusal.
    m_list1.clear();
    for (int i = 0; i < c.source1Colors; ++i)
      m_list1.push_back(Pick(c.bits1, i, 1));
    const SNAPSHOT before1 = Snap(*s1), before2 = Snap(*s2);
    COMPUTERESULT r = Run(COMPUTE_MERGE, s1.get(), s2.get(), c.writeTo);
    EXPECT_EQ(r.text, c.text);
    if (!c.text.empty())
    {
      EXPECT_FALSE(r.bRan);
      EXPECT_TRUE(Same(*s1, before1));
      EXPECT_TRUE(Same(*s2, before2));
      // Checked separately, since the snapshot does not hold the separation type.
      EXPECT_EQ(s2->m_nSepType, c.sepType);
    }
    else
    {
      EXPECT_TRUE(r.bRan);
      // The three grey sets plus one set for each of the 17 colours.
      EXPECT_EQ(s2->m_nSepColors, 20);
      EXPECT_FALSE(s2->m_bRepeat);
    }
  }
}

TEST_F(ImageComputeTest, MergeAppendsOneEntrySetsAtFreeIndices)
{
  auto s1 = Layer(8, {"1100", "1100", "0022", "0022"}, 1);
  auto s2 = GreyLayer({{0, 8}, {20, 4}}, {"0123", "4567", "0000", "0000"});
  // Rows 2 and 3 of source 2, holding indices from the second set; the loop writes them two rows
  // further down.
  const int lower[2][4] = {{20, 21, 22, 23}, {22, 23, 22, 23}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      s2->SetPixelRaw(static_cast<DWORD>(lower[y][x]), x, y + 2);
  m_list1 = {Pick(8, 1, 1), Pick(8, 2, 1)};
  // Source 2 is indexed, so these entries are matched by index, and their colours can stay 0.
  // Flagged are 0, 1, 20 and 23: in the third row source 1's 2 over 22 leaves 22, while 2 over 23
  // becomes 9.
  m_list2 = {{0, 0, 0}, {0, 1, 0}, {0, 20, 0}, {0, 23, 0}};
  COMPUTERESULT r = Run(COMPUTE_MERGE, s1.get(), s2.get(), COMPUTE_TO_NEW_LAYER);
  ASSERT_TRUE(r.pNewLayer);
  CTiledImage& out = *r.pNewLayer;
  // Free indices 8.. take the colours: 1 -> 8, 2 -> 9, each where source 2
  // is flagged; source 2's indices stay.
  EXPECT_EQ(ImageBytes(out), (std::vector<BYTE>{8, 8, 2, 3, 4, 5, 6, 7, 20, 21, 22, 9, 22, 23, 22, 9}));
  EXPECT_EQ(out.m_nSepType, 3);
  // Two sets from source 2 and one for each colour. The new ones follow the old ones in the table
  // although their indices, 8 and 9, lie below the second set.
  EXPECT_EQ(out.m_nSepColors, 4);
  EXPECT_EQ(out.m_aSepRange[2].first, 8);
  EXPECT_EQ(out.m_aSepRange[2].count, 1);
  EXPECT_EQ(out.m_aSepRange[3].first, 9);
  EXPECT_EQ(Color(out.m_pPalette[8]), Color(Entry(1, 1)));
  EXPECT_EQ(Color(out.m_pPalette[9]), Color(Entry(1, 2)));
  EXPECT_EQ(m_list1[0].nTarget, 8);
  EXPECT_EQ(m_list1[1].nTarget, 9);
  EXPECT_EQ(s2->m_nSepType, 2) << "source 2 untouched";
}

TEST_F(ImageComputeTest, MergePacksTheFirstSetWithARealDivision)
{
  // Set 0 has 22 greys from black to white, set 1 the rest of the palette;
  // three source-1 colours find no free index, so set 0 shrinks to
  // 22 - 2 - 3 = 17 greys. Red 255 maps to 16 (an integer step of 255 / 16
  // = 15 would give 17, past the set) and red 242 to 15 (not 16).
  auto s1 = Layer(8, {"1000", "0000", "0000", "0023"}, 1);
  // The sets cover 22 + 234 = 256 indices, so none is free and packing has to happen.
  auto s2 = GreyLayer({{0, 22}, {22, 234}}, {"0000", "0000", "0000", "0000"});
  for (int j = 0; j < 22; ++j)
  {
    // Spreads the 22 greys evenly over 0 to 255: index 5 gets 60, 10 gets 121, 20 gets 242 and 21
    // gets 255.
    const BYTE v = static_cast<BYTE>(j * 255 / 21);
    s2->m_pPalette[j] = {v, v, v, 0};
  }
  const int rows[4][4] = {{21, 20, 0, 1}, {10, 30, 255, 22}, {21, 21, 21, 21}, {5, 5, 21, 20}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      s2->SetPixelRaw(static_cast<DWORD>(rows[y][x]), x, y);
  m_list1 = {Pick(8, 1, 1), Pick(8, 2, 1), Pick(8, 3, 1)};
  COMPUTERESULT r = Run(COMPUTE_MERGE, s1.get(), s2.get(), COMPUTE_TO_SOURCE2);
  EXPECT_TRUE(r.text.empty()) << r.text;
  ASSERT_TRUE(r.bRan);
  // 10 has red 121: 121 * 16 / 255 = 7, and 5 red 60: 3; set 1 moves from
  // 22 to 17.
  EXPECT_EQ(ImageBytes(*s2), (std::vector<BYTE>{251, 15, 0, 0, 7, 25, 250, 17, 16, 16, 16, 16, 3, 3, 252, 253}));
  EXPECT_EQ(s2->m_nSepType, 3);
  ASSERT_EQ(s2->m_nSepColors, 5);
  EXPECT_EQ(s2->m_aSepRange[0].first, 0);
  EXPECT_EQ(s2->m_aSepRange[0].count, 17);
  EXPECT_EQ(s2->m_aSepRange[1].first, 17);
  EXPECT_EQ(s2->m_aSepRange[1].count, 234);
  for (int k = 2; k < 5; ++k)
  {
    // Set 1 now ends at 17 + 234 - 1 = 250, so the new sets are the single indices 251, 252 and
    // 253.
    EXPECT_EQ(s2->m_aSepRange[k].first, 249 + k);
    EXPECT_EQ(s2->m_aSepRange[k].count, 1);
  }
  EXPECT_EQ(s2->m_pPalette[16].rgbRed, 255);
  // The 17 greys are spread anew over the full range: 8 * 255 / 16 = 127.
  EXPECT_EQ(s2->m_pPalette[8].rgbRed, 127);
  EXPECT_EQ(s2->m_pPalette[17].rgbRed, 22) << "set 1's greys moved one to one";
  EXPECT_EQ(Color(s2->m_pPalette[251]), Color(Entry(1, 1)));
}

TEST_F(ImageComputeTest, MergeWithoutRoomAfterPackingRefusesBeforeAnyChange)
{
  auto s1 = Layer(8, {"1230", "0000", "0000", "0000"}, 1);
  // No index is free, and set 0 has 4 greys: 4 - 2 - 3 is below zero, so packing cannot make room
  // for three colours.
  auto s2 = GreyLayer({{0, 4}, {4, 252}}, {"0123", "4567", "0000", "0000"});
  m_list1 = {Pick(8, 1, 1), Pick(8, 2, 1), Pick(8, 3, 1)};
  const SNAPSHOT before2 = Snap(*s2);
  COMPUTERESULT r = Run(COMPUTE_MERGE, s1.get(), s2.get(), COMPUTE_TO_SOURCE2);
  EXPECT_EQ(r.text, MergeNoFreeIndicesText());
  EXPECT_FALSE(r.bRan);
  EXPECT_TRUE(Same(*s2, before2));
  // The snapshot does not cover the separation fields, which a merge would have changed along with
  // the pixels.
  EXPECT_EQ(s2->m_nSepType, 2);
  EXPECT_EQ(s2->m_nSepColors, 2);
}

// --- What the compute commands rely on of the image model ----------------------------------

TEST(ImageComputeContractTest, BlankLayersAndTheirPalettes)
{
  // These tests have no fixture, so each makes its own bench, declared ahead of the layers and so
  // destroyed after them.
  CToolBench bench;
  CTiledImage mono;
  mono.Create(5, 3, 1, 0xFFFFFF);
  // ImageBytes gives one byte a pixel even at 1 bit: 5 x 3 pixels make 15 bytes.
  EXPECT_EQ(ImageBytes(mono), std::vector<BYTE>(15, 1)) << "a non-blank fill sets every bit";

  CTiledImage grey;
  grey.Create(4, 2, 8, 0xFFFFFF);
  // The white fill becomes index 255, which the ramp below maps to white; the rows a command
  // leaves uncovered depend on this.
  EXPECT_EQ(ImageBytes(grey), std::vector<BYTE>(8, 255));
  EXPECT_EQ(grey.m_nSepType, 2);
  EXPECT_EQ(grey.m_aSepRange[0].first, 0) << "the ramp starts at index 0";
  for (int i : {0, 77, 255})
    EXPECT_EQ(Color(grey.m_pPalette[i]), RGB(i, i, i));
}

TEST(ImageComputeContractTest, SortPaletteByUsage)
{
  CToolBench bench;
  auto image = Layer(8, {"5553", "3111", "1111", "0000"}, 1);
  // Read before the sort, which moves the palette entries.
  const COLORREF colour1 = Color(image->m_pPalette[1]), colour5 = Color(image->m_pPalette[5]);
  // Indices 1 .. 6: 1 used 7 times, 3 twice, 5 three times, 2, 4, 6 never.
  EXPECT_EQ(image->SortPaletteByUsage(1, 6), 4);
  // Index 0 lies outside the range and keeps its place, although it is used four times.
  EXPECT_EQ(LayerRows(*image), (std::vector<std::string>{"2223", "3111", "1111", "0000"}));
  EXPECT_EQ(Color(image->m_pPalette[1]), colour1);
  EXPECT_EQ(Color(image->m_pPalette[2]), colour5);
  // The reserved byte at an old index holds the new one, so it can be used to translate indices
  // noted before the sort.
  EXPECT_EQ(image->m_pPalette[5].rgbReserved, 2) << "old index 5 moved to 2";
  EXPECT_EQ(image->m_pPalette[1].rgbReserved, 1);
  auto full = Layer(8, {"1234"}, 1);
  EXPECT_EQ(full->SortPaletteByUsage(1, 4), 5) << "every index used";
  auto rgb = Layer(24, {"1234"}, 1);
  EXPECT_EQ(rgb->SortPaletteByUsage(1, 254), -1);
}

TEST(ImageComputeContractTest, CopyImageSettingsCopiesThePaletteOnlyBetweenEqualDepths)
{
  CToolBench bench;
  auto src = Layer(8, {"01"}, 1);
  src->m_nSepType = 3;
  src->m_nDpi = 150;
  const struct
  {
    int bits;
    bool palette;
  } cases[] = {{8, true}, {1, false}, {24, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bits);
    CTiledImage dst;
    dst.Create(2, 1, static_cast<WORD>(c.bits), 0xFFFFFF);
    // Taken before the copy, to show that at unequal depths the destination keeps its own entry.
    const RGBQUAD before = dst.m_pPalette[1];
    CPaintContext::CopyImageSettings(&dst, src.get());
    EXPECT_EQ(dst.m_nSepType, 3);
    EXPECT_EQ(dst.m_nDpi, 150);
    EXPECT_EQ(Color(dst.m_pPalette[1]) == Color(src->m_pPalette[1]), c.palette);
    if (!c.palette)
    {
      EXPECT_EQ(Color(dst.m_pPalette[1]), Color(before));
    }
  }
}

TEST_F(ImageComputeTest, UndoAfterWritingASourceGivesBackNothingFromBefore)
{
  // A line drawn on source 2 before the command: its record would put old
  // pixels (and merge's old indices) into the result.
  for (int command : {COMPUTE_OR, COMPUTE_MERGE})
  {
    auto s1 = Layer(8, {"1100", "1100", "0022", "0022"}, 1);
    auto s2 = GreyLayer({{0, 8}, {20, 4}}, {"0123", "4567", "0000", "0000"});
    // Undo works on the bench's layers, so source 2 has to be among them before the line is drawn.
    m_bench.SetLayers({s2.get()});
    PaintStepBefore(*s2);
    m_list1 = {Pick(8, 1, 1), Pick(8, 2, 1)};
    m_list2 = {};
    COMPUTERESULT r = Run(command, s1.get(), s2.get(), COMPUTE_TO_SOURCE2);
    ASSERT_TRUE(r.bRan) << command << r.text;
    EXPECT_EQ(WhatUndoChanges(*s2), "") << command;
    // The bench was given a bare pointer, and s2 is destroyed at the end of this pass; the layer
    // must leave the bench first.
    m_bench.SetLayers(std::vector<CTiledImage*>{});
  }
}

} // namespace
