// The design document: new designs and their palettes, who owns a new
// design's source image, layer names, the active layer, the selection mask
// and its outline, the repeat-mode command.
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "design/MaskBoundary.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/shell/DesignFixture.h"

namespace {

class DesignDocumentTest : public DesignFixture
{
};

// Records what documents tell their observers.
struct Recorder : CDesignObserver
{
  Recorder() { AddDesignObserver(this); }
  ~Recorder() override { RemoveDesignObserver(this); }
  void OnLayerAdded(COstrelDoc*, CTiledImage* layer, int index) override { added.emplace_back(layer, index); }
  void OnActiveLayerChanged(COstrelDoc*, CTiledImage* layer) override { activated.push_back(layer); }
  void OnLayerListChanged(COstrelDoc*) override { ++listChanges; }
  std::vector<std::pair<CTiledImage*, int>> added;
  std::vector<CTiledImage*> activated;
  int listChanges = 0;
};

// The current tool hears about layers; the log outlives it.
struct ToolLog
{
  std::vector<std::pair<CTiledImage*, int>> added;
  std::vector<CTiledImage*> activated;
  bool deleted = false;
};

struct SpyTool : CPaintTool
{
  explicit SpyTool(ToolLog& log) : m_log(log) {}
  ~SpyTool() override { m_log.deleted = true; }
  void OnLayerAdded(CTiledImage* layer, int index) override { m_log.added.emplace_back(layer, index); }
  void OnActiveLayerChanged(CTiledImage* layer) override { m_log.activated.push_back(layer); }
  ToolLog& m_log;
};

COLORREF Entry(const CTiledImage* img, int i)
{
  const RGBQUAD& q = img->m_pPalette[i];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

TEST_F(DesignDocumentTest, NewDesignsAreWhiteWithTheDefaultPalettes)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8);
  ASSERT_NE(doc, nullptr);
  CTiledImage* layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);
  struct
  {
    int index;
    COLORREF color;
  } entries[] = {
    {0, RGB(255, 0, 0)},       {1, RGB(255, 255, 0)},     {6, RGB(255, 255, 255)}, {7, RGB(234, 234, 234)},
    {16, RGB(206, 0, 54)},     {31, RGB(0, 0, 0)},        {40, RGB(158, 213, 243)}, {75, RGB(42, 19, 109)},
    {119, RGB(153, 117, 71)},  {121, RGB(105, 71, 22)},   {122, RGB(255, 255, 255)},
    // 123 to 127 as the creation left them: greys.
    {123, RGB(123, 123, 123)}, {127, RGB(127, 127, 127)},
    {128, RGB(0, 0, 0)},       {129, RGB(2, 2, 2)},       {254, RGB(252, 252, 252)}, {255, RGB(255, 255, 255)},
  };
  for (const auto& e : entries)
    EXPECT_EQ(Entry(layer, e.index), e.color) << "entry " << e.index;
  EXPECT_EQ(layer->m_crColor, 0xFFFFFFFEu);
  EXPECT_EQ(layer->m_nSepType, 2);
  EXPECT_EQ(layer->m_nSepColors, 1);
  EXPECT_EQ(layer->m_aSepRange[0].first, 0);
  EXPECT_EQ(layer->m_aSepRange[0].count, 255);
  EXPECT_EQ(layer->m_pszTitle, "Orvo1");
  EXPECT_EQ(doc->m_pszTitle, "Orvo1");
  EXPECT_TRUE(doc->m_pszDir.empty());
  EXPECT_EQ(Visible(doc), std::vector<int>{0});
  EXPECT_FALSE(layer->m_bModified);

  // Every new design shows white, whatever its depth.
  for (int bits : {1, 8, 24})
  {
    SCOPED_TRACE(bits);
    COstrelDoc* d = NewDesign(bits);
    ASSERT_NE(d, nullptr);
    CTiledImage* l = d->GetActiveLayer();
    DWORD px = 0;
    l->GetPixelRaw(&px, 5, 5);
    COLORREF shown = bits == 24 ? px : Entry(l, static_cast<int>(px));
    EXPECT_EQ(shown, RGB(255, 255, 255));
    if (bits == 1)
    {
      EXPECT_EQ(Entry(l, 0), RGB(255, 255, 255));
      EXPECT_EQ(Entry(l, 1), RGB(0, 0, 0));
    }
  }
}

TEST_F(DesignDocumentTest, ANewDesignsSourceImageBelongsToThatDesignAlone)
{
  ASSERT_TRUE(Start());
  auto* source = Pattern(20, 10, 24, 7).release();
  m_app->m_pNewImageSource = source;
  COstrelDoc* first = m_app->NewImageDocument();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetActiveLayer(), source);
  EXPECT_TRUE(source->m_bModified);
  EXPECT_EQ(m_app->m_pNewImageSource, nullptr);

  // The next design (a caller that sets no source) gets a layer of its own,
  // so closing both deletes the source image once.
  COstrelDoc* second = m_app->NewImageDocument();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetActiveLayer(), source);
  first->OnCloseDocument();
  EXPECT_EQ(second->GetActiveLayer()->m_nWidth, m_app->m_nNewWidth);
  second->OnCloseDocument();
  EXPECT_TRUE(Designs().empty());
}

TEST_F(DesignDocumentTest, ASourceNoTemplateTakesIsFreed)
{
  // An application not started has no design template: the source handed
  // over for a new design must not be left behind (the leak checker sees it).
  m_app = std::make_unique<COstrelApp>(Options());
  ASSERT_EQ(m_app->GetDocTemplate(0), nullptr);
  // Nothing has started the tile memory the source's tiles live in.
  g_tileMemory.Init(std::int64_t(8) << 30, 25, m_dir.Path());
  m_app->m_pNewImageSource = Pattern(20, 10, 24, 7).release();
  EXPECT_EQ(m_app->NewImageDocument(), nullptr);
  EXPECT_EQ(m_app->m_pNewImageSource, nullptr);
}

TEST_F(DesignDocumentTest, AddedLayersAreNamedAfterTheDesign)
{
  ASSERT_TRUE(Start());
  // Numbers whose .pcx file the design's folder holds are skipped; no other
  // extension is probed.
  for (const char* name : {"designL1.pcx", "designL3.pcx", "designL2.zuf"})
    WriteText(Path(name), "x");
  struct
  {
    bool folder;
    std::vector<std::string> titles;
  } cases[] = {
    {true, {"designL2", "designL4", "designL5"}},
    {false, {"designL1", "designL2", "designL3"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.folder);
    COstrelDoc* doc = NewDesign(8);
    doc->m_pszTitle = "design";
    doc->m_pszDir = c.folder ? m_strFiles : "";
    for (const std::string& title : c.titles)
    {
      auto layer = Pattern(8, 8, 8, 0);
      layer->m_pszDir = c.folder ? "" : "/elsewhere/"; // no title: renamed
      CTiledImage* raw = layer.release();
      doc->AddLayer(raw, FALSE);
      EXPECT_EQ(raw->m_pszTitle, title);
      EXPECT_EQ(raw->m_pszDir, c.folder ? m_strFiles : "/elsewhere/");
    }
  }

  // A layer with a folder and a title keeps them; a new layer is modified,
  // the group changed, the tool and the Layers panel told, and with
  // make-active it is active and shown.
  COstrelDoc* doc = NewDesign(8);
  Recorder rec;
  ToolLog tool;
  g_paintContext.m_pTool = new SpyTool(tool);
  auto named = Pattern(8, 8, 8, 0);
  named->m_pszDir = "/d/";
  named->m_pszTitle = "kept";
  CTiledImage* raw = named.release();
  doc->AddLayer(raw, TRUE);
  EXPECT_EQ(raw->m_pszTitle, "kept");
  EXPECT_TRUE(raw->m_bModified);
  EXPECT_TRUE(doc->m_bLayersChanged);
  EXPECT_EQ(doc->GetActiveLayerIndex(), 1);
  EXPECT_EQ(Visible(doc), (std::vector<int>{0, 1}));
  ASSERT_EQ(rec.added.size(), 1u);
  EXPECT_EQ(rec.added[0], std::make_pair(raw, 1));
  EXPECT_EQ(rec.activated, std::vector<CTiledImage*>{raw});
  EXPECT_EQ(rec.listChanges, 1);
  EXPECT_EQ(tool.added, rec.added);
  EXPECT_EQ(tool.activated, rec.activated);

  // Replacing the active layer deletes it and names the new one afresh.
  auto processed = Pattern(8, 8, 24, 1);
  processed->m_pszTitle = "kept";
  CTiledImage* replacement = processed.release();
  doc->ReplaceActiveLayer(replacement);
  EXPECT_EQ(doc->m_nLayerCount, 2);
  EXPECT_EQ(doc->GetActiveLayer(), replacement);
  EXPECT_EQ(replacement->m_pszTitle, "Orvo" + std::to_string(3) + "L1");
  EXPECT_TRUE(replacement->m_bModified);

  // A design that closes ends the current tool, which may hold its layers.
  doc->OnCloseDocument();
  EXPECT_TRUE(tool.deleted);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
}

TEST_F(DesignDocumentTest, OnlyAnIndexOfALayerBecomesActive)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8);
  doc->AddLayer(Pattern(8, 8, 24, 0).release(), FALSE);
  doc->AddLayer(Pattern(8, 8, 1, 0).release(), FALSE);
  QWidget& protect = Frame()->m_dlgProtectColor;
  Recorder rec;
  struct
  {
    int index;
    BOOL notify;
    int result, active;
    bool protectShown;
  } steps[] = {
    {-1, TRUE, 0, 0, true}, // refused: nothing changes, the bar stays
    {3, TRUE, 0, 0, true},  // one past the last layer
    {1, FALSE, 0, 1, false}, // a 24-bit layer has no protected colours
    {0, TRUE, 1, 0, true},
    {2, TRUE, 0, 2, false},
  };
  for (const auto& s : steps)
  {
    SCOPED_TRACE(s.index);
    protect.show();
    rec.activated.clear();
    EXPECT_EQ(doc->SetActiveLayer(s.index, s.notify), s.result);
    EXPECT_EQ(doc->GetActiveLayerIndex(), s.active);
    EXPECT_EQ(!protect.isHidden(), s.protectShown);
    bool told = s.notify && s.index >= 0 && s.index < doc->m_nLayerCount;
    EXPECT_EQ(rec.activated.size(), told ? 1u : 0u);
  }
}

class MaskBoundaryTest : public TileMemoryTest
{
};

TEST_F(MaskBoundaryTest, BoundaryPixelsOfMasks)
{
  // '#' selected (0), '.' not selected (255), '+' partly selected (128).
  struct
  {
    std::vector<std::string> rows;
    std::vector<POINT> points; // relative to the mask's corner
  } cases[] = {
    {{"#"}, {{0, 0}}},
    {{"###", "###", "###"}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
    {{".....", ".###.", ".###.", ".###.", "....."},
     {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
    {{"+++", "+#+", "+++"}, {{1, 1}}},
    {{"#.#"}, {{0, 0}, {2, 0}}},
    {{"...", "...", "..."}, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.rows[0]);
    CTiledImage mask;
    int w = static_cast<int>(c.rows[0].size()), h = static_cast<int>(c.rows.size());
    mask.Create(w, h, 8, 0xFF);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        char ch = c.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        mask.SetPixelRaw(ch == '#' ? 0 : ch == '+' ? 128 : 255, x, y);
      }
    std::vector<POINT> outline(2);
    int count = -5;
    int r = TraceMaskBoundary(&mask, 100, 50, 100 + w, 50 + h, outline, &count);
    EXPECT_EQ(r, c.points.empty() ? -1 : 0);
    ASSERT_EQ(count, static_cast<int>(c.points.size()));
    for (int i = 0; i < count; ++i)
    {
      EXPECT_EQ(outline[static_cast<std::size_t>(i)].x, 100 + c.points[static_cast<std::size_t>(i)].x) << i;
      EXPECT_EQ(outline[static_cast<std::size_t>(i)].y, 50 + c.points[static_cast<std::size_t>(i)].y) << i;
    }
  }
}

TEST_F(MaskBoundaryTest, EscStopsTheTrace)
{
  struct CancelAtOnce : CProgressBackend
  {
    void Begin(CTimedProgressCtrl*) override {}
    int Step(CTimedProgressCtrl*) override { return VK_ESCAPE; }
    void End(CTimedProgressCtrl*) override {}
  } cancel;
  CProgressBackend* old = SetProgressBackend(&cancel);
  CTiledImage mask;
  mask.Create(4, 4, 8, 0);
  std::vector<POINT> outline;
  int count = 0;
  EXPECT_THROW(
    {
      try
      {
        TraceMaskBoundary(&mask, 0, 0, 4, 4, outline, &count);
      }
      catch (int id)
      {
        EXPECT_EQ(id, IDS_USER_BREAK);
        throw;
      }
    },
    int);
  SetProgressBackend(old);
}

TEST_F(DesignDocumentTest, ASelectionKeepsAtMost501OutlinePoints)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8, 400, 400);
  ASSERT_NE(doc, nullptr);

  // 300 x 300 selected: 1196 boundary pixels, of which the first 501 in scan
  // order are kept (the top row, then both ends of the rows below).
  auto* mask = new CTiledImage;
  mask->Create(300, 300, 8, 0);
  doc->SetSelectionMask(mask, 10, 20);
  EXPECT_EQ(doc->m_pSelectionMask, mask);
  EXPECT_EQ(doc->m_rcSelection.left, 10);
  EXPECT_EQ(doc->m_rcSelection.top, 20);
  EXPECT_EQ(doc->m_rcSelection.right, 310);
  EXPECT_EQ(doc->m_rcSelection.bottom, 320);
  ASSERT_EQ(doc->m_nOutlinePoints, 501);
  EXPECT_EQ(doc->m_aOutline[299].x, 309);
  EXPECT_EQ(doc->m_aOutline[300].x, 10);
  EXPECT_EQ(doc->m_aOutline[300].y, 21);
  EXPECT_EQ(doc->m_aOutline[500].y, 20 + 101);

  // The painting primitives see it through the active view's design.
  const SELECTIONSTATE* seen = AppState().m_pSelectionSource->GetActiveSelection();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->m_pSelectionMask, mask);
  EXPECT_EQ(seen->m_rcSelection.right, 310);

  // The same mask again is kept and traced again from the new corner.
  doc->SetSelectionMask(mask, 0, 0);
  EXPECT_EQ(doc->m_pSelectionMask, mask);
  EXPECT_EQ(doc->m_aOutline[0].x, 0);

  // A mask that selects nothing leaves no selection (and is deleted).
  auto* empty = new CTiledImage;
  empty->Create(5, 5, 8, 0xFF);
  doc->SetSelectionMask(empty, 3, 3);
  EXPECT_EQ(doc->m_pSelectionMask, nullptr);
  EXPECT_EQ(doc->m_nOutlinePoints, 0);
  EXPECT_EQ(doc->m_rcSelection.right, 0);
  // Installing a selection leaves the region flag to the calling tool.
  EXPECT_FALSE(m_app->m_bRegionValid);
}

TEST_F(DesignDocumentTest, ATraceThatFailsOtherThanByEscLeavesNoSelectionAndSays36)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = NewDesign(8, 40, 40);
  ASSERT_NE(doc, nullptr);
  struct FailAtOnce : CProgressBackend
  {
    void Begin(CTimedProgressCtrl*) override {}
    int Step(CTimedProgressCtrl*) override { throw std::bad_alloc(); }
    void End(CTimedProgressCtrl*) override {}
  } fail;
  // A new mask over a selection, and the mask in force traced again.
  for (bool inPlace : {false, true})
  {
    SCOPED_TRACE(inPlace ? "the mask in force" : "a new mask");
    auto* old = new CTiledImage;
    old->Create(10, 10, 8, 0);
    doc->SetSelectionMask(old, 2, 2);
    ASSERT_EQ(doc->m_pSelectionMask, old);
    CTiledImage* mask = old;
    if (!inPlace)
    {
      mask = new CTiledImage;
      mask->Create(6, 6, 8, 0);
    }
    CProgressBackend* before = SetProgressBackend(&fail);
    m_boxes.clear();
    EXPECT_NO_THROW(doc->SetSelectionMask(mask, 1, 1));
    SetProgressBackend(before);
    EXPECT_EQ(doc->m_pSelectionMask, nullptr);
    EXPECT_EQ(doc->m_nOutlinePoints, 0);
    EXPECT_EQ(doc->m_rcSelection.right, 0);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, "OUT OF MEMORY");
    EXPECT_EQ(m_boxes[1].text, "The Region Outline Buffer is out of space.");
  }
}

TEST_F(DesignDocumentTest, SetRepeatModeChangesOnlyLayersThatCanTakeIt)
{
  ASSERT_TRUE(Start());
  REPEATMODECHOICE answer;
  int asked = 0;
  RepeatModeDialog old = SetRepeatModeDialog([&](REPEATMODECHOICE& c) {
    ++asked;
    EXPECT_EQ(c.nResolution, 300);
    c = answer;
    return IDOK;
  });
  struct
  {
    int type;
    BOOL all;
    bool squareChanged, wideChanged, docModified;
  } cases[] = {
    {6, TRUE, true, false, true},   // turned types need a square layer
    {6, FALSE, false, false, false}, // the wide active layer refuses: no change at all
    {3, FALSE, false, true, true},
    {0, TRUE, true, true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.type);
    COstrelDoc* doc = NewDesign(8, 40, 30);
    doc->AddLayer(Pattern(16, 16, 8, 0).release(), FALSE);
    CTiledImage* wide = doc->m_aLayers[0];
    CTiledImage* square = doc->m_aLayers[1];
    wide->m_bModified = square->m_bModified = FALSE;
    answer = {150, c.type, 1, 3, c.all};
    doc->OnSetRepeatMode();
    EXPECT_EQ(square->m_nRepeatType == c.type, c.squareChanged);
    EXPECT_EQ(wide->m_nRepeatType == c.type, c.wideChanged);
    EXPECT_EQ(wide->m_nDpi == 150, c.wideChanged);
    EXPECT_EQ(wide->m_bModified != FALSE, c.wideChanged);
    EXPECT_EQ(doc->IsModified() != FALSE, c.docModified);
    // Type 0 keeps the drop as it was.
    if (c.wideChanged)
    {
      EXPECT_EQ(wide->m_nDropDen, c.type == 0 ? 1 : 3);
    }
  }
  EXPECT_EQ(asked, 4);
  SetRepeatModeDialog(old);
}

} // namespace
