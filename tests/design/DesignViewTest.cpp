// The design view in the running program: what an opened design shows,
// input reaching the current tool or the pick modes, the view commands, the
// clipboard commands, the grey test patch and emptying the print queues.
#include "fileio/PostScript.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Profile.h"
#include "platform/gui/WinInput.h"
#include "design/DesignClipboard.h"
#include "design/PrintQueue.h"
#include "tests/shell/DesignFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>
#include <vector>

namespace {

// Records every hook the view calls.
class CRecordingTool : public CPaintTool
{
public:
  explicit CRecordingTool(std::vector<std::string>* log) : m_log(log) {}
  void OnLButtonDown(UINT f, int x, int y) override { Log("LDown", f, x, y); }
  void OnLButtonUp(UINT f, int x, int y) override { Log("LUp", f, x, y); }
  void OnLButtonDblClk(UINT f, int x, int y) override { Log("LDbl", f, x, y); }
  void OnRButtonDown(UINT f, int x, int y) override { Log("RDown", f, x, y); }
  void OnMButtonDown(UINT f, int x, int y) override { Log("MDown", f, x, y); }
  void OnMouseMove(UINT f, int x, int y) override { Log("Move", f, x, y); }
  void OnKeyDown(UINT key, UINT, UINT) override { m_log->push_back("Key " + std::to_string(key)); }
  void OnSysKeyDown(UINT key, UINT, UINT) override { m_log->push_back("SysKey " + std::to_string(key)); }
  void OnSysKeyUp(UINT key, UINT, UINT flags) override
  {
    m_log->push_back("SysKeyUp " + std::to_string(key) + " " + std::to_string(flags));
  }
  void OnNotify(int code, int a, int b) override
  {
    m_log->push_back("Notify " + std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b));
  }

private:
  void Log(const char* what, UINT f, int x, int y)
  {
    m_log->push_back(std::string(what) + " " + std::to_string(f) + " " + std::to_string(x) + " " +
                     std::to_string(y));
  }
  std::vector<std::string>* m_log;
};

class DesignViewTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    SetCommandRunner(nullptr);
    DesignFixture::TearDown();
  }

  // Opens a design in the shown main window; the view's client area is
  // about cw x ch (the window's layout has the last word).
  COstrelView* OpenView(const std::string& path, int cw = 400, int ch = 300)
  {
    COstrelDoc* doc = Open(path);
    if (!doc)
      return nullptr;
    COstrelView* view = doc->GetFirstDesignView();
    Frame()->resize(cw + 200, ch + 250);
    Frame()->show();
    QApplication::processEvents();
    return view;
  }

  // The view as it paints itself, client area only.
  static QImage Shot(COstrelView* view)
  {
    RECT client;
    view->GetClientRect(&client);
    return view->grab().toImage().copy(0, 0, client.right, client.bottom).convertToFormat(QImage::Format_RGB32);
  }

  void UseRecordingTool()
  {
    g_paintContext.DeleteCurrentTool();
    g_paintContext.m_pTool = new CRecordingTool(&m_log);
  }

  std::vector<std::string> m_log;
};

} // namespace

TEST_F(DesignViewTest, AnOpenedDesignShowsItsPixelsAtOnce)
{
  ASSERT_TRUE(Start());
  const struct
  {
    const char* name;
    int bits;
  } files[] = {{"a.bmp", 24}, {"b.bmp", 8}, {"c.bmp", 1}, {"d.pcx", 8}, {"e.tif", 24}, {"f.zuf", 24}, {"g.zuf", 8}};
  for (const auto& f : files)
  {
    const int bits = f.bits;
    const std::string path = WritePattern(f.name, bits, 1);
    COstrelView* view = OpenView(path);
    ASSERT_NE(view, nullptr) << f.name;
    CTiledImage* layer = view->GetActiveLayer();
    const QImage shot = Shot(view);
    RECT client;
    view->GetClientRect(&client);
    POINT c;
    ASSERT_EQ(view->ImageToClient(5, 6, &c, layer), 1);
    // A 40 x 30 design is centred.
    EXPECT_EQ(c.x, client.right / 2 - 20 + 5);
    EXPECT_EQ(c.y, client.bottom / 2 - 15 + 6);
    DWORD colour;
    layer->GetPixelColor(&colour, 5, 6);
    EXPECT_EQ(shot.pixel(c.x, c.y) & 0xFFFFFF, colour & 0xFFFFFF) << f.name;
    EXPECT_EQ(shot.pixel(2, 2) & 0xFFFFFF, 0xC0C0C0u) << f.name; // grey margin
  }
}

TEST_F(DesignViewTest, ScrollingMovesThePictureAsAFullRedrawShowsIt)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("scroll.bmp", 24, 3, 900, 700));
  ASSERT_NE(view, nullptr);
  struct Step
  {
    bool vertical;
    int code;
  } steps[] = {{false, SB_LINERIGHT}, {false, SB_PAGERIGHT}, {true, SB_LINEDOWN}, {true, SB_PAGEDOWN},
               {false, SB_LINELEFT}, {true, SB_LINEUP},      {false, SB_RIGHT},     {true, SB_BOTTOM}};
  for (BOOL rulers : {FALSE, TRUE})
    for (int zoom : {1, 3, -2})
    {
      m_app->m_bShowRuler = rulers;
      view->SetZoom(zoom);
      view->SetScrollPositions(300, 300);
      Shot(view);
      for (const Step& s : steps)
      {
        if (s.vertical)
          view->OnVScroll(s.code, 0);
        else
          view->OnHScroll(s.code, 0);
        const QImage moved = Shot(view);
        view->Invalidate(TRUE);
        const QImage redrawn = Shot(view);
        ASSERT_EQ(moved, redrawn) << "rulers " << rulers << " zoom " << zoom << " code " << s.code;
      }
    }
}

TEST_F(DesignViewTest, ActivationIsIgnoredWhileAPostScriptImportRuns)
{
  ASSERT_TRUE(Start());
  COstrelView* first = OpenView(WritePattern("first.bmp", 24, 0));
  COstrelView* second = OpenView(WritePattern("second.bmp", 24, 1));
  ASSERT_TRUE(first && second);
  ASSERT_EQ(m_app->m_pActiveView, second);
  g_bPostScriptImport = TRUE;
  first->OnActivateView(TRUE, first, second);
  g_bPostScriptImport = FALSE;
  EXPECT_EQ(m_app->m_pActiveView, second);
  first->OnActivateView(TRUE, first, second);
  EXPECT_EQ(m_app->m_pActiveView, first);
}

TEST_F(DesignViewTest, InputReachesTheToolWithTheAltState)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("input.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(m_app->m_pActiveView, view);
  UseRecordingTool();
  view->OnLButtonDown(MK_LBUTTON, 5, 6);
  view->OnMButtonDblClk(MK_MBUTTON, 7, 8);
  view->OnMouseMove(0, 9, 10);
  EXPECT_EQ(m_log, (std::vector<std::string>{"LDown 1 5 6", "LDbl 16 7 8", "Move 0 9 10"}));
  m_log.clear();
  // Arrow keys in a design view reach the tool like other keys.
  view->OnKeyDown(VK_LEFT, 1, 0);
  view->OnKeyDown(0x41, 1, 0);
  EXPECT_EQ(m_log, (std::vector<std::string>{"Key 37", "Key 65"}));
  m_log.clear();
  // Alt pressed: the fore/back pick mode takes the clicks, not the tool.
  view->OnSysKeyDown(VK_MENU, 1, 0x2038);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 1);
  EXPECT_EQ(m_app->m_nAltFlag, 0x20);
  EXPECT_TRUE(m_log.empty());
  view->m_nModeFlags &= ~0xF;
  // Without the mode, a button-up carries Alt in its flags.
  view->OnLButtonUp(0, 3, 4);
  EXPECT_EQ(m_log, (std::vector<std::string>{"LUp 32 3 4"}));
  m_log.clear();
  // Alt released: the flag and the pick modes end.
  view->m_nModeFlags |= 1;
  view->OnSysKeyUp(VK_MENU, 1, 0xC038);
  EXPECT_EQ(m_app->m_nAltFlag, 0);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
  EXPECT_EQ(m_log, (std::vector<std::string>{"SysKeyUp 18 49208"}));
}

TEST_F(DesignViewTest, APickSetsTheColourUnderThePointer)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("pick.bmp", 8, 2));
  ASSERT_NE(view, nullptr);
  UseRecordingTool();
  CTiledImage* layer = view->GetActiveLayer();
  POINT c;
  view->ImageToClient(4, 3, &c, layer);
  view->m_nModeFlags = 1;
  view->PickColorAt(MK_LBUTTON, c.x, c.y);
  DWORD index;
  layer->GetPixelRaw(&index, 4, 3);
  EXPECT_EQ(m_app->m_nForeIndex, static_cast<int>(index));
  const RGBQUAD q = layer->m_pPalette[index];
  EXPECT_EQ(m_app->m_crForeColor, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_EQ(m_log[0].rfind("Notify 1 ", 0), 0u);
}

TEST_F(DesignViewTest, TheReadoutShowsThePointerInTheChosenUnit)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("readout.bmp", 24, 0, 1000, 1000), 400, 300);
  ASSERT_NE(view, nullptr);
  view->GetActiveLayer()->m_nDpi = 300;
  m_app->m_nUnits = 0x12;
  view->SetScrollPositions(300, 600);
  RECT client;
  view->GetClientRect(&client);
  view->OnMouseMove(0, client.right / 2, client.bottom / 2); // the centre shows (hpos, vpos)
  EXPECT_EQ(view->m_strReadout, " 2.540 x  5.080 Cm");
}

TEST_F(DesignViewTest, TheCKeyCyclesTheRubberLineColourThroughTheProfile)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("c.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  const int start = m_app->m_nRubberLine;
  for (int i = 1; i <= 8; ++i)
  {
    view->OnKeyDown(0x43, 1, 0);
    EXPECT_EQ(GetProfileInt("RubberLine", "m_nRubberLine", -1), (start + i) & 7);
  }
  EXPECT_EQ(m_app->m_nRubberLine, start);
}

TEST_F(DesignViewTest, ZoomAndSwitchCommands)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("zoom.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Frame()->SendCommand(32811));
  EXPECT_EQ(view->m_nZoom, 2);
  EXPECT_NE(Frame()->MDIGetActive()->GetCaption().find("(2:1)"), std::string::npos);
  EXPECT_TRUE(Frame()->SendCommand(32777));
  EXPECT_TRUE(Frame()->SendCommand(32777));
  EXPECT_EQ(view->m_nZoom, -2);
  const BOOL grid = m_app->m_bShowGrid;
  EXPECT_TRUE(Frame()->SendCommand(20020));
  EXPECT_EQ(m_app->m_bShowGrid, !grid);
  CTiledImage* layer = view->GetActiveLayer();
  const BOOL repeat = layer->m_bRepeat;
  EXPECT_TRUE(Frame()->SendCommand(32812));
  EXPECT_EQ(layer->m_bRepeat, !repeat);
  // Rulers, grid and hair cross draw without disturbing the picture.
  m_app->m_bShowRuler = TRUE;
  m_app->m_bShowGrid = TRUE;
  view->SetZoom(4);
  EXPECT_FALSE(Shot(view).isNull());
}

// The windows above the design library install the view's commands whose
// dialogs they own; the program as built has every one, a command without a
// runner is disabled, and one with a runner gets the view it came to.
TEST_F(DesignViewTest, WindowCommandsRunWhatTheWindowsInstalled)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("window.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  for (UINT id : kViewWindowCommands)
  {
    ViewCommandRunner installed = SetViewCommandRunner(id, nullptr);
    EXPECT_TRUE(installed) << id;
    EXPECT_FALSE(Frame()->SendCommand(id)) << id;
    COstrelView* ran = nullptr;
    SetViewCommandRunner(id, [&ran](COstrelView* v) { ran = v; });
    EXPECT_TRUE(Frame()->SendCommand(id)) << id;
    EXPECT_EQ(ran, view) << id;
    SetViewCommandRunner(id, std::move(installed));
  }
}

TEST_F(DesignViewTest, CopyPutsBothTypesOnTheClipboardAndCutClearsAfterIt)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("cut.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  CTiledImage* layer = view->GetActiveLayer();
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(10, 5, 8, 0); // all selected
  doc->SetSelectionMask(mask.release(), 3, 4);
  m_app->m_bRegionValid = TRUE;
  m_app->m_crBackColor = RGB(1, 2, 3);
  const std::vector<BYTE> before = Pixels(layer);
  const int undoBefore = m_app->m_undo.GetUndoCount();
  EXPECT_TRUE(Frame()->SendCommand(57635));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat(CLIP_MIME_PRIVATE));
  ASSERT_TRUE(data->hasFormat(CLIP_MIME_BMP));
  const QByteArray dib = data->data(CLIP_MIME_PRIVATE);
  ASSERT_EQ(dib.size(), 44 + 32 * 5);
  // The clipboard holds the pixels from before the cut: the top row of the
  // selection is the last stored row.
  const BYTE* top = reinterpret_cast<const BYTE*>(dib.constData()) + 40 + 32 * 4;
  const size_t at = (static_cast<size_t>(4) * 40 + 3) * 3;
  EXPECT_EQ(top[0], before[at]);
  EXPECT_EQ(top[2], before[at + 2]);
  ASSERT_NE(m_app->m_pClipImage, nullptr);
  DWORD cleared;
  layer->GetPixelRaw(&cleared, 5, 6);
  EXPECT_EQ(cleared, 0x010203u);
  EXPECT_EQ(m_app->m_undo.GetUndoCount(), undoBefore + 1);
  m_app->m_undo.Undo();
  EXPECT_EQ(Pixels(layer), before);
}

TEST_F(DesignViewTest, PasteToLayerTakesAForeignBitmapAndRefusesWhatItCannotRead)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("paste.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  auto putDib = [](int bits, int pels) {
    const int w = 4, h = 3, stride = ((w * bits + 31) / 32) * 4;
    const int colours = bits <= 8 ? 1 << bits : 0;
    std::vector<BYTE> dib(40 + 4 * colours + static_cast<size_t>(stride) * h, 0x40);
    PutLE32(dib.data(), 40);
    PutLE32(dib.data() + 4, w);
    PutLE32(dib.data() + 8, h);
    PutLE16(dib.data() + 12, 1);
    PutLE16(dib.data() + 14, static_cast<std::uint32_t>(bits));
    PutLE32(dib.data() + 16, 0);
    PutLE32(dib.data() + 24, static_cast<std::uint32_t>(pels));
    PutLE32(dib.data() + 32, 0);
    auto* data = new QMimeData;
    data->setData(CLIP_MIME_BMP, QByteArray(reinterpret_cast<const char*>(DibToBmpFile(dib).data()),
                                            static_cast<int>(dib.size() + 14)));
    QGuiApplication::clipboard()->setMimeData(data);
  };
  putDib(24, 3780);
  EXPECT_TRUE(Frame()->SendCommand(20010));
  ASSERT_EQ(doc->m_nLayerCount, 2);
  EXPECT_EQ(doc->m_aLayers[1]->m_nDpi, 96);
  EXPECT_EQ(doc->GetActiveLayerIndex(), 1);
  // A 32-bit bitmap is refused, and nothing stale is left to paste.
  putDib(32, 3780);
  m_boxes.clear();
  EXPECT_TRUE(Frame()->SendCommand(20010));
  EXPECT_EQ(doc->m_nLayerCount, 2);
  EXPECT_EQ(m_app->m_pClipImage, nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Only support 1, 8 and 24 bits");
}

// A bitmap from another program whose header claims far more than its block
// holds (24 bits, 0x7FFFFFFF x 0x7FFFFFFF in 78 bytes of image/bmp): Paste
// and Paste to layer say it is damaged and read nothing outside the block.
TEST_F(DesignViewTest, ABitmapClaimingMoreThanItHoldsIsRefused)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("huge.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  std::vector<BYTE> file(78, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLE32(file.data() + 2, 78);
  PutLE32(file.data() + 10, 54);
  BYTE* dib = file.data() + 14;
  PutLE32(dib, 40);
  PutLE32(dib + 4, 0x7FFFFFFF);
  PutLE32(dib + 8, 0x7FFFFFFF);
  PutLE16(dib + 12, 1);
  PutLE16(dib + 14, 24);
  PutLE32(dib + 20, 0xFFFFFFFF);
  // Paste is there once a paste tool is.
  SetPasteToolFactory([](COstrelView*, CTiledImage*, CTiledImage*, POINT, POINT) {});
  for (UINT id : {20010u, 57637u})
  {
    SCOPED_TRACE(id);
    auto* data = new QMimeData;
    data->setData(CLIP_MIME_BMP, QByteArray(reinterpret_cast<const char*>(file.data()), 78));
    QGuiApplication::clipboard()->setMimeData(data);
    m_boxes.clear();
    EXPECT_TRUE(Frame()->SendCommand(id));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The image on the clipboard is damaged and cannot be pasted."});
    EXPECT_EQ(doc->m_nLayerCount, 1);
    EXPECT_EQ(m_app->m_pClipImage, nullptr);
  }
  SetPasteToolFactory(nullptr);
}

TEST_F(DesignViewTest, TheGreyTestPatchIsOneUndoStep)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("patch.bmp", 8, 0, 100, 100));
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  // Without the diffusion's parameter file the layer stays as it was.
  EXPECT_TRUE(Frame()->SendCommand(20049));
  EXPECT_EQ(layer->m_nWidth, 100);
  EXPECT_EQ(layer->m_nBits, 8);
  EXPECT_EQ(BoxTexts().size(), 1u);
  std::filesystem::copy_file(m_strSource + "/resources/EDPar.txt", m_strAppDir + "/EDPar.txt");
  layer->m_pPalette[7] = RGBQUAD{1, 2, 3, 0};
  const std::vector<BYTE> original = Pixels(layer);
  auto isOriginal = [&] {
    EXPECT_EQ(layer->m_nWidth, 100);
    EXPECT_EQ(layer->m_nHeight, 100);
    EXPECT_EQ(layer->m_nBits, 8);
    EXPECT_EQ(layer->m_pPalette[7].rgbGreen, 2);
    EXPECT_TRUE(Pixels(layer) == original);
  };
  auto isPatch = [&] {
    ASSERT_EQ(layer->m_nWidth, 5120);
    ASSERT_EQ(layer->m_nHeight, 500);
    ASSERT_EQ(layer->m_nBits, 24);
    // Band k of 20 columns holds the level k: the first band has no dots,
    // the last is all dots.
    DWORD v;
    layer->GetPixelRaw(&v, 10, 250);
    EXPECT_EQ(v, 0u);
    layer->GetPixelRaw(&v, 5115, 250);
    EXPECT_EQ(v, 0xFFFFFFu);
  };
  // A pool that holds two patches, so that both steps below stay in the
  // history (a smaller one drops the oldest step to make room).
  m_app->m_undo.ResizePool(3 * 5120 * 500 * 3);
  const int undoBefore = m_app->m_undo.GetUndoCount();
  EXPECT_TRUE(Frame()->SendCommand(20049));
  isPatch();
  EXPECT_EQ(m_app->m_undo.GetUndoCount(), undoBefore + 1);
  // Undo brings the design back, its size, depth and palette with its
  // pixels; Redo the patch.
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_UNDO));
  isOriginal();
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_REDO));
  isPatch();
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_UNDO));
  isOriginal();
  // On a layer that is the patch's size already the step saves pixels only.
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_REDO));
  layer->SetPixelRaw(0x123456, 10, 250);
  EXPECT_TRUE(Frame()->SendCommand(20049));
  isPatch();
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_UNDO));
  DWORD v;
  layer->GetPixelRaw(&v, 10, 250);
  EXPECT_EQ(v, 0x123456u);
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_UNDO));
  isOriginal();

  // A patch the history cannot keep (the pool may not grow) is not made:
  // the user is told, and the layer stays.
  m_app->m_undo.ResizePool(UNDO_DEFAULT_POOL);
  m_app->m_undo.m_bEnableAdd = FALSE;
  m_boxes.clear();
  EXPECT_TRUE(Frame()->SendCommand(20049));
  isOriginal();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("Memory Out"), std::string::npos) << BoxTexts()[0];
}

TEST_F(DesignViewTest, ClearPrintJobsAsksFirstAndReportsWhatItDid)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("jobs.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  std::vector<std::string> cancelled;
  SetCommandRunner([&](const std::string& program, const std::vector<std::string>& args, std::string* out) {
    if (program == "lpstat")
    {
      *out = "laser-12 ann 1024 Mon\nlaser-13 bob 2048 Mon\n";
      return 0;
    }
    cancelled = args;
    return 0;
  });
  m_nAnswer = IDNO;
  EXPECT_TRUE(Frame()->SendCommand(20044));
  EXPECT_TRUE(cancelled.empty());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("2 print jobs"), std::string::npos);
  m_boxes.clear();
  m_nAnswer = IDYES;
  EXPECT_TRUE(Frame()->SendCommand(20044));
  EXPECT_EQ(cancelled, (std::vector<std::string>{"laser-12", "laser-13"}));
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], "2 print jobs deleted.");
}
