// The air brush: Randomize Dots (densities, grid, chance, jitter, dot shapes,
// the dab's undo reach), Template Dots (sand texture, templates, radial
// table, dabs), the stroke's life and its settings.
#include "tools/brushes/AirBrushTool.h"

#include "imaging/ProgramRandom.h"
#include "platform/core/Profile.h"
#include "tests/tools/brushes/BrushTestBench.h"
#include "tools/brushes/SandTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace
{
// Template pictures the fake image loader hands out by path.
std::map<std::string, std::function<void(CTiledImage*)>>& Pictures()
{
  // Built on first use and kept until the program ends, so a picture registered by one bench can
  // still be loaded through a later one. Registering the same path again replaces the earlier
  // entry.
  static std::map<std::string, std::function<void(CTiledImage*)>> pictures;
  return pictures;
}

int LoadPicture(const char* path, CTiledImage* image, std::unique_ptr<CTiledFileBinding>*)
{
  // A path nobody registered leaves by a thrown int, not by a return value. The template loading
  // test relies on this for missing.bmp, where LoadTemplate has to turn the failure into a null
  // result and a message.
  auto it = Pictures().find(path);
  if (it == Pictures().end())
    throw 1;
  it->second(image);
  return 1;
}

// A w x h picture of bits whose pixel (x, y) is pixel(x, y), grey palette
// (1-bit: black and white).
void AddPicture(const std::string& path, int bits, int w, int h, std::function<int(int, int)> pixel)
{
  // The lambda runs later, when LoadPicture finds the path, so it holds copies of the sizes and of
  // the pixel function; references to the parameters would dangle by then.
  Pictures()[path] = [=](CTiledImage* image) {
    image->Create(w, h, static_cast<WORD>(bits), 0);
    for (int i = 0; i < image->GetPaletteSize(); ++i)
    {
      // For 8 bits, index i is grey level i, so a pixel function returning 80 means grey 80. For 1
      // bit, index 1 has to be stretched to 255 to be white.
      const BYTE g = bits == 1 ? static_cast<BYTE>(i ? 255 : 0) : static_cast<BYTE>(i);
      image->m_pPalette[i] = {g, g, g, 0};
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        image->SetPixel(x, y, static_cast<DWORD>(pixel(x, y)));
  };
}

// An air brush on an 8-bit 64 x 64 layer of 255 painting index 0 (or a
// layer of the caller's size and depth), the template loader installed and
// the program's generator at a fixed seed.
class CAirBench : public CBrushBench
{
public:
  explicit CAirBench(int mode, int bits = 8, int w = 64, int h = 64) : CBrushBench(bits, w, h, bits == 24 ? 0xFFFFFF : 255)
  {
    SetImageFileLoader(LoadPicture);
    App().AllocateScreenBuffer(1 << 20); // the curve tracer's scratch, as the main frame makes it
    // The mode has to be in the profile before Tool() starts the tool. Tests that need other
    // stored settings write them in the same gap, between constructing the bench and calling
    // Tool().
    WriteProfileInt("AirBrush", "ModeZu300", mode);
  }
  ~CAirBench() { SetImageFileLoader(nullptr); }
  CAirBrushTool* Tool()
  {
    // The seed is set after the start, so numbers drawn while starting cannot shift the sequence a
    // test sees. Paint index 0 is what Art() shows as '#' and differs from the background that
    // Painted() compares with.
    auto* tool = Start<CAirBrushTool>(AIRBRUSH_COMMAND);
    ProgramRandom().Seed(7);
    tool->m_nPaint = 0;
    return tool;
  }
  // Painted pixels as rows of '#' (index 0) and '.'.
  std::vector<std::string> Art(int x0, int y0, int w, int h)
  {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y)
    {
      std::string row;
      for (int x = x0; x < x0 + w; ++x)
        row += Pixel(x, y) == 0 ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  int Painted()
  {
    // Counts pixels that differ from the background the constructor filled in, over the whole
    // layer. The two depths need different background values: 255 is an index at 8 bits, but would
    // be a colour other than white at 24.
    int n = 0;
    for (int y = 0; y < Layer().m_nHeight; ++y)
      for (int x = 0; x < Layer().m_nWidth; ++x)
        n += Pixel(x, y) != (Layer().m_nBits == 24 ? 0xFFFFFFu : 255u);
    return n;
  }
};

std::vector<int> Repeated(int value, int count)
{
  return std::vector<int>(static_cast<std::size_t>(count), value);
}

// Mode 0 gives the density to both outputs, mode 1 gives twice the density to the centre and 0 to
// the rim, and mode 2 the reverse: mode 1 with density 4 yields 8 and 0.
TEST(AirBrushDotsTest, DensitiesGridStepAndChance)
{
  const struct
  {
    int mode, d, fc, fe;
  } densities[] = {{0, 3, 3, 3}, {1, 1, 2, 0}, {2, 1, 0, 2}, {1, 4, 8, 0}};
  for (const auto& c : densities)
  {
    int fc = -1, fe = -1;
    CAirBrushTool::DotDensities(c.mode, c.d, &fc, &fe);
    EXPECT_EQ(fc, c.fc) << c.mode << " " << c.d;
    EXPECT_EQ(fe, c.fe) << c.mode << " " << c.d;
  }
  // F is 1 at the centre and 0 at the rim. The expected values fit 10 * (F * fc + (1 - F) * fe),
  // with a centre density held between 1 and 4: 0.25, 2, 0 gives 10 * 0.5 = 5, and 1.0, 8, 0 gives
  // 40 rather than 80.
  const struct
  {
    double F;
    int fc, fe, chance;
  } chances[] = {
    {1.0, 2, 0, 20}, {0.0, 2, 0, 0},  // Out 1: centre and rim
    {1.0, 0, 2, 10}, {0.0, 0, 2, 20}, // In 1: a centre of 0 counts as 1
    {1.0, 8, 0, 40}, {1.0, 4, 0, 40}, // Out 4 is held at 4, as Out 2
    {0.5, 3, 3, 30}, {0.25, 2, 0, 5},
  };
  for (const auto& c : chances)
    EXPECT_EQ(CAirBrushTool::DotChance(c.F, c.fc, c.fe), c.chance) << c.F << " " << c.fc << " " << c.fe;
  // The first two rows bracket a limit: for dots of 2, radii of 400 and 400 still give a step of
  // 5, while one more pixel on a single radius tightens it to 4.
  const struct
  {
    double rx, ry;
    int s, g;
  } steps[] = {{400, 400, 2, 5}, {400, 401, 2, 4}, {1, 1, 1, 2}, {100, 100, 10, 18}, {2, 2, 1, 2}};
  for (const auto& c : steps)
    EXPECT_EQ(CAirBrushTool::DotsGridStep(c.rx, c.ry, c.s), c.g) << c.rx + c.ry << " " << c.s;
}

TEST(AirBrushDotsTest, SmallDotsCrossWedgeAndTheDroppedType)
{
  const struct
  {
    int n, type;
    std::vector<int> script;
    std::vector<std::string> art; // 11 x 11 around (5, 5)
  } cases[] = {
    {1, 1, {}, {".........", ".........", ".........", ".........", "....#....", ".........", ".........", ".........", "........."}},
    {2, 1, {}, {".........", ".........", ".........", "...##....", "...##....", ".........", ".........", ".........", "........."}},
    {3, 1, {}, {".........", ".........", ".........", "....#....", "...###...", "....#....", ".........", ".........", "........."}},
    {4, 4, {}, {".........", ".........", ".........", "....##...", "...####..", "...####..", "....##...", ".........", "........."}},
    {5, 1, {}, {".........", ".........", ".........", "..#####..", "..#####..", "..#####..", ".........", ".........", "........."}},
    {6, 1, {}, {".........", ".........", "....##...", "...####..", "..######.", "..######.", "...####..", "....##...", "........."}},
    {7, 1, {}, {".........", ".........", "..#####..", ".#######.", ".#######.", ".#######.", "..#####..", ".........", "........."}},
    {8, 1, {}, {"...###...", ".#######.", ".#######.", "#########", "#########", "#########", ".#######.", ".#######.", "...###..."}},
    // Cross of 8: e = 1, h = 4.
    {8, 2, {}, {"...###...", "...###...", "...###...", "#########", "#########", "#########", "...###...", "...###...", "...###..."}},
    // Wedge of 5 (h = 2) from the top, starting 1 in, 2 long.
    {5, 3, {0, 1, 2}, {".........", ".........", "...##....", "..####...", "..#####..", "..#####..", "..#####..", ".........", "........."}},
    // The same from the right column leftwards.
    {5, 3, {3, 1, 2}, {".........", ".........", "..####...", "..#####..", "..#####..", "..####...", "..###....", ".........", "........."}},
    {8, 5, {}, {".........", ".........", ".........", ".........", ".........", ".........", ".........", ".........", "........."}},
  };
  for (const auto& c : cases)
  {
    // A fresh bench for each case keeps shapes from piling up on one layer and drops what is left
    // of the previous script.
    CAirBench b(1);
    CAirBrushTool* tool = b.Tool();
    ProgramRandom().Script(c.script);
    tool->DrawSprayDot(&b.Layer(), 8, 8, c.n, c.type, 0);
    // The window covers pixels 4 to 12 on both axes, so the dot's point (8, 8) is the middle
    // character of the middle row. Size 2 of type 1 fills pixels 7 and 8, which shows to which
    // side an even size leans.
    EXPECT_EQ(b.Art(4, 4, 9, 9), c.art) << "size " << c.n << " type " << c.type;
    // The count runs over the whole layer while the art covers only the window, so a stray pixel
    // outside the 9 x 9 area makes the two differ.
    EXPECT_EQ(b.Painted(), [&] {
      int n = 0;
      for (const std::string& row : c.art)
        n += static_cast<int>(std::count(row.begin(), row.end(), '#'));
      return n;
    }()) << "nothing beyond the shape, size " << c.n << " type " << c.type;
  }
}

TEST(AirBrushDotsTest, SizeChangeDrawsFromTheRandomRange)
{
  // Change 1: n := r mod n + 1; change 2: n := n/2 + r mod (n/2 + 1) + n mod 2.
  const struct
  {
    int change, r, size;
  } cases[] = {{1, 2, 3}, {1, 5, 6}, {2, 0, 3}, {2, 1, 4}, {2, 3, 6}};
  // Each call draws on a new layer and returns its bytes, so a dot with a size change can be
  // compared with a plain dot of the expected size. For size 6, change 2 and r = 3 that is 3 + 3
  // mod 4 + 0 = 6.
  const auto dot = [](int n, int change, int r) {
    CAirBench b(1);
    CAirBrushTool* tool = b.Tool();
    ProgramRandom().Script({r});
    tool->DrawSprayDot(&b.Layer(), 20, 20, n, 1, change);
    return ImageBytes(b.Layer());
  };
  for (const auto& c : cases)
    EXPECT_EQ(dot(6, c.change, c.r), dot(c.size, 0, 0)) << c.change << " " << c.r;
}

TEST(AirBrushDotsTest, OneGridPointDabPlacesByChanceAndJitters)
{
  // A 4 x 4 brush of dots of 1 has one grid point inside its ellipse, its
  // centre; the chance there is 10 in 300 (Airbrush, density 1); the jitter
  // J = 2g/3 = 1 comes from the paint context's sequence.
  for (int r : {9, 10, 309})
  {
    // The dot is placed when r mod 300 is below 10. So 9 places it, 10 is the first miss, and 309
    // wraps round to 9 and places it again.
    CAirBench b(1);
    CAirBrushTool* tool = b.Tool();
    tool->m_nWidth = tool->m_nHeight = 4;
    // The offsets are read ahead from the seeded sequence, then the same seed is set again so that
    // the dab draws the same two numbers. The order matters: the horizontal offset comes first,
    // then the vertical one.
    g_paintContext.SeedRandom(5);
    const int dx = g_paintContext.RandomOffset(1), dy = g_paintContext.RandomOffset(1);
    g_paintContext.SeedRandom(5);
    ProgramRandom().Script({r});
    tool->SprayDotsDab(&b.Layer(), 30, 30);
    if (r % 300 < 10)
    {
      EXPECT_EQ(b.Painted(), 1) << r;
      EXPECT_EQ(b.Pixel(30 + dx, 30 + dy), 0u) << r;
    }
    else
      EXPECT_EQ(b.Painted(), 0) << r;
  }
}

TEST(AirBrushDotsTest, RimDotsStayInsideTheSavedAndRepaintedArea)
{
  // Size 10 on a 200 brush: g = 18, a rim dot moves up to 12 pixels and
  // reaches 5 beyond its point. Every grid point gets a dot; Undo must take
  // them all back, and the repaint must cover them.
  for (int seed : {1, 2, 3})
  {
    // The layer leaves room for the whole reach: 130 - 100 - 12 - 5 = 13 and 130 + 100 + 12 + 5 =
    // 247, both inside 0 to 259. No dot is cut off by the layer's edge, which would hide a saved
    // area that is too small.
    CAirBench b(1, 24, 260, 260);
    CAirBrushTool* tool = b.Tool();
    tool->m_dots.m_nSize = 10;
    tool->m_dots.m_nShape = 0;
    CUndoCheck check(b.Layer());
    g_paintContext.SeedRandom(seed);
    b.Host().m_invalidated.clear();
    tool->OnLButtonDown(0, 130, 130);
    // The script is set after the press, so the press's own dab does not use it up. A drawn 0 is
    // below any positive chance, which places a dot at each grid point. The dab has to come before
    // the release to belong to the stroke that Undo takes back.
    ProgramRandom().Script(Repeated(0, 400));
    tool->SprayDotsDab(&b.Layer(), 130, 130);
    tool->OnLButtonUp(0, 130, 130);
    ASSERT_GT(b.Painted(), 0);
    int minX = 1000, maxX = -1;
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 260; ++x)
        if (b.Pixel(x, y) != 0xFFFFFF)
        {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
    const RECT& dab = b.Host().m_invalidated.at(1); // the press's dab, then the scripted one
    // The right side of a RECT lies just outside it, so covering the last painted column needs
    // right to be greater than maxX, while left may equal minX.
    EXPECT_LE(dab.left, minX) << seed;
    EXPECT_GT(dab.right, maxX) << seed;
    ASSERT_EQ(b.App().m_undo.Undo(), 0);
    EXPECT_TRUE(check.Restored()) << "seed " << seed << ": " << check.Difference() << " painted " << minX << ".." << maxX;
  }
}

TEST(AirBrushStrokeTest, StrokeIsOneMergedStepAndHoldingStillSpraysOnce)
{
  CAirBench b(1, 24, 120, 120);
  CAirBrushTool* tool = b.Tool();
  tool->m_nWidth = tool->m_nHeight = 30;
  tool->m_dots.m_nDensity = 4;
  tool->m_dots.m_nSize = 3;
  CUndoCheck check(b.Layer());
  const int undo = b.App().m_undo.GetUndoCount();
  b.Down(40, 40);
  // Taken between press and release: equality after the release shows that letting go adds no dab.
  // The same bytes serve below as the state that must return when the second stroke is undone.
  const std::vector<BYTE> first = ImageBytes(b.Layer());
  b.Up(40, 40);
  EXPECT_EQ(ImageBytes(b.Layer()), first) << "no spraying while the mouse stands still";
  EXPECT_FALSE(b.Host().HasViewCapture(b.Host().View()));
  b.Play(Script().Down(40, 40).Move(60, 50).Move(80, 60).Up(80, 60).Leave());
  // Two more steps than at the start means one for the click and one for the whole drag, however
  // many dabs the moves made. The two Undo calls then peel them off in reverse order.
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo + 2);
  EXPECT_TRUE(b.Canvas().Clean()) << b.Canvas().Dump();
  ASSERT_EQ(b.App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(b.Layer()), first);
  ASSERT_EQ(b.App().m_undo.Undo(), 0);
  EXPECT_TRUE(check.Restored()) << check.Difference();
}

TEST(AirBrushStrokeTest, NoStrokeAtZoomSixteenOrWithoutALayer)
{
  CAirBench b(1);
  CAirBrushTool* tool = b.Tool();
  tool->m_dots.m_nDensity = 4;
  const std::vector<BYTE> before = ImageBytes(b.Layer());
  const int undo = b.App().m_undo.GetUndoCount();
  b.SetView(16, 32, 32, 64, 64);
  b.Play(Script().Down(32, 32).Move(40, 40).Up(40, 40));
  EXPECT_EQ(ImageBytes(b.Layer()), before);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo);
  // With the layers gone there are no pixels left to compare, so the second half looks at the undo
  // count and at the mouse capture instead.
  b.SetLayers({});
  b.Play(Script().Down(32, 32).Up(32, 32));
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo);
  EXPECT_FALSE(b.Host().HasViewCapture(b.Host().View()));
}

TEST(AirBrushStrokeTest, RandomizeStrokeEndsAtButtonUpWhateverTheTemplateDensityHolds)
{
  CAirBench b(1);
  // Both modes keep their own density: this key feeds m_template, while the stroke here uses
  // m_dots. A large template density must not keep a Randomize Dots stroke open after the button
  // is up.
  WriteProfileInt("AirBrush", "m_nDensity", 30);
  CAirBrushTool* tool = b.Tool();
  tool->m_dots.m_nDensity = 4;
  const int undo = b.App().m_undo.GetUndoCount();
  b.Play(Script().Down(20, 20).Up(20, 20));
  EXPECT_FALSE(b.Host().HasViewCapture(b.Host().View())) << "capture released";
  b.Play(Script().Down(40, 40).Up(40, 40));
  // If the first stroke had stayed open, the second press would have joined it and the count would
  // have grown by less than two.
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo + 2) << "each stroke its own step";
}

TEST(AirBrushStrokeTest, RightClickTogglesTheOutlineAndRightDragResizes)
{
  CAirBench b(1);
  CAirBrushTool* tool = b.Tool();
  tool->m_nWidth = tool->m_nHeight = 20;
  b.Play(Script().Move(30, 30));
  // Keeps only the outline operations the canvas shows at this moment. Comparing with a
  // one-element list therefore also fails when an old outline was not erased before the new one
  // was drawn.
  const auto shapes = [&] {
    std::vector<CANVASOP::Kind> kinds;
    for (const CANVASOP& op : b.Canvas().ShowsNow())
      if (op.kind == CANVASOP::Rect || op.kind == CANVASOP::Ellipse)
        kinds.push_back(op.kind);
    return kinds;
  };
  EXPECT_EQ(shapes(), std::vector<CANVASOP::Kind>{CANVASOP::Rect});
  b.Play(Script().RDown(30, 30).RUp(30, 30));
  EXPECT_TRUE(tool->m_bEllipse);
  EXPECT_EQ(shapes(), std::vector<CANVASOP::Kind>{CANVASOP::Ellipse});
  // The drag's distance is added to the size: 6 across and 3 down turn 20 x 20 into 26 x 23.
  b.Play(Script().RDown(30, 30).Move(36, 33).RUp(36, 33));
  EXPECT_TRUE(tool->m_bEllipse) << "a drag does not toggle";
  EXPECT_EQ(tool->m_nWidth, 26);
  EXPECT_EQ(tool->m_nHeight, 23);
  // Moving by -36 and -33 would give -10 for both sides, so this drag reaches the lower limit.
  b.Play(Script().RDown(36, 33).Move(0, 0).RUp(0, 0));
  EXPECT_EQ(tool->m_nWidth, 2) << "at least 2";
  EXPECT_EQ(tool->m_nHeight, 2);
  b.Play(Script().Leave());
  EXPECT_TRUE(b.Canvas().Clean()) << b.Canvas().Dump();
  // At most 4096, as a size read from the settings.
  tool->m_nWidth = tool->m_nHeight = 4090;
  // 4090 + 20 and 4090 + 30 both pass 4096, so width and height are each held at the limit.
  b.Play(Script().Move(0, 0).RDown(0, 0).Move(20, 30).RUp(20, 30));
  EXPECT_EQ(tool->m_nWidth, 4096);
  EXPECT_EQ(tool->m_nHeight, 4096);
  b.Play(Script().Leave());
  EXPECT_TRUE(b.Canvas().Clean()) << b.Canvas().Dump();
}

TEST(AirBrushStrokeTest, ModeBoxRecreatesTheToolWithTheOtherPage)
{
  CAirBench b(1);
  CAirBrushTool* tool = b.Tool();
  tool->ChooseMode(1);
  EXPECT_EQ(b.Host().CountOf("PostToolCommand 662"), 0) << "same mode";
  tool->ChooseMode(0);
  EXPECT_EQ(b.Host().CountOf("PostToolCommand 662"), 1);
  // The defaults passed here, 9 and 0, differ from the expected values, so a key that was not
  // written fails the test. The mode has to be stored because the tool that is started next takes
  // it from the profile.
  EXPECT_EQ(GetProfileInt("AirBrush", "ModeZu300", 9), 0u);
  EXPECT_EQ(GetProfileInt("AirBrush", "DisplayDlg", 0), 1u);
}

// --- Template Dots ---------------------------------------------------------------------------

int CountSet(CTiledImage& texture)
{
  // Counts non-zero bytes. The sand texture has one byte for each pixel, so a fully covered
  // texture gives exactly SAND_TEXTURE_SIZE squared.
  int n = 0;
  for (BYTE v : ImageBytes(texture))
    n += v != 0;
  return n;
}

TEST(AirBrushTemplateTest, SandTextureCoversItsDensityAndRepeatsForEqualSettings)
{
  CToolBench bench;
  auto thin = BuildSandTexture(1, 1, 10);
  // An exact count ties the test to the order in which the builder draws its random numbers; a
  // change to that order moves the number even if the texture looks alike.
  EXPECT_EQ(CountSet(*thin), 8533);
  EXPECT_EQ(thin->m_nWidth, SAND_TEXTURE_SIZE);
  EXPECT_TRUE(thin->m_bRepeat);
  EXPECT_EQ(ImageBytes(*BuildSandTexture(3, 9, 4)), ImageBytes(*BuildSandTexture(3, 9, 4)));
  EXPECT_NE(ImageBytes(*BuildSandTexture(3, 9, 4)), ImageBytes(*BuildSandTexture(3, 9, 5)));
  EXPECT_EQ(CountSet(*BuildSandTexture(1, 20, 30)), SAND_TEXTURE_SIZE * SAND_TEXTURE_SIZE);
  // Huge settings must still finish and give a fully covered texture, so the work done cannot
  // simply grow with the arguments.
  EXPECT_EQ(CountSet(*BuildSandTexture(1, 1 << 30, 1 << 30)), SAND_TEXTURE_SIZE * SAND_TEXTURE_SIZE);
}

TEST(AirBrushTemplateTest, SettingsFromTheProfileAreBoundedToThePages)
{
  CAirBench b(1);
  WriteProfileInt("AirBrush", "m_nSize1", 100000);
  WriteProfileInt("AirBrush", "m_nDensity", 1 << 30);
  WriteProfileInt("AirBrush", "m_nSizeMin", 1 << 30);
  WriteProfileInt("AirBrush", "m_nSizeMax", 1 << 30);
  WriteProfileInt("AirBrush", "m_nZoom", 1 << 30);
  WriteProfileInt("AirBrush", "BrushWidth", 1 << 30);
  CAirBrushTool* tool = b.Tool();
  // Out-of-range values are not all cut to the nearest limit: an oversized m_nSizeMin ends at 1,
  // below the 20 of m_nSizeMax, whereas the brush width is cut to 4096.
  EXPECT_EQ(tool->m_dots.m_nSize, 100);
  EXPECT_EQ(tool->m_template.m_nDensity, 10);
  EXPECT_EQ(tool->m_template.m_nSizeMin, 1);
  EXPECT_EQ(tool->m_template.m_nSizeMax, 20);
  EXPECT_EQ(tool->m_template.m_nZoom, BRUSH_TEMPLATE_MAX_STEP);
  EXPECT_EQ(tool->m_nWidth, 4096);
}

TEST(AirBrushTemplateTest, TemplatesLoadAsTwoLevelsOrFailWithTheirBox)
{
  CAirBench b(0);
  AddPicture("ramp.bmp", 8, 4, 1, [](int x, int) { return x * 80; }); // 0, 80, 160, 240
  AddPicture("rgb.bmp", 24, 4, 4, [](int, int) { return 0; });
  AddPicture("mono.bmp", 1, 4, 1, [](int x, int) { return x & 1; });  // black, white
  auto ramp = CAirBrushTool::LoadTemplate("ramp.bmp");
  ASSERT_TRUE(ramp);
  // Dark pixels become 1 and light ones 0, with the split somewhere between 80 and 160. Inverting
  // then gives 255 minus the level, so 1 turns into 254 and 0 into 255.
  EXPECT_EQ(ImageBytes(*ramp), (std::vector<BYTE>{1, 1, 0, 0}));
  EXPECT_TRUE(ramp->m_bRepeat);
  auto mono = CAirBrushTool::LoadTemplate("mono.bmp");
  ASSERT_TRUE(mono);
  const std::vector<BYTE> monoBytes = ImageBytes(*mono);
  InvertTemplate(mono.get());
  EXPECT_EQ(ImageBytes(*mono), monoBytes) << "1-bit templates are not inverted";
  InvertTemplate(ramp.get());
  EXPECT_EQ(ImageBytes(*ramp), (std::vector<BYTE>{254, 254, 255, 255}));
  EXPECT_EQ(CAirBrushTool::LoadTemplate("missing.bmp"), nullptr);
  EXPECT_EQ(CAirBrushTool::LoadTemplate("rgb.bmp"), nullptr);
  // The list is exact, so the successful loads must stay silent: 14 belongs to the missing file,
  // 15 to the 24-bit picture.
  EXPECT_EQ(b.Host().m_messages, (std::vector<int>{14, 15}));
}

TEST(AirBrushTemplateTest, RescaleByStepsAndToTheDefaultSizeWhenASideVanishes)
{
  CToolBench bench;
  const struct
  {
    int step, w, h;
  } cases[] = {{1, 115, 115}, {-1, 83, 83}, {0, 100, 100}, {-40, 1000, 1000}};
  for (const auto& c : cases)
  {
    auto image = std::make_unique<CTiledImage>();
    image->Create(100, 100, 8, 0);
    // The left half is 1 and the right half 0, so the two opposite corners read below show that
    // rescaling kept both levels and their sides.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        image->SetPixel(x, y, static_cast<DWORD>(x < 50 ? 1 : 0));
    auto out = RescaleTemplate(std::move(image), c.step);
    EXPECT_EQ(out->m_nWidth, c.w) << c.step;
    EXPECT_EQ(out->m_nHeight, c.h) << c.step;
    // 9 occurs nowhere in the picture, so a GetPixel that leaves its output alone cannot pass for
    // a correct reading.
    DWORD left = 9, right = 9;
    out->GetPixel(0, 0, &left);
    out->GetPixel(c.w - 1, c.h - 1, &right);
    if (c.step == -40)
    {
      EXPECT_EQ(left, 255u) << "blank";
      EXPECT_EQ(right, 255u);
    }
    else
    {
      EXPECT_EQ(left, 1u) << c.step;
      EXPECT_EQ(right, 0u) << c.step;
    }
  }
  // Sides too large to hold are refused: the source comes back with the memory box.
  for (int step : {40, 1000, 1 << 30})
  {
    auto image = std::make_unique<CTiledImage>();
    image->Create(100, 100, 8, 0);
    // The image is moved in, so the caller keeps no copy; a refused rescale has to hand the
    // same-sized source back or the template would be lost. That is also why a new image is built
    // for each step.
    auto out = RescaleTemplate(std::move(image), step);
    EXPECT_EQ(out->m_nWidth, 100) << step;
  }
  EXPECT_EQ(bench.Host().m_messages, (std::vector<int>{-1, -1, -1}));
}

TEST(AirBrushTemplateTest, DefaultCurveGivesTheRadialTable)
{
  CToolBench bench;
  // The curve tracer needs this scratch buffer, which CAirBench sets up for the other tests but a
  // plain CToolBench does not.
  bench.App().AllocateScreenBuffer(1 << 20);
  const std::vector<int> table = BuildRadialTable(CBrushCurve("3 0 100  50 55 100 0"), 100);
  // The table is indexed by distance from the centre, 0 to the radius inclusive, hence one entry
  // more than the radius. The curve's middle point, 55 at 50, gives 55% of 255 = 140.25, stored as
  // 140.
  ASSERT_EQ(table.size(), 101u);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[50], 140);
  EXPECT_GT(table[100], 0) << "a few levels above 0 at the rim";
  EXPECT_LT(table[100], 20);
  EXPECT_EQ(table[100], table[99]);
  EXPECT_EQ(CBrushCurve("3 0 100  50 55 100 0").Text(), "3 0 100 50 55 100 0 ");
  // Tables follow the brush: beyond 1025 entries too.
  EXPECT_EQ(BuildRadialTable(CBrushCurve("2 0 100 100 0"), 2100).size(), 2101u);
}

TEST(AirBrushTemplateTest, TemplateDabPaintsTheWholeRectangleCornersReadingTheRim)
{
  // A light template (all 0) under the default curve: every level is above
  // 0, so the dab fills its rectangle, corners beyond the radius included,
  // for any brush size.
  const struct
  {
    int w, h, layerW, layerH;
  } cases[] = {{40, 40, 64, 64}, {4100, 6, 4200, 12}};
  for (const auto& c : cases)
  {
    CAirBench b(0, 8, c.layerW, c.layerH);
    AddPicture("light.bmp", 8, 8, 8, [](int, int) { return 255; });
    CAirBrushTool* tool = b.Tool();
    tool->m_template.m_strFile = "light.bmp";
    tool->m_template.m_nZoom = 0;
    tool->SetCustom(TRUE);
    tool->m_nWidth = c.w;
    tool->m_nHeight = c.h;
    // Centring the dab keeps it inside the layer, so the count can be exact: width 40 at x = 32
    // covers columns 12 to 51, and width 4100 at 2100 covers 50 to 4149.
    const int x = c.layerW / 2, y = c.layerH / 2;
    tool->PaintTemplateDab(&b.Layer(), x, y);
    EXPECT_EQ(b.Painted(), c.w * c.h) << c.w;
    EXPECT_EQ(b.Pixel(x - c.w / 2, y - c.h / 2), 0u) << "corner, " << c.w;
    EXPECT_EQ(b.Pixel(x - c.w / 2 + c.w - 1, y - c.h / 2 + c.h - 1), 0u) << "corner, " << c.w;
    // Width 40 needs 21 entries and width 4100 needs 2051, so the table must grow with the brush.
    EXPECT_EQ(tool->m_radial.size(), static_cast<std::size_t>(c.w / 2 + 1));
  }
}

TEST(AirBrushTemplateTest, TemplateRuleBeforeAndAfterInvert)
{
  // Columns alternate dark (1) and light (0).
  {
    CAirBench b(0);
    AddPicture("stripes.bmp", 8, 2, 1, [](int x, int) { return x == 0 ? 0 : 255; });
    CAirBrushTool* tool = b.Tool();
    tool->m_template.m_strFile = "stripes.bmp";
    tool->m_template.m_nZoom = 0;
    tool->m_template.m_bPositionFix = TRUE;
    tool->SetCustom(TRUE);
    tool->m_nWidth = tool->m_nHeight = 40;
    tool->PaintTemplateDab(&b.Layer(), 32, 32);
    EXPECT_EQ(b.Painted(), 1600) << "both levels painted everywhere";
  }
  // This bench registers no picture of its own and loads the stripes.bmp added by the block above,
  // so that block has to run first.
  CAirBench inv(0);
  CAirBrushTool* tool = inv.Tool();
  tool->m_template.m_strFile = "stripes.bmp";
  tool->m_template.m_nZoom = 0;
  tool->m_template.m_bPositionFix = TRUE;
  tool->SetCustom(TRUE);
  tool->ToggleInvert();
  tool->m_nWidth = tool->m_nHeight = 40;
  tool->PaintTemplateDab(&inv.Layer(), 32, 32);
  // Column 32 is even: dark (254), painted at the centre where the table
  // is 255; its light neighbours (255) never are, nor dark pixels far out.
  EXPECT_EQ(inv.Pixel(32, 32), 0u);
  EXPECT_EQ(inv.Pixel(31, 32), 255u);
  EXPECT_EQ(inv.Pixel(33, 32), 255u);
  EXPECT_EQ(inv.Pixel(14, 32), 255u);
  const int painted = inv.Painted();
  EXPECT_GT(painted, 0);
  EXPECT_LT(painted, 100);
}

TEST(AirBrushTemplateTest, TextureDabWithPositionFixAddsNothingTheSecondTime)
{
  CAirBench b(0, 24, 100, 100);
  CAirBrushTool* tool = b.Tool();
  // With the position fixed, the texture is tied to layer coordinates, so a second dab at the same
  // place meets the same grains. Without it the texture shifts between dabs and new pixels are
  // reached.
  tool->m_template.m_bPositionFix = TRUE;
  tool->m_nWidth = tool->m_nHeight = 60;
  tool->PaintTextureDab(&b.Layer(), 50, 50);
  const std::vector<BYTE> once = ImageBytes(b.Layer());
  const int painted = b.Painted();
  EXPECT_GT(painted, 0);
  EXPECT_LT(painted, 3600);
  tool->PaintTextureDab(&b.Layer(), 50, 50);
  EXPECT_EQ(b.Painted(), painted) << "the same texture pixels at the same layer pixels";
  tool->m_template.m_bPositionFix = FALSE;
  tool->PaintTextureDab(&b.Layer(), 50, 50);
  EXPECT_GT(b.Painted(), painted) << "a shifted texture fills in";
}

TEST(AirBrushTemplateTest, EllipseMaskKeepsTheDabInsideAndProtectedStaysUnpainted)
{
  CAirBench b(0);
  CAirBrushTool* tool = b.Tool();
  tool->m_template.m_nDensity = 30;
  // Assigning m_nDensity does not change a texture already built, so it is rebuilt here. The dense
  // sand is what lets single pixels, centre and rim, be checked for paint.
  tool->RebuildSand();
  tool->m_nWidth = tool->m_nHeight = 20;
  b.Play(Script().RDown(5, 5).RUp(5, 5).Leave());
  ASSERT_TRUE(tool->m_bEllipse);
  b.Layer().m_nColorMaskMode = 2;
  b.Layer().m_nProtectCount = 1;
  // 255 is the index the whole layer is filled with, so protecting it blocks the entire dab.
  // Setting the mode back to 0 lifts the protection although the colour stays in the list.
  b.Layer().m_aProtectColors[0] = 255;
  tool->PaintTextureDab(&b.Layer(), 32, 32);
  EXPECT_EQ(b.Painted(), 0) << "protected colour";
  b.Layer().m_nColorMaskMode = 0;
  tool->PaintTextureDab(&b.Layer(), 32, 32);
  EXPECT_EQ(b.Pixel(32, 32), 0u);
  // The 20-pixel dab starts at 32 - 10 = 22. (22, 22) is about 14 pixels from the centre, outside
  // the radius of 10, while (22, 32) is the ellipse's leftmost point.
  EXPECT_EQ(b.Pixel(22, 22), 255u) << "corner outside the ellipse";
  EXPECT_EQ(b.Pixel(22, 32), 0u) << "rim";
}

TEST(AirBrushTemplateTest, TemplateStrokeUndoesExactlyAndSettingsPersist)
{
  CAirBench b(0, 24, 100, 100);
  WriteProfileInt("AirBrush", "m_nDensity", 7);
  WriteProfileInt("AirBrush", "BrushWidth", -5);
  CAirBrushTool* tool = b.Tool();
  EXPECT_EQ(tool->m_template.m_nDensity, 7);
  // A negative width falls back to 200 and is not raised to the minimum of 2.
  EXPECT_EQ(tool->m_nWidth, 200) << "a negative stored size";
  tool->m_nWidth = tool->m_nHeight = 30;
  CUndoCheck check(b.Layer());
  b.Play(Script().Down(50, 50).Move(60, 55).Move(70, 60).Up(70, 60).Leave());
  EXPECT_GT(b.Painted(), 0);
  EXPECT_TRUE(b.Canvas().Clean()) << b.Canvas().Dump();
  ASSERT_EQ(b.App().m_undo.Undo(), 0);
  EXPECT_TRUE(check.Restored()) << check.Difference();
  tool->m_template.m_nSizeMax = 5;
  // Ending the tool is what writes its settings back, so the changes are made before this line and
  // read from the profile after it; the tool pointer is not used again.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(GetProfileInt("AirBrush", "m_nSizeMax", 0), 5u);
  EXPECT_EQ(GetProfileInt("AirBrush", "BrushWidth", 0), 30u);
}
} // namespace
