// The tool harness's workspace beyond press-drag-release on one layer: the
// undo pool, the whole canvas, every view event, layers, documents and
// views, the preview buffer, the environment and sub-tools. Each capability
// is played into a small tool of the test's own that records what it hears.
#include "imaging/AppState.h"
#include "imaging/PaintTool.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes every hook it hears as one line of text.
class CEarTool : public CPaintTool
{
public:
  void Hear(const char* what, UINT a, int x, int y)
  {
    char line[120];
    std::snprintf(line, sizeof line, "%s %x %d,%d", what, a, x, y);
    m_heard.push_back(line);
  }
  void Mouse(const char* what, UINT flags, int x, int y)
  {
    Hear(what, flags, x, y);
    if (m_bTabletData)
      m_heard.back() += " p" + std::to_string(m_nTabletPressure);
  }
  void OnLButtonDown(UINT f, int x, int y) override { Mouse("LDown", f, x, y); }
  void OnLButtonUp(UINT f, int x, int y) override { Mouse("LUp", f, x, y); }
  void OnLButtonDblClk(UINT f, int x, int y) override { Mouse("LDbl", f, x, y); }
  void OnRButtonDblClk(UINT f, int x, int y) override { Mouse("RDbl", f, x, y); }
  void OnMButtonDown(UINT f, int x, int y) override { Mouse("MDown", f, x, y); }
  void OnMButtonUp(UINT f, int x, int y) override { Mouse("MUp", f, x, y); }
  void OnMouseMove(UINT f, int x, int y) override { Mouse("Move", f, x, y); }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override { Hear("KeyDown", key, int(repeat), int(flags)); }
  void OnSysKeyDown(UINT key, UINT repeat, UINT flags) override { Hear("SysDown", key, int(repeat), int(flags)); }
  void OnSysKeyUp(UINT key, UINT repeat, UINT flags) override { Hear("SysUp", key, int(repeat), int(flags)); }
  void OnTimer(UINT id) override { Hear("Timer", id, 0, 0); }
  void OnKillFocus(CWnd*) override { Hear("KillFocus", 0, 0, 0); }
  void OnCursorLeftView(COstrelView*) override { Hear("Leave", 0, 0, 0); }
  void OnViewDraw(int mode, COstrelView*, CDC* dc) override { Hear("Draw", UINT(mode), dc ? 1 : 0, 0); }
  void OnViewActivated(COstrelView* view) override { m_views.push_back(view); }
  void OnViewDestroyed(COstrelView* view) override { m_destroyed.push_back(view); }
  void OnLayerAdded(CTiledImage* image, int index) override
  {
    m_added.push_back(image);
    Hear("Added", 0, index, 0);
  }
  void OnActiveLayerChanged(CTiledImage* image) override { m_active.push_back(image); }
  void OnSubToolDone(int result) override { Hear("SubDone", 0, result, 0); }
  void RenderPreview(COstrelView*, CTiledImage* image, BITMAPINFO*, BYTE* bits, int l, int t, int r, int b) override
  {
    m_previewLayer = image;
    Hear("Preview", 0, r - l, b - t);
    if (image)
      bits[0] ^= 0xFF;
  }
  std::vector<std::string> m_heard;
  std::vector<COstrelView*> m_views, m_destroyed;
  std::vector<CTiledImage*> m_added, m_active;
  CTiledImage* m_previewLayer = nullptr;
};

// Keeps a drag frame under the pointer while the button is held and can
// leave a DC open, as a faulty tool would.
class CFrameTool : public CPaintTool
{
public:
  void OnLButtonDown(UINT, int x, int y) override
  {
    m_frame = {x, y, x + 4, y + 4};
    PaintHost().DrawViewDragRect(m_pView, &m_frame, nullptr);
    if (m_bLeaveDCOpen)
      PaintHost().GetViewDC(m_pView, HARNESS_R2_XORPEN, 0);
  }
  void OnMouseMove(UINT flags, int x, int y) override
  {
    if (!(flags & HARNESS_MK_LBUTTON))
      return;
    const RECT last = m_frame;
    m_frame = {x, y, x + 4, y + 4};
    PaintHost().DrawViewDragRect(m_pView, &m_frame, &last);
  }
  void OnLButtonUp(UINT, int, int) override { PaintHost().DrawViewDragRect(m_pView, nullptr, &m_frame); }
  RECT m_frame = {};
  bool m_bLeaveDCOpen = false;
};

// Draws one of each primitive as XOR feedback at the press (a dotted pen,
// a grey brush) and again at the release; a click with the right button
// writes a label, which no raster operation takes back.
class CShapesTool : public CPaintTool
{
public:
  void Draw(int x, int y)
  {
    CPaintHost& host = PaintHost();
    CDC* dc = host.GetViewDC(m_pView, HARNESS_R2_XORPEN, 0);
    host.SelectDCPen(dc, DC_PEN_DOT, 1, 0x000000);
    host.SelectDCBrush(dc, 0xC0C0C0);
    host.DrawDCRect(dc, x + 6, y + 4, x, y); // given reversed
    host.DrawDCEllipse(dc, x, y, x + 8, y + 8);
    const POINT star[] = {{x, y}, {x + 4, y - 3}, {x + 2, y + 5}};
    host.DrawDCPolygon(dc, star, 3);
    host.SelectDCPen(dc, DC_PEN_SOLID, 3, 0x0000FF);
    host.SelectDCBrush(dc, DC_HOLLOW_BRUSH);
    host.DrawDCRect(dc, x, y, x + 2, y + 2);
    host.DrawDCLine(dc, x, y, x + 9, y);
    host.DrawDCBitmap(dc, x, y, 3, 2, 8, m_block, nullptr);
    host.ReleaseViewDC(m_pView, dc);
  }
  void OnLButtonDown(UINT, int x, int y) override { Draw(x, y); }
  void OnLButtonUp(UINT, int x, int y) override { Draw(x, y); }
  void OnRButtonDown(UINT, int x, int y) override
  {
    CDC* dc = PaintHost().GetViewDC(m_pView, HARNESS_R2_XORPEN, 0x123456);
    PaintHost().DrawDCText(dc, x, y, "12.5 cm");
    PaintHost().ReleaseViewDC(m_pView, dc);
  }
  // Two rows of three grey levels, each padded to 4 bytes.
  BYTE m_block[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
};

// The view passes every event to the tool's hooks as the design view does:
// flags with the buttons held, repeat counts and key flags, tablet pressure
// only where the script gives it, scroll as mode 2 before the repaint.
TEST(ToolHarnessWorkspaceTest, EveryViewEventReachesItsHook)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 16, 16);
  bench.SetLayers({layer.get()});
  CEarTool* ear = bench.Start<CEarTool>(0);
  bench.Play(Script()
                 .MDown(5, 6)
                 .MUp(5, 6)
                 .MDblClk(5, 6)
                 .RDblClk(5, 6)
                 .Pressure(90)
                 .Down(7, 7)
                 .NoPressure()
                 .Up(7, 7)
                 .KeyDown('A', 3)
                 .SysKey('F')
                 .Timer(7)
                 .KillFocus()
                 .Leave()
                 .Scroll(2, 0));
  const std::vector<std::string> expected = {
    "Move 0 5,6",       "MDown 10 5,6",      "MUp 0 5,6",        "MDbl 10 5,6",     "RDbl 2 5,6",
    "Move 0 7,7 p90",   "LDown 1 7,7 p90",   "LUp 0 7,7",        "KeyDown 41 3,0",  "SysDown 46 1,8192",
    "SysUp 46 1,57344", "Timer 7 0,0",       "KillFocus 0 0,0",  "Leave 0 0,0",     "Draw 2 0,0",
    "Draw 0 1,0",       "Draw 1 1,0"};
  std::vector<std::string> heard = ear->m_heard;
  // The middle double-click arrives at the left double-click hook.
  for (std::string& line : heard)
    if (line.rfind("LDbl 10", 0) == 0)
      line.replace(0, 4, "MDbl");
  EXPECT_EQ(heard, expected);
  POINT image;
  bench.Host().ClientToImage({100, 80}, &image);
  EXPECT_EQ(image.x, 2) << "the view scrolled by two pixels";
}

// A step that saves two rectangles is recorded (the pool is loaded as at
// start-up), and the undo check sees every part of an image undo restores.
TEST(ToolHarnessWorkspaceTest, UndoPoolIsLoadedAndTheCheckSeesPaletteSizeAndSeparation)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 12, 12);
  bench.SetLayers({layer.get()});
  CUndoCheck check(*layer);
  CUndoManager& undo = bench.App().m_undo;
  undo.BeginStep(FALSE);
  ASSERT_EQ(undo.SaveRectLTRB(0, 0, 4, 4), 0);
  ASSERT_EQ(undo.SaveRectLTRB(8, 8, 12, 12), 0);
  g_paintContext.FillRect(layer.get(), 3, 0, 0, 4, 4);
  g_paintContext.FillRect(layer.get(), 3, 8, 8, 12, 12);
  undo.EndStep();
  EXPECT_EQ(undo.GetUndoCount(), 2) << "both rectangles are recorded";
  EXPECT_EQ(check.Difference(), "pixels");
  ASSERT_EQ(undo.Undo(), 0);
  EXPECT_TRUE(check.Restored());

  struct CASE
  {
    const char* what;
    void (*change)(CTiledImage&);
  } cases[] = {
    {"palette", [](CTiledImage& i) { i.m_pPalette[9].rgbRed ^= 1; }},
    {"separation", [](CTiledImage& i) { i.m_aSepRange[1] = {4, 2}; }},
    {"separation", [](CTiledImage& i) { i.m_crColor = 0x123456; }},
    {"size", [](CTiledImage& i) { i.Create(12, 13, 8, 0xFF); }},
  };
  for (const CASE& c : cases)
  {
    auto image = MakeFixture(8, 12, 12);
    CUndoCheck before(*image);
    c.change(*image);
    EXPECT_NE(before.Difference().find(c.what), std::string::npos) << c.what << ": " << before.Difference();
  }
}

// Drag frames vanish when drawn again; a DC left open is not a clean canvas.
TEST(ToolHarnessWorkspaceTest, ScrollSetterMovesTheViewCentre)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 300, 200);
  bench.SetLayers({layer.get()});
  bench.SetView(2, 100, 80);
  CToolHost& host = bench.Host();
  host.SetViewScrollPositions(host.View(), 40, 30);
  POINT p{};
  host.ClientToImage(POINT{100, 80}, &p); // the centre of the 200 x 160 client area
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 30);
  EXPECT_EQ(host.CountOf("SetViewScrollPositions 40 30"), 1);
}

TEST(ToolHarnessWorkspaceTest, CanvasRecordsDragFramesAndOpenDCs)
{
  CToolBench bench;
  auto layer = MakeFixture(24, 32, 32);
  bench.SetLayers({layer.get()});
  CFrameTool* tool = bench.Start<CFrameTool>(0);
  bench.Play(Script().Down(10, 10).Move(12, 12).Move(15, 14));
  ASSERT_EQ(bench.Canvas().ShowsNow().size(), 1u) << bench.Canvas().Dump();
  EXPECT_EQ(bench.Canvas().ShowsNow()[0].kind, CANVASOP::DragFrame);
  EXPECT_EQ(bench.Canvas().ShowsNow()[0].box.left, 15);
  bench.Play(Script().Up(15, 14));
  EXPECT_TRUE(bench.Canvas().Clean()) << bench.Canvas().Dump();

  tool->m_bLeaveDCOpen = true;
  bench.Play(Script().Down(3, 3).Up(3, 3));
  EXPECT_EQ(bench.Canvas().OpenDCs(), 1);
  EXPECT_FALSE(bench.Canvas().Clean()) << "the frame is gone but a DC is still held";

  // Filled shapes, text and bitmaps are told apart by pen, brush and content.
  CToolCanvas canvas;
  CANVASOP box;
  box.kind = CANVASOP::Rect;
  box.rop = HARNESS_R2_COPYPEN;
  box.brush = 0x00FF00;
  CANVASOP wide = box;
  wide.penWidth = 3;
  canvas.Record(box);
  canvas.Record(wide);
  EXPECT_EQ(canvas.ShowsNow().size(), 2u);
  EXPECT_NE(box.Text(), wide.Text());
}

// Every primitive shows with the pen and brush selected when it was drawn;
// XOR shapes and bitmaps drawn twice are gone, text stays until a repaint.
TEST(ToolHarnessWorkspaceTest, CanvasShowsEveryPrimitiveWithItsPenAndBrush)
{
  CToolBench bench;
  auto layer = MakeFixture(24, 32, 32);
  bench.SetLayers({layer.get()});
  CShapesTool* tool = bench.Start<CShapesTool>(0);
  bench.Play(Script().Down(10, 10));
  const std::vector<CANVASOP> shown = bench.Canvas().ShowsNow();
  const std::vector<std::string> expected = {
      "rect (10,10,16,14) rop 7 colour 000000 pen 1 style 2 brush 12632256",
      "ellipse (10,10,18,18) rop 7 colour 000000 pen 1 style 2 brush 12632256",
      "polygon (10,7,14,15) 10,10 14,7 12,15 rop 7 colour 000000 pen 1 style 2 brush 12632256",
      "rect (10,10,12,12) rop 7 colour 0000ff pen 3 style 0 brush -1",
      "line (10,10,19,10) rop 7 colour 0000ff pen 3 style 0",
      "bitmap (10,10,13,12) rop 7 colour 0000ff"};
  ASSERT_EQ(shown.size(), expected.size()) << bench.Canvas().Dump();
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i].Text().substr(0, expected[i].size()), expected[i]);
  EXPECT_EQ(bench.Canvas().OpenDCs(), 0);
  // The bitmap's checksum follows its pixels, not the rows' padding.
  const DWORD checksum = shown.back().checksum;
  bench.Play(Script().Up(10, 10));
  EXPECT_TRUE(bench.Canvas().Clean()) << bench.Canvas().Dump();
  tool->m_block[3] = 0;
  bench.Play(Script().Down(10, 10));
  EXPECT_EQ(bench.Canvas().ShowsNow().back().checksum, checksum);
  tool->m_block[4] = 9;
  bench.Play(Script().Up(10, 10));
  EXPECT_FALSE(bench.Canvas().Clean()) << "a changed block does not take the first one off";
  EXPECT_EQ(bench.Canvas().ShowsNow().size(), 2u) << bench.Canvas().Dump();

  bench.Canvas().Clear();
  bench.Play(Script().RDown(5, 6).RUp(5, 6).RDown(5, 6).RUp(5, 6));
  ASSERT_EQ(bench.Canvas().ShowsNow().size(), 2u) << bench.Canvas().Dump();
  EXPECT_EQ(bench.Canvas().ShowsNow()[0].Text(), "text (5,6,5,6) rop 13 colour 123456 \"12.5 cm\"");
}

// Layers come and go as the document adds, replaces and deletes them; a new
// document opens in a new active view; each view keeps its own list.
TEST(ToolHarnessWorkspaceTest, LayersDocumentsAndViews)
{
  CToolBench bench;
  auto a = MakeFixture(8, 8, 8), b = MakeFixture(8, 8, 8), c = MakeFixture(24, 8, 8);
  bench.SetLayers({a.get()});
  CToolHost& host = bench.Host();
  CEarTool* ear = bench.Start<CEarTool>(0);

  host.AddLayer(b.get());
  EXPECT_EQ(ear->m_added, std::vector<CTiledImage*>{b.get()});
  EXPECT_EQ(ear->m_active, std::vector<CTiledImage*>{b.get()});
  EXPECT_EQ(host.GetVisibleLayerList(host.View()), (std::vector<int>{1, 0})) << "the new layer goes first";
  host.ReplaceActiveLayer(c.get());
  EXPECT_EQ(host.GetLayer(host.Doc(), 1), c.get());
  host.RemoveLayer(0);
  EXPECT_EQ(host.GetLayerCount(host.Doc()), 1);
  EXPECT_EQ(host.GetActiveLayerIndex(host.Doc()), 0);
  EXPECT_EQ(host.GetVisibleLayerList(host.View()), std::vector<int>{0});
  host.SetVisibleLayerList(host.View(), {});
  EXPECT_EQ(host.m_visibleHistory, std::vector<std::vector<int>>(1));
  EXPECT_FALSE(host.CheckActiveLayerVisible(host.View()));

  COstrelView* first = host.View();
  std::vector<std::unique_ptr<CTiledImage>> layers;
  layers.push_back(MakeFixture(8, 5, 5));
  CTiledImage* fresh = layers[0].get();
  COstrelDoc* doc = host.NewImageDocument(std::move(layers));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(host.GetViewDocument(host.View()), doc);
  EXPECT_NE(host.View(), first);
  EXPECT_EQ(host.GetLayer(doc, 0), fresh);
  EXPECT_EQ(host.ActiveLayer(), fresh);

  // A second view of the first document; activating it and destroying the
  // first reach the tool.
  const int second = host.AddView(0);
  bench.Play(Script().Activate(second).Destroy(0));
  EXPECT_EQ(ear->m_views, std::vector<COstrelView*>{host.ViewAt(second)});
  EXPECT_EQ(ear->m_pView, host.ViewAt(second));
  EXPECT_EQ(ear->m_destroyed, std::vector<COstrelView*>{first});
  EXPECT_FALSE(host.IsViewWindow(first));
  EXPECT_TRUE(host.IsViewWindow(host.ViewAt(second)));
  EXPECT_EQ(host.GetViewDocument(host.ViewAt(second)), host.DocAt(0));
}

// The preview gets the display buffer the view composed, and the layer only
// while the view shows that one layer.
TEST(ToolHarnessWorkspaceTest, PreviewBufferIsTheComposedView)
{
  CToolBench bench;
  auto layer = MakeFixture(24, 40, 30), other = MakeFixture(8, 40, 30);
  bench.SetLayers({layer.get(), other.get()});
  bench.SetView(2, 20, 15, 20, 12);
  CEarTool* ear = bench.Start<CEarTool>(0);
  CDisplayBuffer shown = bench.Compose();
  for (POINT client : {POINT{0, 0}, POINT{19, 11}, POINT{7, 4}})
  {
    POINT pixel;
    ASSERT_EQ(bench.Host().ClientToImage(client, &pixel), 1);
    BYTE bgr[3];
    layer->GetRow(pixel.x, pixel.y, 1, bgr, 0);
    EXPECT_EQ(shown.ColourAt(client.x, client.y), DWORD(bgr[2]) << 16 | bgr[1] << 8 | bgr[0])
      << client.x << "," << client.y;
  }
  CDisplayBuffer both = bench.RenderPreview();
  EXPECT_EQ(ear->m_previewLayer, nullptr) << "two layers shown";
  EXPECT_EQ(both.Bytes(), shown.Bytes());
  bench.Host().SetLayerVisible(1, false);
  CDisplayBuffer single = bench.RenderPreview();
  EXPECT_EQ(ear->m_previewLayer, layer.get());
  EXPECT_EQ(ear->m_heard.back(), "Preview 0 20,12");
  EXPECT_EQ(single.Bytes()[0], shown.Bytes()[0] ^ 0xFF);

  // A layer smaller than the client area: the buffer covers the part that
  // shows it, in the layer's own depth (1 bit here), and so does the preview.
  auto small = MakeFixture(1, 8, 6);
  small->m_pPalette[0] = {0, 0, 0, 0};
  small->m_pPalette[1] = {255, 255, 255, 0};
  bench.SetLayers({small.get()});
  bench.SetView(1, 4, 3, 20, 12);
  CDisplayBuffer part = bench.Compose();
  EXPECT_EQ(part.m_rcVisible.left, 6);
  EXPECT_EQ(part.m_rcVisible.top, 3);
  EXPECT_EQ(part.Width(), 8);
  EXPECT_EQ(part.Height(), 6);
  EXPECT_EQ(part.Header().biBitCount, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
    {
      DWORD bit = 0;
      small->GetPixelRaw(&bit, x, y);
      EXPECT_EQ(part.ColourAt(x, y), bit ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  bench.RenderPreview();
  EXPECT_EQ(ear->m_heard.back(), "Preview 0 8,6");
}

// The bench's environment: a Windows profile, a current folder and a random
// sequence of its own, scripted dialog answers, and sub-tools.
TEST(ToolHarnessWorkspaceTest, EnvironmentAndSubTools)
{
  const std::string outside = std::filesystem::current_path().string();
  {
    CToolBench bench;
    EXPECT_EQ(GetWindowsProfilePath(), bench.WinIniPath());
    EXPECT_EQ(std::filesystem::path(bench.WinIniPath()).filename(), "win.ini");
    ASSERT_EQ(WriteWindowsProfileString("DryPen", "TemplateName", "t.pcx"), TRUE);
    EXPECT_EQ(GetWindowsProfileString("DryPen", "TemplateName"), "t.pcx");
    EXPECT_EQ(GetProfileString("DryPen", "TemplateName"), "");
    EXPECT_EQ(std::filesystem::current_path().string(), bench.Folder());

    const int first = std::rand();
    std::srand(1);
    EXPECT_EQ(first, std::rand()) << "rand() starts as in a fresh program";

    bench.Host().m_undoConfigAnswers.push_back([](UNDOCONFIG& config) {
      config.m_nUndoSize = 2048;
      return TRUE;
    });
    bench.App().m_undo.Configure();
    EXPECT_EQ(bench.App().m_undo.GetConfig().m_nUndoSize, 2048);
    EXPECT_EQ(bench.Host().CountOf("RunUndoConfigDialog"), 1);
    bench.App().m_undo.Configure(); // no answer left: Cancel
    EXPECT_EQ(bench.App().m_undo.GetConfig().m_nUndoSize, 2048);

    CEarTool* parent = bench.Start<CEarTool>(0);
    CEarTool* sub = bench.Push<CEarTool>(0);
    EXPECT_EQ(g_paintContext.m_pTool, sub);
    EXPECT_EQ(g_paintContext.PopTool(), parent);
    EXPECT_EQ(parent->m_heard, std::vector<std::string>{"SubDone 0 0,0"});
  }
  EXPECT_EQ(std::filesystem::current_path().string(), outside);
  EXPECT_NE(GetWindowsProfilePath().find("win.ini"), std::string::npos);
}

TEST(ToolHarnessWorkspaceTest, APointerMovedByTheToolIsWhereTheNextCursorQueryFindsIt)
{
  CToolBench bench;
  CToolHost& host = bench.Host();
  host.SetViewCursorPos(host.View(), POINT{37, 12});
  ASSERT_EQ(host.m_cursorMoves.size(), 1u);
  EXPECT_EQ(host.m_cursorMoves[0].x, 37);
  EXPECT_EQ(host.GetViewCursorPos(host.View()).x, 37);
  EXPECT_EQ(host.GetViewCursorPos(host.View()).y, 12);
}

} // namespace
