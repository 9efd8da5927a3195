// Every painting tool writes through the layer's repeat, made as the started
// program makes it (its command through the registered factories): a stroke,
// shape or click from inside the tile across its edge goes on in the copy
// beyond it, and one made wholly inside a copy lands in the tile where that
// copy shows it, on each repeat type; undo gives the layer back byte for byte.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/ProgramRandom.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "shell/BuildProgram.h"
#include "shell/ToolCommands.h"
#include "tests/support/TestFonts.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/brushes/BoxTool.h"
#include "tools/shapes/EllipseTool.h"
#include "tools/shapes/GradientTools.h"
#include "tools/shapes/PatternLineTool.h"
#include "tools/shapes/PatternShape.h"
#include "tools/text/TextTool.h"
#include "tools/text/gui/TextPages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The text tool's fonts, loaded before any bench makes another folder the
// current one.
const bool kTestFonts = UseTestFonts();

constexpr int kSide = 64;
constexpr int kAside = 32;                      // the stroke's row (or column) across the copy
constexpr DWORD kGrey = 0x808080;               // the ground of most layers (raw)
constexpr COLORREF kFore = 0x2040E0;            // the paint
constexpr DWORD kForeRaw = 0xE04020;            // the paint as a 24-bit layer stores it
constexpr BYTE kForeIndex = 200, kGreyIndex = 100;

enum class Ground
{
  Grey,    // one value everywhere
  Paint,   // the foreground colour everywhere (what the eraser takes away)
  Pattern, // every pixel differs from its neighbours (what the smudges move)
  Specks,  // grey with a single dark pixel every 5 columns and rows (what the noise removal takes)
};

// Where a gesture lies along the direction of the copy beside the tile:
// across: from 4 pixels inside the tile to 56 beyond its edge, the probe 44
// beyond; inside: from 16 to 44 into the copy, the probe at 30. What the
// plane shows within 6 pixels of the probe lies far enough from the tile's
// own part of a stroke that no copy, mirrored or turned, shows those pixels
// there. Shapes reach 10 pixels from their centre to their tip: across, the
// centre lies 8 into the copy (the shape reaches 2 pixels back into the
// tile), inside, 20 into the copy; the tip is their probe.
struct GESTURE
{
  POINT from, to, probe, centre, tip;
  bool across = false;
  std::function<POINT(int along, int aside)> at; // a point by its place along the copy
};
class CRepeatBench;

struct PAINTER
{
  const char* name;
  UINT command;
  int bits;
  Ground ground;
  // Paints with the current tool (made by command) and answers the point of
  // the plane that must show paint.
  std::function<POINT(CRepeatBench&, const GESTURE&)> paint;
  // Profile settings the page would have written, before the tool is made.
  std::function<void()> settings = {};
  // A second 8-bit grey layer under the active one (the layer smudge's).
  bool twoLayers = false;
  // An 8-bit layer of grey levels (separation state 2).
  bool grey = false;
};

class CRepeatBench : public CToolBench
{
public:
  // A kSide x kSide layer of bits (8 bits: a grey ramp palette).
  CRepeatBench(const PAINTER& painter, int type, int bits) : m_type(type)
  {
    m_layer = std::make_unique<CTiledImage>();
    m_layer->Create(kSide, kSide, static_cast<WORD>(bits), 0);
    if (bits == 8)
      for (int i = 0; i < 256; ++i)
        m_layer->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        m_layer->SetPixelRaw(GroundValue(painter.ground, bits, x, y), x, y);
    m_layer->m_nRepeatType = type;
    m_layer->m_nDropNum = 1;
    m_layer->m_nDropDen = 2;
    m_layer->m_bRepeat = TRUE;
    m_layer->m_bModified = FALSE;
    // The colour tools' 8-bit runs are on grey levels too.
    if (painter.grey || (bits == 8 && painter.bits == 24))
      m_layer->m_nSepType = 2;
    if (painter.twoLayers)
    {
      m_other = std::make_unique<CTiledImage>();
      m_other->Create(kSide, kSide, 8, 30);
      for (int y = 0; y < kSide; ++y)
        m_other->FillRowSpan(30, y, 0, kSide);
      for (CTiledImage* layer : {m_layer.get(), m_other.get()})
      {
        layer->m_nSepType = 2;
        layer->m_nRepeatType = type;
        layer->m_bRepeat = TRUE;
      }
      for (int i = 0; i < 256; ++i)
        m_other->m_pPalette[i] = m_layer->m_pPalette[i];
      SetLayers({m_layer.get(), m_other.get()});
    }
    else
      SetLayers({m_layer.get()});
    // The tile's top-left corner a quarter into the client area, with room
    // for the copies right of it and below it.
    SetView(1, kSide, kSide, 5 * kSide, 5 * kSide);
    App().AllocateScreenBuffer(1 << 22);
    App().m_nPenWidth = 5;
    App().m_nPenOpacity = 100;
    App().m_crForeColor = kFore;
    App().m_nForeIndex = kForeIndex;
    App().m_crBackColor = 0xFFFFFF;
    App().m_nBackIndex = 255;
    ProgramRandom().Seed(1);
  }
  ~CRepeatBench() { g_paintContext.DeleteCurrentTool(); }

  CTiledImage& Layer() { return *m_layer; }
  // The client point of plane point p.
  POINT C(POINT p) const { return const_cast<CRepeatBench*>(this)->Host().ClientOf(p.x, p.y); }
  // A press, a move to every pixel on the way and the release.
  void Stroke(POINT from, POINT to)
  {
    const POINT a = C(from), b = C(to);
    Script s;
    s.Move(a.x, a.y).Down(a.x, a.y);
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int i = 1; i <= steps; ++i)
      s.Move(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
    Play(s.Up(b.x, b.y));
  }
  void Click(POINT p)
  {
    const POINT c = C(p);
    Play(Script().Move(c.x, c.y).Down(c.x, c.y).Up(c.x, c.y));
  }
  void Key(UINT key) { Play(Script().Key(key)); }
  // A right drag by (d, d) from a point of the tile: how the box tools, the
  // spray and the air brush are resized.
  void Resize(int d)
  {
    const POINT a = C({40, 40}), z = C({40 + d, 40 + d});
    Play(Script().Move(a.x, a.y).RDown(a.x, a.y).Move(z.x, z.y).RUp(z.x, z.y));
  }
  int Type() const { return m_type; }

  // Makes the command's tool as the program does.
  CPaintTool* Run(UINT command)
  {
    Host().m_nCommand = command;
    CPaintTool* tool = RunToolCommand(command, [](BOOL) {});
    Host().m_nCommand = 0;
    return tool;
  }

private:
  static DWORD GroundValue(Ground ground, int bits, int x, int y)
  {
    const bool rgb = bits == 24;
    switch (ground)
    {
    case Ground::Grey: return rgb ? kGrey : kGreyIndex;
    case Ground::Paint: return rgb ? kForeRaw : kForeIndex;
    case Ground::Pattern:
    {
      const DWORD v = static_cast<DWORD>((x * 37 + y * 11) & 0xFF);
      return rgb ? v * 0x010101 : v;
    }
    case Ground::Specks:
    {
      const DWORD v = x % 5 == 2 && y % 5 == 2 ? 20 : kGreyIndex;
      return rgb ? v * 0x010101 : v;
    }
    }
    return 0;
  }
  std::unique_ptr<CTiledImage> m_layer, m_other;
  int m_type;
};

// The copy beside the tile: below it for the types whose unit stacks two
// copies, else to its right.
bool CopyBelow(int type) { return type >= 5 && type <= 12; }

GESTURE MakeGesture(int type, bool across)
{
  GESTURE g;
  const bool below = CopyBelow(type);
  g.at = [below](int along, int aside) { return below ? POINT{aside, along} : POINT{along, aside}; };
  g.from = g.at(across ? kSide - 4 : kSide + 16, kAside);
  g.to = g.at(across ? kSide + 56 : kSide + 44, kAside);
  g.probe = g.at(across ? kSide + 44 : kSide + 30, kAside);
  g.centre = g.at(across ? kSide + 8 : kSide + 20, kAside);
  g.tip = g.at(across ? kSide + 18 : kSide + 30, kAside);
  g.across = across;
  return g;
}

// The along-coordinate of a point.
int Along(const GESTURE& g, POINT p) { return g.at(1, 0).x == 1 ? p.x : p.y; }
// The distance from the shapes' centre to their tip.
int Reach(const GESTURE& g) { return Along(g, g.tip) - Along(g, g.centre); }

POINT Stroke(CRepeatBench& b, const GESTURE& g)
{
  b.Stroke(g.from, g.to);
  return g.probe;
}

// Clicks at the stroke's start, a pixel aside of its middle and its end:
// the control points of a curve through the probe.
void ClickThreePoints(CRepeatBench& b, const GESTURE& g)
{
  b.Click(g.from);
  b.Click(g.at((Along(g, g.from) + Along(g, g.to)) / 2, kAside + 1));
  b.Click(g.to);
}

// The tools whose box lies above and left of the pointer, made 8 by 8 (from
// 30 or 40) so that no box the stroke lays in the tile reaches what the
// probe's copy shows.
POINT SmallBoxStroke(CRepeatBench& b, const GESTURE& g)
{
  auto* tool = dynamic_cast<CBoxTool*>(g_paintContext.m_pTool);
  if (!tool)
    return POINT{-1, -1};
  b.Resize(8 - tool->m_nBoxW);
  b.Stroke(g.from, g.to);
  return POINT{g.probe.x - 1, g.probe.y - 1};
}

const PAINTER kPainters[] = {
  {"Eraser", 640, 24, Ground::Paint, SmallBoxStroke},
  {"SoftBrush", 661, 24, Ground::Grey, Stroke},
  {"PressurePen", 661, 8, Ground::Grey, Stroke},
  {"AirBrush", 662, 24, Ground::Grey, Stroke,
   [] {
     // A box of 10: 200 by default would reach over the whole tile.
     WriteProfileInt("AirBrush", "BrushWidth", 10);
     WriteProfileInt("AirBrush", "BrushHeight", 10);
   }},
  {"DryPen", 32825, 24, Ground::Grey, Stroke},
  {"Spray", 32967, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     b.Resize(-40); // 50 by 50 to 10 by 10
     return Stroke(b, g);
   }},
  {"Smudge", 720, 24, Ground::Pattern, Stroke, [] { WriteProfileInt("Smudge", "m_nDiameter", 10); }},
  {"CopyPen", 730, 24, Ground::Pattern,
   [](CRepeatBench& b, const GESTURE& g) {
     // Get: the source lies 17 pixels before the place painted.
     b.Key(' ');
     b.Stroke({10, 10}, {27, 10});
     return SmallBoxStroke(b, g);
   }},
  {"Line", 671, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     b.Stroke(g.from, g.to);
     const POINT c = b.C(g.to);
     b.Play(Script().RDown(c.x, c.y).RUp(c.x, c.y));
     return g.probe;
   }},
  {"FreehandCurve", 673, 24, Ground::Grey, Stroke},
  {"Stroke", 680, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     b.Stroke(g.from, g.to);
     b.Key(' ');
     return g.probe;
   },
   [] { WriteProfileInt("Stroke", "m_type1", 0); }},
  {"Block", 690, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // The block lies above and left of the point. Across: a drag stamps
     // blocks of 8 by 8 all along; inside: one block of 30 by 30.
     if (!g.across)
     {
       b.Click({g.probe.x + 2, g.probe.y + 2});
       return g.probe;
     }
     b.Resize(-22);
     b.Stroke(g.from, g.to);
     return POINT{g.probe.x - 1, g.probe.y - 1};
   }},
  {"CurveBlock", 691, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     const int from = Along(g, g.from), to = Along(g, g.to);
     b.Click(g.at(from, kAside - 12));
     b.Click(g.at(to + 8, kAside));
     b.Click(g.at(from, kAside + 12));
     // The first Space ends the curve, the second fills it.
     b.Key(' ');
     b.Key(' ');
     return g.probe;
   },
   [] { WriteProfileInt("CurveBlock", "m_nMode", 3); }},
  {"Ellipse", 32946, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // A circle whose outline passes through the probe.
     auto* tool = dynamic_cast<CEllipseTool*>(g_paintContext.m_pTool);
     if (!tool)
       return POINT{-1, -1};
     tool->m_ptCenter = g.centre;
     tool->m_nEllipseWidth = tool->m_nEllipseHeight = 2 * Reach(g);
     b.Key(' ');
     return g.tip;
   }},
  {"Polygon", 32963, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // The first vertex on the tip.
     const POINT c = b.C(g.centre), v = b.C(g.tip);
     b.Play(Script().Drag(c, v, 3).Key(' '));
     return g.tip;
   }},
  {"Star", 32964, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     const POINT c = b.C(g.centre), v = b.C(g.tip);
     b.Play(Script().Drag(c, v, 3).Key(' '));
     return g.tip;
   }},
  {"FreehandLine", 671, 24, Ground::Grey, Stroke, [] { WriteProfileInt("PenZLine", "m_bStraight", 0); }},
  {"ClickedCurve", 673, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // Three points, the curve through them; Space keeps it.
     ClickThreePoints(b, g);
     b.Key(' ');
     return g.probe;
   },
   [] { WriteProfileInt("Curve", "m_nMode", 3); }},
  {"ClickedStroke", 680, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     b.Click(g.from);
     b.Click(g.to);
     b.Key(' ');
     return g.probe;
   },
   [] { WriteProfileInt("Stroke", "m_type1", 3); }},
  {"MultiStroke", 681, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // Two edges: the first and the last stroke of the set.
     b.Stroke(g.from, g.to);
     const int from = Along(g, g.from), to = Along(g, g.to);
     b.Stroke(g.at(from, kAside + 20), g.at(to, kAside + 20));
     return g.probe;
   }},
  {"BlockOutline", 690, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // The ring of a block of 30 by 30 whose right (or lower) side takes in
     // the tip.
     b.Click({g.tip.x + 2, g.tip.y + 2});
     return g.tip;
   },
   [] {
     WriteProfileInt("Block", "m_bFill", 0);
     WriteProfileInt("Block", "m_bOutline", 1);
   }},
  {"ThickEllipse", 32946, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // An ellipse twice as long along the copy as across it, drawn with a
     // pen wider than 14: its outline passes through the probe.
     auto* tool = dynamic_cast<CEllipseTool*>(g_paintContext.m_pTool);
     if (!tool)
       return POINT{-1, -1};
     b.App().m_nPenWidth = 16;
     tool->m_ptCenter = g.centre;
     const bool below = g.at(1, 0).y == 1;
     tool->m_nEllipseWidth = below ? Reach(g) : 2 * Reach(g);
     tool->m_nEllipseHeight = below ? 2 * Reach(g) : Reach(g);
     b.Key(' ');
     return g.tip;
   }},
  {"Parallel", 32966, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     ClickThreePoints(b, g);
     // The first Space ends the line, the second paints it.
     b.Key(' ');
     b.Key(' ');
     return g.probe;
   },
   [] { WriteProfileInt("Parallel", "m_nMode", 2); }},
  {"DottedLine", 701, 24, Ground::Grey, Stroke,
   [] {
     WriteProfileInt("PointLine", "m_nSize1", 6);
     WriteProfileInt("PointLine", "m_nSize2", 6);
     WriteProfileInt("PointLine", "m_nStep1", 4);
     WriteProfileInt("PointLine", "m_nStep2", 4);
   }},
  {"PatternLine", 700, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // A bar 12 high drawn in the pattern editor, stamped every 4 pixels.
     auto* tool = dynamic_cast<CPatternLineTool*>(g_paintContext.m_pTool);
     if (!tool)
       return POINT{-1, -1};
     CPatternShapeInput editor(tool->m_shape);
     editor.LButtonDown(0, -6, FALSE);
     editor.MouseMove(0, 6);
     editor.LButtonUp(0, 6);
     editor.LButtonDblClk();
     ClickThreePoints(b, g);
     return g.probe;
   },
   [] {
     WriteProfileInt("PatternLine", "Mode", 3);
     WriteProfileInt("PatternLine", "PatternMode", 1);
     WriteProfileInt("PatternLine", "Step1", 4);
     WriteProfileInt("PatternLine", "Step2", 4);
   }},
  {"LinearGradient", 710, 24, Ground::Grey, Stroke},
  {"FreeGradient", 20013, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // Two boundaries on either side of the stroke's row; the gradient
     // fills between them.
     const int from = Along(g, g.from), to = Along(g, g.to);
     b.Play(Script().Drag(b.C(g.at(from, kAside - 10)), b.C(g.at(to, kAside - 10)), 12).Key(' '));
     b.Play(Script().Drag(b.C(g.at(from, kAside + 10)), b.C(g.at(to, kAside + 10)), 12).Key(' '));
     return g.probe;
   }},
  {"Gradient2", 20030, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // A ring from radius 15 to 30 about a centre 20 before the probe; the
     // ring's mirror image in a mirrored copy falls inside its inner disc.
     auto* tool = dynamic_cast<CGradient2Tool*>(g_paintContext.m_pTool);
     if (!tool)
       return POINT{-1, -1};
     const POINT c = g.at(Along(g, g.probe) - 20, kAside);
     tool->m_ellipse[0] = {static_cast<int>(c.x), static_cast<int>(c.y), 0.0, 30, 30};
     tool->m_ellipse[1] = {static_cast<int>(c.x), static_cast<int>(c.y), 0.0, 60, 60};
     b.Key(' ');
     return g.probe;
   }},
  {"LayerSmudge", 694, 8, Ground::Grey, SmallBoxStroke, // copies the other layer in
   [] {
     WriteProfileInt("SmudgrLayer", "TypeSel", 0);
     WriteProfileInt("SmudgrLayer", "Direction", 0);
     WriteProfileInt("SmudgrLayer", "Layers", 1);
   },
   true},
  {"SmudgeStroke", 32842, 8, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // Boxes of 8 by 8 (from 30) above and left of the pointer, filled
     // with index 0 when the stroke ends.
     b.Resize(-22);
     b.Stroke(g.from, g.to);
     return POINT{g.probe.x - 1, g.probe.y - 1};
   },
   {}, false, true},
  {"Text", 32974, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     // A row of squares typed on the page, drawn, its box laid along the
     // stroke 10 pixels high (turned for a copy below), and kept.
     auto* tool = dynamic_cast<CTextTool*>(g_paintContext.m_pTool);
     auto* page = tool ? dynamic_cast<CCmdTextDlg*>(tool->GetPage()) : nullptr;
     if (!page)
       return POINT{-1, -1};
     page->m_pText->setText("aaaaaaaaaaaaaaaa");
     page->m_pDraw->click();
     QApplication::processEvents();
     const int from = Along(g, g.from), to = Along(g, g.to);
     const POINT c = g.at((from + to) / 2, kAside);
     const bool below = g.at(1, 0).y == 1;
     tool->m_textBox.m_box = {{static_cast<double>(c.x), static_cast<double>(c.y)}, below ? 1.5707963267948966 : 0.0,
                              static_cast<double>(to - from), 10.0};
     tool->m_dWidthFactor = (to - from) / tool->m_dBaseWidth;
     tool->m_dHeightFactor = 10.0 / tool->m_dBaseHeight;
     b.Key(' ');
     return g.probe;
   },
   [] { WriteProfileString("Text", "lfFaceName", "Orvo Test Outlines"); }},
  {"IsolatedNoise", 32953, 8, Ground::Specks,
   [](CRepeatBench& b, const GESTURE& g) {
     // A click with the box of 30 by 30 ending 2 pixels past the tip: the
     // specks inside it are repainted with their neighbours' colour.
     b.Click({g.tip.x + 2, g.tip.y + 2});
     return g.tip;
   }},
  {"SeedFill", 650, 24, Ground::Grey,
   [](CRepeatBench& b, const GESTURE& g) {
     b.Click(g.from);
     return g.probe;
   }},
};

class RepeatPaintingTest : public ::testing::TestWithParam<PAINTER>
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(kTestFonts);
    BuildProgram();
  }
  void TearDown() override
  {
    ResetToolPageFactories();
    ResetToolFactories();
  }
};

TEST_P(RepeatPaintingTest, AcrossTheEdgeAndInsideACopyOnEveryRepeatType)
{
  const PAINTER& painter = GetParam();
  // The colour tools on 24 bits and on 8-bit grey levels.
  const std::vector<int> depths = painter.bits == 24 ? std::vector<int>{24, 8} : std::vector<int>{painter.bits};
  for (int bits : depths)
  for (int type = 1; type <= 20; ++type)
    for (bool across : {true, false})
    {
      SCOPED_TRACE(std::string(painter.name) + " on " + std::to_string(bits) + " bits, type " + std::to_string(type) +
                   (across ? ", across the edge" : ", inside a copy"));
      CRepeatBench b(painter, type, bits);
      CToolDialogs dialogs; // a dialog the table does not answer fails the case
      if (painter.settings)
        painter.settings();
      CUndoCheck check(b.Layer());
      const int steps = b.App().m_undo.GetUndoCount();
      ASSERT_NE(b.Run(painter.command), nullptr);
      const GESTURE g = MakeGesture(type, across);
      const POINT probe = painter.paint(b, g);
      // Some plane point within 6 pixels of the probe (the air brush and the
      // spray leave gaps) shows a tile pixel the tool changed.
      const std::vector<BYTE> now = ImageBytes(b.Layer());
      const std::size_t bpp = bits == 24 ? 3 : 1;
      bool changed = false;
      for (int dy = -6; dy <= 6 && !changed; ++dy)
        for (int dx = -6; dx <= 6 && !changed; ++dx)
        {
          int x = probe.x + dx, y = probe.y + dy;
          ASSERT_NE(b.Layer().MapRepeat(&x, &y), 4);
          const std::size_t at = (static_cast<std::size_t>(y) * kSide + x) * bpp;
          changed = !std::equal(now.begin() + at, now.begin() + at + bpp, check.Before().begin() + at);
        }
       EXPECT_TRUE(changed) << "nothing the plane shows around (" << probe.x << ", " << probe.y << ") changed";
      EXPECT_TRUE(b.Host().m_messages.empty()) << "a box: " << b.Host().m_messages.front();
      while (b.App().m_undo.GetUndoCount() > steps && b.App().m_undo.Undo() == 0)
        ;
      EXPECT_TRUE(check.Restored()) << check.Difference();
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, RepeatPaintingTest, ::testing::ValuesIn(kPainters),
                         [](const ::testing::TestParamInfo<PAINTER>& p) { return std::string(p.param.name); });

} // namespace
