#include "shell/ToolCommands.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "shell/MainFrame.h"
#include "design/OstrelView.h"
#include "tests/imaging/FakePaintHost.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A stand-in for every tool class: it knows which class it stands for and
// keeps what a stripe tool is given.
class CFakeTool : public CPaintTool
{
public:
  CFakeTool(std::string name, TOOLARGS& args)
    : m_strClass(std::move(name)), m_args(args.stripe), m_nResolution(args.nResolution), m_nUnit(args.nUnit),
      m_pSheet(std::move(args.pSheet))
  {
  }
  std::string m_strClass;
  STRIPEPARAM m_args;
  int m_nResolution;
  int m_nUnit;
  std::unique_ptr<CToolSheet> m_pSheet;
  int m_nAfterSteps = 0;
};

std::string ClassOf(const CPaintTool* tool)
{
  auto* fake = dynamic_cast<const CFakeTool*>(tool);
  return fake ? fake->m_strClass : std::string(tool ? "?" : "");
}

// Every class of the command table gets a fake factory; the masking line
// tool's after-step counts on the tool.
void RegisterFakeTools()
{
  ResetToolFactories();
  for (const TOOLCOMMAND& row : ToolCommandTable())
  {
    std::vector<const char*> classes{row.pszClass};
    if (row.start == ToolStart::Brush)
      classes = {BRUSH_CLASS_CONTINUOUS, BRUSH_CLASS_OTHER};
    for (const char* name : classes)
      RegisterToolFactory(
        row.nID, name,
        [name](TOOLARGS& args) -> std::unique_ptr<CPaintTool> { return std::make_unique<CFakeTool>(name, args); },
        [](CPaintTool& tool) { ++static_cast<CFakeTool&>(tool).m_nAfterSteps; });
  }
}

// A sheet that says when it goes.
struct CFakeSheet : CToolSheet
{
  explicit CFakeSheet(int* deleted) : m_pDeleted(deleted) {}
  ~CFakeSheet() override { ++*m_pDeleted; }
  int* m_pDeleted;
};

class CStatusHost : public CFakePaintHost
{
public:
  void SetStatusText(const char* text) override { m_status.push_back(text); }
  std::vector<std::string> m_status;
};

// The commands as plain code over a design workspace without windows.
class ToolCommandsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    SetAppState(&m_app);
    m_app.m_pPaintHost = &m_host;
    g_paintContext.Reset();
    RegisterFakeTools();
    m_oldHook = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call.text);
      return IDOK;
    });
    UseImage(8);
  }
  void TearDown() override
  {
    g_paintContext.Reset();
    ResetToolFactories();
    SetStripeSheetRunner({});
    SetMessageBoxHook(m_oldHook);
    SetAppState(nullptr);
    SetProfilePath("");
  }

  // The active layer: a small image of that depth.
  CTiledImage* UseImage(int bits)
  {
    m_image = std::make_unique<CTiledImage>();
    m_image->Create(8, 6, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
    m_host.SetLayers({m_image.get()});
    return m_image.get();
  }

  // Runs the command as its handler does, recording the window calls.
  CPaintTool* Run(UINT id)
  {
    m_host.m_nCommand = id;
    m_window.clear();
    CPaintTool* tool = RunToolCommand(id, [this](BOOL show) { m_window.push_back(show); });
    m_host.m_nCommand = 0;
    return tool;
  }

  // A tool that is current before the command.
  void StartSomeTool() { ASSERT_NE(Run(640), nullptr); }

  static std::string Text(int id) { return LoadString(id); }

  TempDir m_dir;
  CAppState m_app;
  CStatusHost m_host;
  std::unique_ptr<CTiledImage> m_image;
  std::vector<BOOL> m_window;
  std::vector<std::string> m_boxes;
  MessageBoxHook m_oldHook;
};

// The tables of tool commands: the class each makes, what it does to the
// tool property window (k keep, h hide, s show, p the air brush's profile
// key, here unset: hide) and its after-step (r selection region on, t the
// class's own step).
TEST_F(ToolCommandsTest, EveryCommandMakesItsClassWithItsWindowAndAfterStep)
{
  struct Row
  {
    UINT id;
    const char* cls;
    char window;
    char after;
  };
  const Row rows[] = {
    {601, "CLassoTool", 'h', 'r'}, {602, "CMagicWandTool", 'h', 'r'}, {603, "CMarqueeTool", 'k', 'r'},
    {604, "CEllipseSelectTool", 'k', 'r'}, {32976, "CCurveRegionTool", 'h', 'r'}, {640, "CEraserTool", 'h', '-'},
    {650, "CSeedFillTool", 'h', '-'}, {661, "CPenBrushTool", 'h', '-'}, {662, "CAirBrushTool", 'p', '-'},
    {32825, "CDryPenTool", 'h', '-'}, {671, "CZLineTool", 'h', '-'}, {673, "CCurveTool", 'h', '-'},
    {680, "CStrokeTool", 'h', '-'}, {681, "CMultiStrokeTool", 'h', '-'}, {690, "CBlockTool", 'h', '-'},
    {691, "CCurveBlockTool", 'h', '-'}, {694, "CSmudgeLayerTool", 'h', '-'}, {700, "CPatternLineTool", 'h', '-'},
    {701, "CPointLineTool", 'h', '-'}, {710, "CGradientTool", 'h', '-'}, {720, "CSmudgeTool", 'h', '-'},
    {730, "CCopyPenTool", 'h', '-'}, {32946, "CEllipseTool", 'h', '-'}, {32963, "CPolygonTool", 'h', '-'},
    {32964, "CStarTool", 'h', '-'}, {32966, "CParallelTool", 'h', '-'}, {32967, "CSprayTool", 'h', '-'},
    {20013, "CFreeGradientTool", 'h', '-'}, {20016, "CHandMoveTool", 'h', '-'}, {20028, "CRulerTool", 'h', '-'},
    {20030, "CGradient2Tool", 'h', '-'}, {32903, "CLassoTool", 'h', 'r'},
    {32773, "CGetSeedColorTool", 'k', '-'}, {32839, "CDeleteNoiseTool", 'k', '-'},
    {32840, "CSeamColorTool", 'k', '-'}, {32843, "CBlurTool", 'k', '-'}, {32842, "CSmudgeStrokeTool", 'k', '-'},
    {32931, "CSolidSeamColorTool", 'k', '-'}, {32953, "CIsolatedNoiseTool", 'k', '-'},
    {20029, "CGaussianBlurTool", 'k', '-'}, {20015, "CMaskingCoverageTool", 'h', '-'},
    {32909, "CCurvesTool", 'k', '-'}, {20007, "CLevelsTool", 'k', '-'}, {20024, "CColorReplaceTool", 'h', '-'},
    {20025, "CAdjustLocalColorTool", 'h', '-'}, {32904, "CImageComputeTool", 'k', '-'},
    {32905, "CMirrorTool", 'k', '-'}, {32936, "CFlipTool", 'k', '-'}, {32935, "CPaletteMergeTool", 'k', '-'},
    {32938, "CMonochromeTool", 'k', '-'}, {32940, "CCopyPaletteTool", 'k', '-'},
    {32913, "CSelectMergeColorTool", 's', '-'}, {32968, "CSpectrumSeparateTool", 'h', '-'},
    {20008, "CRangeSeparateTool", 'h', '-'}, {32974, "CTextTool", 's', '-'}, {20033, "COutlineProcessTool", 'k', '-'},
    {32912, "CMaskingLineTool", 's', 't'}, {32833, "CRotateTool", 'k', '-'}, {32910, "CStretchTool", 'k', '-'},
    {32916, "CSkewTool", 'k', '-'}, {32906, "CSkewRectTool", 'k', '-'}, {32911, "CDistortTool", 'k', '-'},
    {32852, "CFetchRepeatTool", 'k', '-'}, {32973, "CRepeatScrollTool", 'h', '-'},
    {20011, "CSplitImageTool", 'h', '-'}, {32949, "CJoinVerticalTool", 'h', '-'},
    {32950, "CJoinHorizontalTool", 'h', '-'}, {32823, "CJoinTool", 'k', '-'}, {20031, "CJoinRepeatTool", 's', '-'},
    {20026, "CImageInsertTool", 'h', '-'}, {32959, "CStripeBorderTool", 'k', '-'},
    {32955, "CCheckStripeTool", 'k', '-'}, {32960, "CCheckStripeTool", 'k', '-'},
    {32961, "CStripeBorderTool", 'k', '-'},
  };
  int sheetsDeleted = 0;
  SetStripeSheetRunner([&sheetsDeleted](int, TOOLARGS&) { return std::make_unique<CFakeSheet>(&sheetsDeleted); });

  std::set<UINT> ids;
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.id);
    ids.insert(r.id);
    m_app.m_bRegionValid = FALSE;
    CPaintTool* tool = Run(r.id);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(g_paintContext.m_pTool, tool);
    EXPECT_EQ(ClassOf(tool), r.cls);
    EXPECT_EQ(tool->m_nCommandID, static_cast<int>(r.id));
    const std::vector<BOOL> window = r.window == 'k' ? std::vector<BOOL>{} : std::vector<BOOL>{r.window == 's'};
    EXPECT_EQ(m_window, window);
    EXPECT_EQ(m_app.m_bRegionValid, r.after == 'r');
    EXPECT_EQ(static_cast<CFakeTool*>(tool)->m_nAfterSteps, r.after == 't' ? 1 : 0);
  }
  // No command of the table is missing from the rows, nor one too many.
  EXPECT_EQ(ids.size(), ToolCommandTable().size());
  for (const TOOLCOMMAND& c : ToolCommandTable())
    EXPECT_EQ(ids.count(c.nID), 1u) << c.nID;
  // Every command ended the tool before it: only the last one is alive.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(sheetsDeleted, 2);
}

// The program registers a factory for every command of the table, of a
// class that command makes.
TEST_F(ToolCommandsTest, BuiltToolsRegisterTheClassesOfTheTable)
{
  ResetToolFactories();
  BuildProgram();
  for (const TOOLCOMMAND& row : ToolCommandTable())
  {
    const TOOLFACTORYROW* f = FindToolFactory(row.nID);
    ASSERT_NE(f, nullptr) << row.nID << " " << row.pszClass;
    EXPECT_TRUE(f->strClass == row.pszClass || (row.start == ToolStart::Brush && f->strClass == BRUSH_CLASS_OTHER))
      << row.nID << " " << f->strClass;
  }
}

// A command with no factory ends the current tool and makes nothing; a
// factory that runs out of memory leaves no tool and shows one box.
TEST_F(ToolCommandsTest, NoFactoryOrAFailedConstructionLeavesNoTool)
{
  StartSomeTool();
  ResetToolFactories();
  EXPECT_EQ(Run(671), nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_TRUE(m_boxes.empty());

  RegisterFakeTools();
  for (bool standard : {false, true})
  {
    StartSomeTool();
    RegisterToolFactory(671, "CZLineTool", [standard](TOOLARGS&) -> std::unique_ptr<CPaintTool> {
      if (standard)
        throw std::bad_alloc();
      throw CMemoryException();
    });
    m_boxes.clear();
    EXPECT_EQ(Run(671), nullptr);
    EXPECT_EQ(g_paintContext.m_pTool, nullptr);
    EXPECT_EQ(g_paintContext.m_pParkedTool, nullptr);
    EXPECT_EQ(m_boxes, std::vector<std::string>{Text(57350)});
  }
}

// The brush is the pen brush on continuous-tone images and the pencil on
// every other; without an image it only ends the current tool.
TEST_F(ToolCommandsTest, BrushVariantFollowsTheImage)
{
  enum Palette
  {
    Rising,  // black to white
    Falling, // white to black
    BlueDip, // rising, but blue falls once
  };
  struct Case
  {
    int bits;
    int sepType;
    Palette palette;
    const char* cls;
  } cases[] = {
    {24, 0, Rising, "CPenBrushTool"}, {8, 2, Rising, "CPenBrushTool"}, {8, 2, Falling, "CPencilTool"},
    {8, 2, BlueDip, "CPencilTool"},   {8, 0, Rising, "CPencilTool"},   {1, 2, Rising, "CPencilTool"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, separation " << c.sepType << ", palette " << c.palette);
    CTiledImage* image = UseImage(c.bits);
    image->m_nSepType = c.sepType;
    if (c.bits == 8)
      for (int i = 0; i < 256; ++i)
      {
        const BYTE v = static_cast<BYTE>(c.palette == Falling ? 255 - i : i);
        image->m_pPalette[i] = {v, v, v, 0};
        if (c.palette == BlueDip && i == 200)
          image->m_pPalette[i].rgbBlue = 10;
      }
    EXPECT_EQ(ClassOf(Run(661)), c.cls);
  }

  StartSomeTool();
  m_host.SetLayers({});
  EXPECT_EQ(Run(661), nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_TRUE(m_window.empty());
}

// The palette's enable rule on 1-bit, 8-bit (plain and continuous) and
// 24-bit images; tool buttons need a factory, the frame's own buttons not.
TEST_F(ToolCommandsTest, PaletteButtonsFollowTheImageAndTheHistory)
{
  CTiledImage continuous8, plain8, bit1, rgb;
  continuous8.Create(4, 4, 8, 0xFFFFFF); // a new 8-bit image is a separated grey ramp
  plain8.Create(4, 4, 8, 0xFFFFFF);
  plain8.m_nSepType = 0;
  bit1.Create(4, 4, 1, 0);
  rgb.Create(4, 4, 24, 0xFFFFFF);
  CUndoManager undo;

  struct Case
  {
    UINT id;
    bool on1, on8, onContinuous8, on24;
  } cases[] = {
    {601, 1, 1, 1, 1},   {671, 1, 1, 1, 1},   {745, 1, 1, 1, 1},   {32770, 1, 1, 1, 1}, {20028, 1, 1, 1, 1},
    {630, 1, 1, 1, 0},   {631, 1, 1, 1, 0},   {710, 0, 1, 1, 1},   {20013, 0, 1, 1, 1}, {20030, 0, 1, 1, 1},
    {720, 0, 1, 1, 1},   {32967, 0, 1, 1, 1}, {740, 0, 0, 0, 0},   {57644, 0, 0, 0, 0}, {620, 0, 0, 0, 0},
    {632, 0, 0, 0, 0},   {660, 0, 0, 0, 0},   {731, 0, 0, 0, 0},   {32912, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(IsToolAvailableFor(c.id, &bit1, undo), c.on1);
    EXPECT_EQ(IsToolAvailableFor(c.id, &plain8, undo), c.on8);
    EXPECT_EQ(IsToolAvailableFor(c.id, &continuous8, undo), c.onContinuous8);
    EXPECT_EQ(IsToolAvailableFor(c.id, &rgb, undo), c.on24);
    EXPECT_FALSE(IsToolAvailableFor(c.id, nullptr, undo));
  }

  // Undo with a history, redo with records on the redo side.
  undo.m_nHead = 1;
  EXPECT_TRUE(IsToolAvailableFor(740, &rgb, undo));
  EXPECT_FALSE(IsToolAvailableFor(57644, &rgb, undo));
  undo.m_nHead = 0;
  undo.m_nRedoCount = 1;
  EXPECT_FALSE(IsToolAvailableFor(740, &rgb, undo));
  EXPECT_TRUE(IsToolAvailableFor(57644, &rgb, undo));

  // Without factories only the frame's own buttons stay.
  ResetToolFactories();
  EXPECT_FALSE(IsToolAvailableFor(601, &rgb, undo));
  EXPECT_FALSE(IsToolAvailableFor(661, &rgb, undo));
  EXPECT_TRUE(IsToolAvailableFor(745, &rgb, undo));
  EXPECT_TRUE(IsToolAvailableFor(32770, &rgb, undo));
  EXPECT_TRUE(IsToolAvailableFor(57644, &rgb, undo));
  // The brush needs the factory of the class it would make.
  RegisterToolFactory(661, "CPencilTool", MakeToolFactory<CPaintTool>());
  EXPECT_TRUE(IsToolAvailableFor(661, &plain8, undo));
  EXPECT_FALSE(IsToolAvailableFor(661, &rgb, undo));
}

// The frame's own update rules for the tool commands of its menus and
// senders.
TEST_F(ToolCommandsTest, FrameRulesOfTheToolCommands)
{
  // The stripe sheet's runner is the patterns library's; a test of the same
  // program that built the whole program may have left it registered.
  SetStripeSheetRunner(nullptr);
  CTiledImage plain8, separated8, bit1, rgb, repeat8;
  plain8.Create(4, 4, 8, 0xFFFFFF);
  plain8.m_nSepType = 0;
  separated8.Create(4, 4, 8, 0xFFFFFF);
  bit1.Create(4, 4, 1, 0);
  bit1.m_nRepeatType = 2;
  rgb.Create(4, 4, 24, 0xFFFFFF);
  repeat8.Create(4, 4, 8, 0xFFFFFF);
  repeat8.m_nRepeatType = 0;

  struct Case
  {
    UINT id;
    const CTiledImage* image;
    int layers;
    bool enabled;
  } cases[] = {
    {32839, &separated8, 1, true}, {32839, &plain8, 1, false}, {32843, nullptr, 0, false},
    {32913, &plain8, 1, true},     {32913, &rgb, 1, false},    {32938, &bit1, 1, false},
    {20029, &rgb, 1, true},        {20029, &separated8, 1, true}, {20029, &plain8, 1, false},
    {32904, &plain8, 2, true},     {32904, &plain8, 1, false}, {32912, &bit1, 1, true},
    {32912, &repeat8, 1, false},   {32912, &rgb, 1, false},    {32968, &rgb, 1, true},
    {32968, &plain8, 1, false},    {32909, nullptr, 0, true},  {32959, &plain8, 1, false}, // no sheet runner
    {601, nullptr, 0, true},       {601, &rgb, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsToolCommandEnabled(c.id, c.image, c.layers), c.enabled) << c.id;

  SetStripeSheetRunner([](int, TOOLARGS&) { return std::unique_ptr<CToolSheet>(); });
  EXPECT_TRUE(IsToolCommandEnabled(32959, &plain8, 1));
  SetStripeSheetRunner(nullptr);
  ResetToolFactories();
  EXPECT_FALSE(IsToolCommandEnabled(32959, &plain8, 1));
  EXPECT_FALSE(IsToolCommandEnabled(32909, &plain8, 1));
  EXPECT_FALSE(IsToolCommandEnabled(661, nullptr, 0));
}

// With "AirBrush"/"DisplayDlg" set the window comes up once; the key then
// reads 0 and the next air brush hides it.
TEST_F(ToolCommandsTest, AirBrushShowsTheWindowOnceByTheProfile)
{
  WriteProfileInt("AirBrush", "DisplayDlg", 1);
  ASSERT_NE(Run(662), nullptr);
  EXPECT_EQ(m_window, std::vector<BOOL>{TRUE});
  EXPECT_EQ(GetProfileInt("AirBrush", "DisplayDlg", 7), 0u);
  ASSERT_NE(Run(662), nullptr);
  EXPECT_EQ(m_window, std::vector<BOOL>{FALSE});
}

// Switching the region off ends the current tool, a selection tool too,
// and repaints the view; switching it on keeps the tool.
TEST_F(ToolCommandsTest, RegionSwitchOffEndsTheTool)
{
  ASSERT_NE(Run(603), nullptr);
  ASSERT_TRUE(m_app.m_bRegionValid);
  ToggleSelectionRegion(0);
  EXPECT_FALSE(m_app.m_bRegionValid);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_TRUE(m_host.m_status.empty());

  StartSomeTool();
  m_host.m_calls.clear();
  ToggleSelectionRegion(1000);
  EXPECT_TRUE(m_app.m_bRegionValid);
  EXPECT_NE(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(m_host.CountOf("InvalidateView erase"), 0);
  EXPECT_EQ(m_host.m_status, std::vector<std::string>{"set theApp.m_bRegionValid"});

  // The view is repainted also when no tool was there to end.
  g_paintContext.DeleteCurrentTool();
  m_host.m_calls.clear();
  ToggleSelectionRegion(0);
  EXPECT_EQ(m_host.CountOf("InvalidateView erase"), 1);
}

// Rotate: nothing without a view, string 68 without an active layer,
// string 92 on 1-bit; the current tool is ended in every case.
TEST_F(ToolCommandsTest, RotateRefusesWithoutALayerAndOn1Bit)
{
  struct Case
  {
    bool view;
    int bits; // 0: no active layer
    int message;
    bool tool;
  } cases[] = {{false, 8, 0, false}, {true, 0, 68, false}, {true, 1, 92, false}, {true, 8, 0, true}, {true, 24, 0, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.view << " " << c.bits);
    StartSomeTool();
    m_host.m_bHasView = c.view;
    UseImage(c.bits ? c.bits : 8);
    if (!c.bits)
      m_host.m_nActive = -1;
    m_boxes.clear();
    CPaintTool* tool = Run(32833);
    EXPECT_EQ(ClassOf(tool), c.tool ? "CRotateTool" : "");
    EXPECT_EQ(g_paintContext.m_pTool, tool);
    EXPECT_EQ(m_boxes, c.message ? std::vector<std::string>{Text(c.message)} : std::vector<std::string>{});
  }
}

// Block and Boundary build the design record from the image: its size, the
// drop for Boundary on a dropped repeat only, -1.0 for "no stripes", the
// image's resolution and the pixel unit. Without an image, and on 24 bits
// (string 177), the current tool stays.
TEST_F(ToolCommandsTest, BlockAndBoundaryRecordsComeFromTheImage)
{
  struct Case
  {
    UINT id;
    int repeatType;
    int dropMode;
  } cases[] = {{32960, 2, 0}, {32961, 0, 0}, {32961, 1, 1}, {32961, 2, 2}, {32961, 3, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.id << " repeat " << c.repeatType);
    CTiledImage* image = UseImage(8);
    image->m_nRepeatType = c.repeatType;
    image->m_nDropNum = 1;
    image->m_nDropDen = 3;
    image->m_nDpi = 254;
    auto* tool = static_cast<CFakeTool*>(Run(c.id));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_args.nWidth, 8);
    EXPECT_EQ(tool->m_args.nHeight, 6);
    EXPECT_EQ(tool->m_args.nDropMode, c.dropMode);
    EXPECT_EQ(tool->m_args.nDropDen, c.dropMode ? 3 : 0);
    EXPECT_EQ(tool->m_args.nDropNum, c.dropMode ? 1 : 0);
    EXPECT_EQ(tool->m_args.dObliqueWidth, -1.0);
    EXPECT_EQ(tool->m_args.dAngle, 0.0);
    EXPECT_EQ(tool->m_nResolution, 254);
    EXPECT_EQ(tool->m_nUnit, 0);
    EXPECT_EQ(tool->m_pSheet, nullptr);
  }

  StartSomeTool();
  CPaintTool* before = g_paintContext.m_pTool;
  UseImage(24);
  EXPECT_EQ(Run(32961), nullptr);
  EXPECT_EQ(m_boxes, std::vector<std::string>{Text(177)});
  m_host.SetLayers({});
  EXPECT_EQ(Run(32960), nullptr);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(g_paintContext.m_pTool, before);
}

// Stripes and checks run the sheet in their mode first; a cancelled sheet
// changes nothing, an accepted one goes to the tool, and a tool that runs
// out of memory takes the sheet with it.
TEST_F(ToolCommandsTest, StripeSheetGoesToTheToolOrAway)
{
  std::vector<int> modes;
  bool accept = false;
  int deleted = 0;
  SetStripeSheetRunner([&](int mode, TOOLARGS& args) -> std::unique_ptr<CToolSheet> {
    modes.push_back(mode);
    auto sheet = std::make_unique<CFakeSheet>(&deleted);
    if (!accept)
      return nullptr;
    args.stripe.nWidth = 77;
    args.stripe.dObliqueWidth = 4.5;
    args.nResolution = 300;
    args.nUnit = 2;
    return sheet;
  });

  StartSomeTool();
  CPaintTool* before = g_paintContext.m_pTool;
  EXPECT_EQ(Run(32959), nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, before);
  EXPECT_EQ(deleted, 1);

  accept = true;
  auto* tool = static_cast<CFakeTool*>(Run(32955));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->m_strClass, "CCheckStripeTool");
  EXPECT_EQ(tool->m_args.nWidth, 77);
  EXPECT_EQ(tool->m_args.dObliqueWidth, 4.5);
  EXPECT_EQ(tool->m_nResolution, 300);
  EXPECT_EQ(tool->m_nUnit, 2);
  EXPECT_NE(tool->m_pSheet, nullptr);
  EXPECT_EQ(deleted, 1);

  RegisterToolFactory(32959, "CStripeBorderTool", [](TOOLARGS&) -> std::unique_ptr<CPaintTool> {
    throw CMemoryException();
  });
  EXPECT_EQ(Run(32959), nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(deleted, 3); // the check tool's sheet and the failed one's
  EXPECT_EQ(m_boxes, std::vector<std::string>{Text(57350)});
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 0}));
}

// The commands through the running main frame.
class ToolCommandsFrameTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    RegisterFakeTools();
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolFactories();
    SetSeparationFrameFactory({});
    DesignFixture::TearDown();
  }

  COstrelView* ActiveView() const { return dynamic_cast<COstrelView*>(m_app->m_pActiveView); }
};

// A palette command makes its tool current with the command recorded; the
// arrow ends it; a command without a factory is disabled and does nothing.
TEST_F(ToolCommandsFrameTest, CommandsMakeAndEndTools)
{
  ASSERT_NE(NewDesign(8), nullptr);
  EXPECT_TRUE(Frame()->SendCommand(671));
  ASSERT_NE(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(ClassOf(g_paintContext.m_pTool), "CZLineTool");
  EXPECT_EQ(g_paintContext.m_pTool->m_nCommandID, 671);
  EXPECT_TRUE(Frame()->SendCommand(32774));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);

  EXPECT_TRUE(Frame()->IsToolAvailable(601));
  ResetToolFactories();
  EXPECT_FALSE(Frame()->IsToolAvailable(601));
  EXPECT_FALSE(Frame()->SendCommand(601));
  EXPECT_FALSE(Frame()->SendCommand(620)); // the mask button stays disabled
  EXPECT_TRUE(Frame()->IsToolAvailable(745));
  EXPECT_TRUE(m_boxes.empty());
}

// Unchecking either colour button sets the image back to paint everywhere,
// hides the panel and ends the view's protect-colour pick; checking starts
// it with mode 1 (background) or 2 (protected).
TEST_F(ToolCommandsFrameTest, ColourButtonsStartAndEndTheProtectPick)
{
  ASSERT_NE(NewDesign(8), nullptr);
  COstrelView* view = ActiveView();
  ASSERT_NE(view, nullptr);
  CTiledImage* image = view->GetActiveLayer();
  for (UINT id : {630u, 631u})
  {
    SCOPED_TRACE(id);
    ApplyProtectColorButton(Frame(), id, TRUE);
    EXPECT_EQ(image->m_nColorMaskMode, id == 631 ? 1 : 2);
    EXPECT_EQ(view->m_nModeFlags & 0xF, 2);
    EXPECT_TRUE(Frame()->m_dlgProtectColor.isVisible());

    ApplyProtectColorButton(Frame(), id, FALSE);
    EXPECT_EQ(image->m_nColorMaskMode, 0);
    EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
    EXPECT_FALSE(Frame()->m_dlgProtectColor.isVisible());
  }

  // 632 turns it off, 32827 shows the panel; neither exists on 24 bits.
  ApplyProtectColorButton(Frame(), 630, TRUE);
  EXPECT_TRUE(Frame()->SendCommand(632));
  EXPECT_EQ(image->m_nColorMaskMode, 0);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
  EXPECT_FALSE(Frame()->m_dlgProtectColor.isVisible());
  EXPECT_TRUE(Frame()->SendCommand(32827));
  EXPECT_TRUE(Frame()->m_dlgProtectColor.isVisible());
  ASSERT_NE(NewDesign(24), nullptr);
  EXPECT_FALSE(Frame()->SendCommand(632));
  EXPECT_FALSE(Frame()->SendCommand(32827));
}

// A click on the palette's colour button toggles it and sends the command,
// which reads the button's new state.
TEST_F(ToolCommandsFrameTest, PaletteClickOnTheColourButtonTogglesThePick)
{
  ASSERT_NE(NewDesign(8), nullptr);
  COstrelView* view = ActiveView();
  CMainToolsBar& palette = Frame()->m_wndMainToolsBar;
  const int index = palette.CommandToIndex(631);
  ASSERT_GE(index, 0);
  QAction* button = palette.GetButtonAction(index);
  ASSERT_NE(button, nullptr);
  button->trigger();
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(view->GetActiveLayer()->m_nColorMaskMode, 1);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 2);
  button->trigger();
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(view->GetActiveLayer()->m_nColorMaskMode, 0);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
}

// Undo and redo through the palette's and the framework's commands; the
// menu's redo is enabled only while there is something to redo.
TEST_F(ToolCommandsFrameTest, UndoAndRedoCommands)
{
  ASSERT_NE(NewDesign(8, 4, 4), nullptr);
  CTiledImage* image = ActiveView()->GetActiveLayer();
  CUndoManager& undo = m_app->m_undo;
  auto pixel = [image] {
    BYTE row[4];
    image->ReadRow(row, 1);
    return row[2];
  };
  EXPECT_FALSE(Frame()->IsToolAvailable(740));
  EXPECT_FALSE(Frame()->SendCommand(32815));

  const BYTE before = pixel();
  undo.BeginStep(FALSE);
  ASSERT_EQ(undo.SaveRectLTRB(0, 0, 4, 4), 0);
  BYTE row[4] = {9, 9, 9, 9};
  image->WriteRow(row, 1);
  undo.EndStep();
  EXPECT_TRUE(Frame()->IsToolAvailable(740));
  EXPECT_FALSE(Frame()->IsToolAvailable(57644));

  for (UINT undoId : {740u, 57643u})
  {
    SCOPED_TRACE(undoId);
    EXPECT_TRUE(Frame()->SendCommand(undoId));
    EXPECT_EQ(pixel(), before);
    EXPECT_TRUE(Frame()->IsToolAvailable(57644));
    EXPECT_TRUE(Frame()->SendCommand(undoId == 740 ? 57644 : 32815));
    EXPECT_EQ(pixel(), 9);
  }
  EXPECT_FALSE(Frame()->SendCommand(32815));
}

// The colour separation window is disabled until its subsystem installs
// it; then the first command creates and shows it and makes the active view
// the one whose colours it picks.
TEST_F(ToolCommandsFrameTest, SeparationWindowWaitsForItsSubsystem)
{
  ASSERT_NE(NewDesign(24), nullptr);
  // The program installs the real window; this test starts without it and
  // puts it back whichever way it ends.
  struct CRestore
  {
    SeparationFrameFactory installed = SetSeparationFrameFactory(nullptr);
    ~CRestore() { SetSeparationFrameFactory(std::move(installed)); }
  } restore;
  EXPECT_FALSE(Frame()->SendCommand(32817));
  int made = 0;
  SetSeparationFrameFactory([&made](QWidget* owner) {
    ++made;
    auto* w = new QWidget(owner, Qt::Tool);
    return w;
  });
  ASSERT_TRUE(Frame()->SendCommand(671));
  m_app->m_pColorSelectView = nullptr;
  EXPECT_TRUE(Frame()->SendCommand(32817));
  ASSERT_NE(Frame()->m_pSeparationFrame, nullptr);
  EXPECT_TRUE(Frame()->m_pSeparationFrame->isVisible());
  EXPECT_EQ(m_app->m_pColorSelectView, m_app->m_pActiveView);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  Frame()->m_pSeparationFrame->hide();
  EXPECT_TRUE(Frame()->SendCommand(32817));
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(Frame()->m_pSeparationFrame->isVisible());
}

} // namespace
