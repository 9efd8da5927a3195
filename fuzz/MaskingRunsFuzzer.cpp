// Fuzz target: masking run lists as a damaged image file hands them to the
// layer (any count, any x, y and length), through everything that reads them:
// the masking-line tool's construction (its boundary from the lists), the
// tool's display of the lists at a zoom the input chooses, and Create New
// Image (MaskingCut.h) over a window around the layer.
//
// Input: byte 0 chooses the layer's depth (bit 0) and the zoom (bits 1..3),
// byte 1 how many records go to the horizontal list (the rest go to the
// vertical one), bytes 2 and 3 the pen indices; then records of three
// little-endian 32-bit integers x, y, length.
//
// Whatever the lists, nothing crashes, the display draws one line per shown
// record at most, and a cut has the window's size, 8 bits, and only pixels
// that are the layer's or a pen index.
#include "fuzz/FuzzSupport.h"

#include "adjust/MaskingCut.h"
#include "adjust/MaskingLineTool.h"
#include "adjust/MaskingRuns.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <set>

using namespace fuzzsupport;

namespace
{
constexpr int kZooms[8] = {1, 2, 8, 64, -1, -4, -16, -64};

// One view of one document holding the layer; lines drawn are counted.
class CFuzzHost : public CPaintHost
{
public:
  CTiledImage* m_pLayer = nullptr;
  int m_nZoom = 1;
  long long m_nLines = 0;
  int m_nOpen = 0;
  COstrelView* GetActiveView() override { return View(); }
  BOOL IsViewWindow(COstrelView*) override { return TRUE; }
  COstrelDoc* GetViewDocument(COstrelView*) override { return reinterpret_cast<COstrelDoc*>(&m_tag); }
  int GetLayerCount(COstrelDoc*) override { return m_pLayer ? 1 : 0; }
  CTiledImage* GetLayer(COstrelDoc*, int index) override { return index == 0 ? m_pLayer : nullptr; }
  int GetActiveLayerIndex(COstrelDoc*) override { return m_pLayer ? 0 : -1; }
  int GetViewZoom(COstrelView*) override { return m_nZoom; }
  int ViewImageToClient(COstrelView*, CTiledImage*, const POINT* in, POINT* client) override
  {
    const long long x = m_nZoom > 0 ? static_cast<long long>(in->x) * m_nZoom : in->x / -m_nZoom;
    const long long y = m_nZoom > 0 ? static_cast<long long>(in->y) * m_nZoom : in->y / -m_nZoom;
    client->x = static_cast<LONG>(std::clamp<long long>(x, -0x3FFFFFFF, 0x3FFFFFFF));
    client->y = static_cast<LONG>(std::clamp<long long>(y, -0x3FFFFFFF, 0x3FFFFFFF));
    return 1;
  }
  CDC* GetViewDC(COstrelView*, int, COLORREF) override
  {
    ++m_nOpen;
    return reinterpret_cast<CDC*>(&m_tag);
  }
  void ReleaseViewDC(COstrelView*, CDC*) override { --m_nOpen; }
  void DrawDCLine(CDC*, int, int, int, int) override { ++m_nLines; }
  COstrelView* View() { return reinterpret_cast<COstrelView*>(&m_tag); }

private:
  int m_tag = 0;
};

std::vector<SCANRUN> Records(const std::uint8_t* data, std::size_t size)
{
  std::vector<SCANRUN> runs;
  for (std::size_t at = 0; at + 12 <= size; at += 12)
    runs.push_back(MakeMaskRun(static_cast<int>(GetLE32(data + at)), static_cast<int>(GetLE32(data + at + 4)),
                               static_cast<int>(GetLE32(data + at + 8))));
  return runs;
}
} // namespace

ORVO_FUZZ_TARGET(masking_runs)
{
  if (size < 4 || size > kMaxTextInput)
    return 0;
  StartTileMemory();
  static const bool once = [] {
    SetProfilePath(PrivatePath("orvo.ini"));
    return true;
  }();
  (void)once;
  static CAppState app;
  SetAppState(&app);
  CFuzzHost host;
  app.m_pPaintHost = &host;

  const bool oneBit = data[0] & 1;
  host.m_nZoom = kZooms[(data[0] >> 1) & 7];
  std::vector<SCANRUN> runs = Records(data + 4, size - 4);
  const std::size_t nh = std::min<std::size_t>(data[1], runs.size());

  CTiledImage layer;
  layer.Create(24, 16, oneBit ? 1 : 8, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      layer.SetPixelRaw(oneBit ? (x ^ y) & 1 : (x * 7 + y * 3) % 50, x, y);
  layer.m_nRepeatType = 1 + (data[0] >> 4 & 1);
  layer.m_nDropNum = 1;
  layer.m_nDropDen = 1 + (data[0] >> 5 & 3);
  // As a file reader leaves them: the count beside the array it allocated.
  for (int list = 0; list < 2; ++list)
  {
    const std::size_t from = list == 0 ? 0 : nh, to = list == 0 ? nh : runs.size();
    if (to > from)
    {
      layer.m_pMaskRuns[list] = std::make_unique<SCANRUN[]>(to - from);
      std::copy(runs.begin() + static_cast<std::ptrdiff_t>(from), runs.begin() + static_cast<std::ptrdiff_t>(to),
                layer.m_pMaskRuns[list].get());
      layer.m_nMaskRuns[list] = static_cast<int>(to - from);
    }
  }
  host.m_pLayer = &layer;

  {
    CMaskingLineTool tool;
    tool.m_bShowBoundary = FALSE;
    tool.OnViewDraw(1, host.View(), reinterpret_cast<CDC*>(&host));
    Check(host.m_nOpen == 0, "the display kept a DC");
    Check(host.m_nLines <= static_cast<long long>(runs.size()), "the display drew more lines than records");
  }

  // The cut over a window around the layer, the pen indices from the input.
  const RECT window{-20 + data[2] % 8, -9, 40, 30};
  try
  {
    const std::unique_ptr<CTiledImage> cut = CreateMaskingCutImage(&layer, window, data[2], data[3]);
    Check(cut != nullptr, "no cut of a 1- or 8-bit layer");
    Check(cut->m_nWidth == window.right + 1 - window.left && cut->m_nHeight == window.bottom + 1 - window.top,
          "a cut of another size than its window");
    const bool lists = layer.m_nMaskRuns[0] > 0 || layer.m_nMaskRuns[1] > 0;
    Check(cut->m_nBits == (lists ? 8 : layer.m_nBits), "a cut of the wrong depth");
    if (lists)
    {
      std::set<DWORD> allowed{data[2], data[3]};
      for (int v = 0; v < (oneBit ? 2 : 50); ++v)
        allowed.insert(static_cast<DWORD>(v));
      for (BYTE v : PixelsOf(*cut))
        Check(allowed.count(v) == 1, "a cut pixel that is neither the layer's nor a pen's");
    }
  }
  catch (const CMemoryException&)
  {
  }
  Check(layer.m_bRepeat == FALSE, "the cut left the layer's repeat on");
  app.m_pPaintHost = nullptr;
  return 0;
}
