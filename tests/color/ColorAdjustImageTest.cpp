#include "color/ColorAdjustImage.h"

#include "color/ColorAdjustFile.h"
#include "color/ColorAdjustLattice.h"
#include "tests/color/LayerPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using ColorAdjustImageTest = TileMemoryTest;

BYTE* Node(BYTE* block, int i, int j, int k)
{
  return block + 4 * AdjustNodeIndex(i, j, k);
}

// Every node (i, j, k) holds colour(i, j, k) as red, green, blue, with flag
// 1 where inside(i, j, k) and 0 elsewhere; the second block is the boundary
// map of it.
void MakeLattice(CColorAdjustBlocks& blocks, const std::function<int(int)>& colour,
                 const std::function<bool(int, int, int)>& inside)
{
  for (int i = 0; i <= 128; ++i)
    for (int j = 0; j <= 128; ++j)
      for (int k = 0; k <= 128; ++k)
      {
        BYTE* n = Node(blocks.First(), i, j, k);
        n[0] = static_cast<BYTE>(colour(k)), n[1] = static_cast<BYTE>(colour(j)), n[2] = static_cast<BYTE>(colour(i));
        n[3] = inside(i, j, k) ? 1 : 0;
      }
  if (blocks.Second())
  {
    ASSERT_TRUE(BuildBoundaryMap(blocks.First(), blocks.Second()));
  }
}

int Identity(int n)
{
  return std::min(2 * n, 255);
}
int Index(int n)
{
  return n;
}
bool Everywhere(int, int, int)
{
  return true;
}
// A cube of filled nodes around the middle of the grey axis: scanned colours
// 40 to 216.
bool InCube(int i, int j, int k)
{
  return i >= 20 && i <= 108 && j >= 20 && j <= 108 && k >= 20 && k <= 108;
}

int MarkedNodes(const BYTE* first)
{
  int n = 0;
  for (std::size_t e = 0; e < std::size_t(ADJUST_NODES); ++e)
    n += (first[4 * e + 3] & 4) != 0;
  return n;
}

TEST(ColorAdjustImage, PixelsSelectTheirNodesByHalving)
{
  CColorAdjustBlocks blocks(false);
  MakeLattice(blocks, Index, Everywhere);
  // A flag of 0 inside the box changes nothing: mapping does not look.
  Node(blocks.First(), 1, 1, 0)[3] = 0;
  struct Case
  {
    BYTE pixel[3]; // blue, green, red
    int nodes;
    BYTE want[3];
  } cases[] = {
    {{254, 254, 254}, 1, {127, 127, 127}},
    {{255, 255, 255}, 8, {128, 128, 128}}, // 127.5 rounds up
    {{1, 2, 3}, 4, {1, 1, 2}},             // blue 0 and 1, green 1, red 1 and 2
    {{0, 0, 0}, 1, {0, 0, 0}},
    {{9, 100, 200}, 2, {5, 50, 100}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(int(c.pixel[0]));
    BYTE out[3];
    MapPixelThroughLattice(blocks.First(), c.pixel, out);
    EXPECT_EQ(out[0], c.want[0]);
    EXPECT_EQ(out[1], c.want[1]);
    EXPECT_EQ(out[2], c.want[2]);
    CColorAdjustBlocks marks(false);
    MarkPixelNodes(marks.First(), c.pixel);
    EXPECT_EQ(MarkedNodes(marks.First()), c.nodes);
  }
  CColorAdjustBlocks marks(false);
  const BYTE white[3] = {255, 255, 255}, grey[3] = {254, 254, 254};
  MarkPixelNodes(marks.First(), grey);
  EXPECT_EQ(Node(marks.First(), 127, 127, 127)[3], 4);
  MarkPixelNodes(marks.First(), white);
  for (int i : {127, 128})
    for (int j : {127, 128})
      for (int k : {127, 128})
        EXPECT_EQ(Node(marks.First(), i, j, k)[3], 4);
  // Source and destination may be the same pixel.
  BYTE same[3] = {9, 100, 200};
  MapPixelThroughLattice(blocks.First(), same, same);
  EXPECT_EQ(same[2], 100);
}

TEST(ColorAdjustImage, DepthsSpreadToNeighbouringBoundaryNodes)
{
  CColorAdjustBlocks blocks;
  // Boundary nodes along the blue axis at k = 10 .. 14, and one beside.
  for (int k = 10; k <= 14; ++k)
    Node(blocks.First(), 5, 5, k)[3] = 2;
  Node(blocks.First(), 6, 6, 10)[3] = 2;
  auto depth = [&](int i, int j, int k) -> BYTE& { return Node(blocks.Second(), i, j, k)[3]; };
  depth(5, 5, 10) = 30;
  depth(5, 5, 12) = 2;
  SpreadCompressionDepth(blocks.First(), blocks.Second(), 5, 5, 10);
  EXPECT_EQ(depth(5, 5, 11), 24);
  EXPECT_EQ(depth(6, 6, 10), 24);
  EXPECT_EQ(depth(5, 5, 12),
            18); // raised from 2 through the step at (5, 5, 11)
  EXPECT_EQ(depth(5, 5, 13), 12);
  EXPECT_EQ(depth(5, 5, 14), 6);
  // A node lower than a neighbour by more than 6 is raised itself.
  depth(6, 6, 10) = 0;
  SpreadCompressionDepth(blocks.First(), blocks.Second(), 6, 6, 10);
  EXPECT_EQ(depth(6, 6, 10), 24);
  // Nodes that are not boundary nodes keep their bytes.
  EXPECT_EQ(depth(4, 4, 10), 0);
}

// The stored data of a cube of filled nodes, for the compression.
class GamutTest : public ::testing::Test
{
protected:
  void SetUp() override { MakeLattice(m_stored, Identity, InCube); }

  // The first block after compressing the stored data for one image.
  std::vector<BYTE> Compressed(const std::vector<std::array<BYTE, 3>>& pixels)
  {
    CColorAdjustBlocks work;
    std::memcpy(work.First(), m_stored.First(), ADJUST_BLOCK_BYTES);
    std::memcpy(work.Second(), m_stored.Second(), ADJUST_BLOCK_BYTES);
    for (const auto& p : pixels)
      MarkPixelNodes(work.First(), p.data());
    EXPECT_TRUE(CompressToGamut(work.First(), work.Second()));
    return {work.First(), work.First() + ADJUST_BLOCK_BYTES};
  }

  CColorAdjustBlocks m_stored;
};

TEST_F(GamutTest, ColoursInsideTheFilledRegionAreOnlySmoothed)
{
  const std::vector<std::array<BYTE, 3>> inside = {{60, 60, 60}, {201, 90, 120}, {44, 211, 150}};
  const std::vector<BYTE> got = Compressed(inside);
  // What seven smoothing passes make of the stored block with the marks:
  // every boundary and outer-band node's entry a copy of its colour.
  CColorAdjustBlocks want;
  std::memcpy(want.First(), m_stored.First(), ADJUST_BLOCK_BYTES);
  std::memcpy(want.Second(), m_stored.Second(), ADJUST_BLOCK_BYTES);
  for (const auto& p : inside)
    MarkPixelNodes(want.First(), p.data());
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
    if ((want.First()[4 * n + 3] & 3) >= 2)
      std::memcpy(want.Second() + 4 * n, want.First() + 4 * n, 4);
  for (int pass = 0; pass < 7; ++pass)
    pass % 2 ? SmoothLattice(want.Second(), want.First()) : SmoothLattice(want.First(), want.Second());
  EXPECT_EQ(std::memcmp(got.data(), want.First(), ADJUST_BLOCK_BYTES), 0);
  // The cube's dark corner, a boundary node, keeps its colour.
  EXPECT_EQ(Node(m_stored.First(), 20, 20, 20)[3], 2);
  EXPECT_NEAR(got[4 * AdjustNodeIndex(20, 20, 20)], 40, 1);
}

// Black lies 20 nodes beyond the cube's dark corner: the corner's depth
// makes room by pushing the corner's colour toward the grey axis's middle.
TEST_F(GamutTest, ColoursBeyondTheBoundaryPushItInward)
{
  const std::vector<BYTE> got = Compressed({{60, 60, 60}, {0, 0, 0}});
  const BYTE corner = got[4 * AdjustNodeIndex(20, 20, 20)];
  EXPECT_GT(corner, 43);
  EXPECT_LT(corner, 60);
}

// An entry read as a redirect counts only when it names a boundary node
// inside the lattice: naming a filled node, a node beyond the lattice or
// itself all come to the same as no redirect.
TEST_F(GamutTest, RedirectsThatNameNoBoundaryNodeCountAsNone)
{
  const std::size_t black = AdjustNodeIndex(0, 0, 0);
  ASSERT_EQ(m_stored.First()[4 * black + 3], 0);
  BYTE stored[3];
  std::memcpy(stored, m_stored.Second() + 4 * black, 3);
  const std::vector<BYTE> followed = Compressed({{0, 0, 0}});
  const BYTE names[][3] = {{0, 0, 0}, {60, 60, 60}, {200, 3, 3}, {3, 200, 129}};
  std::vector<BYTE> first;
  for (const auto& n : names)
  {
    SCOPED_TRACE(int(n[0]));
    std::memcpy(m_stored.Second() + 4 * black, n, 3);
    const std::vector<BYTE> got = Compressed({{0, 0, 0}});
    if (first.empty())
      first = got;
    else
      EXPECT_TRUE(got == first);
  }
  // The stored redirect names the cube's corner, which it does compress.
  EXPECT_EQ(stored[0], 20);
  EXPECT_FALSE(first == followed);
}

TEST_F(ColorAdjustImageTest, AnIdentityFileLeavesAnImageAsItWas)
{
  CColorAdjustBlocks blocks;
  MakeLattice(blocks, Identity, Everywhere);
  const std::string path = m_dir.File("identity.caf");
  WriteColorAdjustFile(path, "scanner", "printer", "", blocks);
  CTiledImage img;
  img.Create(96, 64, 24, 0xFFFFFF);
  FillNoise(img, 9);
  const std::vector<BYTE> before = ReadPixels(img);
  ASSERT_EQ(AdjustImageColors(&img, path), 0);
  const std::vector<BYTE> after = ReadPixels(img);
  for (std::size_t n = 0; n < before.size(); ++n)
    ASSERT_NEAR(after[n], before[n], 2) << n;
}

// An indexed layer keeps its indices; its palette goes through the stored
// first block, whatever the second block holds.
TEST_F(ColorAdjustImageTest, IndexedLayersChangeOnlyTheirPalette)
{
  CColorAdjustBlocks blocks;
  MakeLattice(blocks, Index, InCube);
  const std::string a = m_dir.File("a.caf"), b = m_dir.File("b.caf");
  WriteColorAdjustFile(a, "", "", "", blocks);
  std::memset(blocks.Second(), 0x5A, ADJUST_BLOCK_BYTES);
  WriteColorAdjustFile(b, "", "", "", blocks);
  for (int bits : {8, 1})
  {
    SCOPED_TRACE(bits);
    std::vector<RGBQUAD> palettes[2];
    for (int f = 0; f < 2; ++f)
    {
      CTiledImage img;
      img.Create(40, 30, static_cast<WORD>(bits), 0);
      FillNoise(img, 5);
      for (int n = 0; n < 256; ++n)
        img.m_pPalette[n] = {BYTE(n), BYTE(255 - n), BYTE(n * 7), 0};
      const std::vector<BYTE> indices = ReadPixels(img);
      ASSERT_EQ(AdjustImageColors(&img, f ? b : a), 0);
      EXPECT_EQ(ReadPixels(img), indices);
      palettes[f].assign(img.m_pPalette, img.m_pPalette + 256);
    }
    for (int n = 0; n < 256; ++n)
    {
      const RGBQUAD& got = palettes[0][static_cast<std::size_t>(n)];
      BYTE want[3] = {BYTE(n), BYTE(255 - n), BYTE(n * 7)};
      if (n < (bits == 1 ? 2 : 256))
        MapPixelThroughLattice(blocks.First(), want, want);
      ASSERT_EQ(got.rgbBlue, want[0]) << n;
      ASSERT_EQ(got.rgbGreen, want[1]) << n;
      ASSERT_EQ(got.rgbRed, want[2]) << n;
      ASSERT_EQ(std::memcmp(&got, &palettes[1][static_cast<std::size_t>(n)], 3), 0) << n;
    }
  }
}

// Throws at one step of the correction's progress.
class CFailingProgress : public CProgressBackend
{
public:
  explicit CFailingProgress(int step) : m_nStep(step) { m_pOld = SetProgressBackend(this); }
  ~CFailingProgress() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl*) override
  {
    if (++m_nSteps == m_nStep)
      throw 4711;
    return VK_ESCAPE; // Esc does not stop the correction
  }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nStep, m_nSteps = 0;
  CProgressBackend* m_pOld;
};

TEST_F(ColorAdjustImageTest, FailureWhileMappingLeavesTheLayerAsItWas)
{
  CColorAdjustBlocks blocks;
  MakeLattice(blocks, Index, Everywhere);
  const std::vector<BYTE> stored(blocks.First(), blocks.First() + ADJUST_BLOCK_BYTES);
  const std::vector<BYTE> map(blocks.Second(), blocks.Second() + ADJUST_BLOCK_BYTES);
  constexpr int H = 20;
  // Steps 1 .. H mark, H + 1 .. 2 H map.
  for (int step : {H + 1, H + 7, 2 * H, 0})
  {
    SCOPED_TRACE(step);
    std::memcpy(blocks.First(), stored.data(), ADJUST_BLOCK_BYTES);
    std::memcpy(blocks.Second(), map.data(), ADJUST_BLOCK_BYTES);
    CTiledImage img;
    img.Create(50, H, 24, 0xFFFFFF);
    FillNoise(img, 21);
    // Runs of one colour of 1 to 4 pixels.
    for (int y = 0; y < H; ++y)
      for (int x = 1; x < 50; ++x)
        if ((x * 7 + y) % 5 < 3)
        {
          BYTE p[3];
          img.ReadRowSpan(p, y, x - 1, 1);
          img.WriteRowSpan(p, y, x, 1);
        }
    const std::vector<BYTE> before = ReadPixels(img);
    CFailingProgress failing(step);
    if (step == 0)
    {
      // Smoothing leaves a linear lattice as it is: each pixel is mapped
      // through the stored one, every channel about halved.
      ASSERT_EQ(AdjustLayerColors(&img, blocks.First(), blocks.Second()), 0);
      const std::vector<BYTE> after = ReadPixels(img);
      for (std::size_t p = 0; p < before.size(); p += 3)
      {
        BYTE want[3];
        MapPixelThroughLattice(stored.data(), before.data() + p, want);
        ASSERT_EQ(std::memcmp(after.data() + p, want, 3), 0) << p / 3;
      }
      continue;
    }
    try
    {
      AdjustLayerColors(&img, blocks.First(), blocks.Second());
      ADD_FAILURE() << "no failure";
    }
    catch (int id)
    {
      EXPECT_EQ(id, 4711);
    }
    EXPECT_EQ(ReadPixels(img), before);
  }
}

TEST_F(ColorAdjustImageTest, NoFilledGreyNodeFailsAndChangesNothing)
{
  CColorAdjustBlocks blocks; // nothing filled
  CTiledImage img;
  img.Create(30, 10, 24, 0xFFFFFF);
  FillNoise(img, 2);
  const std::vector<BYTE> before = ReadPixels(img);
  EXPECT_EQ(AdjustLayerColors(&img, blocks.First(), blocks.Second()), -1);
  EXPECT_EQ(ReadPixels(img), before);
}

} // namespace
