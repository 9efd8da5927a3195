#pragma once
// A windowless design workspace for the tool tests of this folder and of the
// selection tools: the fake paint host with the drag services (capture, XOR
// figures, drag frame, visible-layer list, beeps) recorded, a document
// selection the paint context honours, tile memory and an undo pool.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/imaging/FakePaintHost.h"

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// The active document's selection as the test sets it.
class CTestSelection : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }
  // Sets a mask covering rect: every byte 255 but the listed pixels (layer
  // coordinates), which are 0.
  void Set(RECT rect, const std::vector<POINT>& selected)
  {
    m_mask = std::make_unique<CTiledImage>();
    m_mask->Create(rect.right - rect.left, rect.bottom - rect.top, 8, 0xFF);
    for (POINT p : selected)
      m_mask->SetPixelRaw(0, p.x - rect.left, p.y - rect.top);
    m_state.m_rcSelection = rect;
    m_state.m_pSelectionMask = m_mask.get();
  }
  // The document takes mask (its own may come back) at (x, y).
  void Take(CTiledImage* mask, int x, int y)
  {
    if (mask != m_mask.get())
      m_mask.reset(mask);
    m_state.m_rcSelection = {x, y, x + mask->m_nWidth, y + mask->m_nHeight};
    m_state.m_pSelectionMask = mask;
  }
  void Clear()
  {
    m_state = {};
    m_mask.reset();
  }
  SELECTIONSTATE m_state;
  std::unique_ptr<CTiledImage> m_mask;
};

class CToolTestHost : public CFakePaintHost
{
public:
  void SetViewCapture(COstrelView*) override { m_bCapture = TRUE; }
  void ReleaseViewCapture(COstrelView*) override { m_bCapture = FALSE; }
  BOOL HasViewCapture(COstrelView*) override { return m_bCapture; }
  // XOR lines go through a client DC of the view: a tag the host recognises.
  CDC* GetViewDC(COstrelView*, int rop, COLORREF) override
  {
    ++m_nOpenDCs;
    m_nRop = rop;
    return reinterpret_cast<CDC*>(&m_dcTag);
  }
  void ReleaseViewDC(COstrelView*, CDC*) override { --m_nOpenDCs; }
  void DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2) override
  {
    CFakePaintHost::DrawDCLine(dc, x1, y1, x2, y2);
    Toggle({'L', x1, y1, x2, y2});
  }
  void DrawViewDragRect(COstrelView*, const RECT* rect, const RECT* last) override
  {
    if (last)
      Toggle({'D', last->left, last->top, last->right, last->bottom});
    if (rect)
      Toggle({'D', rect->left, rect->top, rect->right, rect->bottom});
  }
  std::vector<int> GetVisibleLayerList(COstrelView*) override { return m_visibleList; }
  void SetVisibleLayerList(COstrelView*, const std::vector<int>& layers) override
  {
    m_visibleList = layers;
    m_visibleHistory.push_back(layers);
  }
  // A repaint of the whole view composes the layers anew: whatever was drawn
  // in XOR is gone, and drawing it "again" would show it once more.
  void InvalidateView(COstrelView* view, const RECT* rect, BOOL erase) override
  {
    CFakePaintHost::InvalidateView(view, rect, erase);
    if (!rect)
      m_xor.clear();
  }
  void InvalidateMainWindow() override { m_calls.push_back("InvalidateMainWindow"); }
  POINT GetViewCursorPos(COstrelView*) override { return m_ptCursor; }
  void SetResourceCursor(int id) override { m_nCursor = id; }
  void SetStandardCursor(int id) override { m_nCursor = id; }
  void MessageBeep() override { ++m_nMessageBeeps; }
  void Beep(int frequency, int milliseconds) override { m_beeps.emplace_back(frequency, milliseconds); }
  void SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y) override
  {
    ++m_nSelectionSets;
    if (doc != Doc() || !m_pSelection)
      return;
    if (!mask)
      m_pSelection->Clear();
    else
      m_pSelection->Take(mask, x, y);
  }

  // TRUE when every XOR figure drawn has been drawn again (removed) and
  // every client DC given back.
  bool CanvasClean() const { return m_xor.empty() && m_nOpenDCs == 0; }

  using Figure = std::tuple<char, int, int, int, int>;
  BOOL m_bCapture = FALSE;
  std::map<Figure, int> m_xor; // figures now on the canvas
  std::vector<int> m_visibleList;
  std::vector<std::vector<int>> m_visibleHistory;
  POINT m_ptCursor = {0, 0};
  int m_nCursor = 0;
  int m_nMessageBeeps = 0;
  int m_nOpenDCs = 0;
  int m_nRop = 0;
  int m_nSelectionSets = 0;
  CTestSelection* m_pSelection = nullptr; // where SetSelectionMask goes
  std::vector<std::pair<int, int>> m_beeps;

private:
  int m_dcTag = 0;
  void Toggle(const Figure& f)
  {
    if (m_xor.erase(f) == 0)
      m_xor[f] = 1;
  }
};

class ToolTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    SetAppState(&m_app);
    m_app.m_pPaintHost = &m_host;
    m_app.m_pSelectionSource = &m_selection;
    m_host.m_pSelection = &m_selection;
    m_app.m_undo.LoadSettings();
    g_paintContext.Reset();
  }
  void TearDown() override
  {
    g_paintContext.Reset();
    SetAppState(nullptr);
  }

  // A layer of the given depth whose rows are given as text, one character a
  // pixel: the character minus '0' is the index (8-bit) or picks from
  // colours (24-bit, stored 0x00RRGGBB values).
  CTiledImage* AddLayer(WORD bits, const std::vector<const char*>& rows, const std::vector<DWORD>& colours = {})
  {
    auto img = std::make_unique<CTiledImage>();
    const int width = static_cast<int>(std::char_traits<char>::length(rows[0]));
    img->Create(width, static_cast<int>(rows.size()), bits, 0xFFFFFF);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
      for (int x = 0; x < width; ++x)
      {
        const int v = rows[y][x] - '0';
        img->SetPixelRaw(bits == 24 ? colours.at(v) : static_cast<DWORD>(v), x, y);
      }
    img->m_bModified = FALSE;
    m_layers.push_back(std::move(img));
    std::vector<CTiledImage*> pointers;
    for (auto& l : m_layers)
      pointers.push_back(l.get());
    m_host.SetLayers(pointers);
    m_host.m_nActive = static_cast<int>(m_layers.size()) - 1;
    return m_layers.back().get();
  }

  // The layer's pixels as text again (8-bit indices as digits).
  static std::vector<std::string> Rows(CTiledImage& img)
  {
    std::vector<std::string> out;
    for (int y = 0; y < img.m_nHeight; ++y)
    {
      std::string row;
      for (int x = 0; x < img.m_nWidth; ++x)
      {
        DWORD v = 0;
        img.GetPixelRaw(&v, x, y);
        row += static_cast<char>(v == 255 ? '.' : '0' + static_cast<int>(v));
      }
      out.push_back(row);
    }
    return out;
  }

  CAppState m_app;
  CToolTestHost m_host;
  CTestSelection m_selection;
  std::vector<std::unique_ptr<CTiledImage>> m_layers;
};
