// Select similar: the mask of every pixel whose colour the selection holds.
#include "tools/selection/SelectSimilar.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"
#include "tools/selection/RegionTool.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// One space: the progress window shows no words, only the bar.
const char kProgressCaption[] = " ";

// The scanned area: the selection rectangle, kept on the layer unless the
// layer repeats (then the selection may reach into the neighbouring copies).
RECT ScannedArea(const CTiledImage& layer, const SELECTIONSTATE& sel)
{
  RECT w = sel.m_rcSelection;
  if (!layer.m_bRepeat)
  {
    w.left = std::max<LONG>(w.left, 0);
    w.top = std::max<LONG>(w.top, 0);
    w.right = std::min<LONG>(w.right, layer.m_nWidth);
    w.bottom = std::min<LONG>(w.bottom, layer.m_nHeight);
  }
  return w;
}

// The mask bytes over row y, columns x .. x + count - 1 of the layer; bytes
// outside the mask count as not selected.
void ReadMaskRow(const SELECTIONSTATE& sel, int x, int y, int count, BYTE* dst)
{
  sel.m_pSelectionMask->GetRow(x - sel.m_rcSelection.left, y - sel.m_rcSelection.top, count, dst, 0xFF);
}

std::unique_ptr<CTiledImage> SimilarIndexed(CTiledImage* layer, const SELECTIONSTATE& sel, POINT* origin)
{
  const RECT w = ScannedArea(*layer, sel);
  const int scanWidth = w.right - w.left, scanHeight = w.bottom - w.top;
  if (scanWidth <= 0 || scanHeight <= 0)
    return nullptr;
  CTimedProgressCtrl progress(100, kProgressCaption);

  // Phase one: the indices under selected mask bytes.
  std::array<bool, 256> marked{};
  std::vector<BYTE> row(static_cast<std::size_t>(std::max(scanWidth, layer->m_nWidth)) + 4);
  std::vector<BYTE> maskRow(static_cast<std::size_t>(scanWidth) + 4);
  for (int y = w.top; y < w.bottom; ++y)
  {
    StepOrBreak(progress, static_cast<int>((y - w.top) * 100LL / scanHeight / 3));
    layer->GetRow(w.left, y, scanWidth, row.data(), 0);
    ReadMaskRow(sel, w.left, y, scanWidth, maskRow.data());
    for (int i = 0; i < scanWidth; ++i)
      if (maskRow[i] != 255)
        marked[row[i]] = true;
  }

  // Phase two: the box of the marked pixels anywhere on the layer.
  const int width = layer->m_nWidth, height = layer->m_nHeight;
  int left = width, right = 0, top = height, bottom = 0;
  bool any = false;
  for (int y = 0; y < height; ++y)
  {
    StepOrBreak(progress, static_cast<int>(y * 100LL / height / 3 + 33));
    layer->GetRow(0, y, width, row.data(), 0);
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
      if (marked[row[x]])
      {
        if (first < 0)
          first = x;
        last = x;
      }
    if (first < 0)
      continue;
    any = true;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  if (!any)
    return nullptr;

  // Phase three: the mask of the box, its last column and row included.
  const int boxWidth = right - left + 1, boxHeight = bottom - top + 1;
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(boxWidth, boxHeight, 8, 0xFF);
  std::vector<BYTE> out(static_cast<std::size_t>(boxWidth) + 4);
  for (int y = top; y <= bottom; ++y)
  {
    StepOrBreak(progress, static_cast<int>((y - top) * 100LL / boxHeight / 3 + 66));
    layer->GetRow(left, y, boxWidth, row.data(), 0);
    for (int i = 0; i < boxWidth; ++i)
      out[i] = marked[row[i]] ? 0 : 255;
    mask->WriteRowSpan(out.data(), y - top, 0, boxWidth);
  }
  *origin = {left, top};
  return mask;
}

std::unique_ptr<CTiledImage> SimilarTrueColor(CTiledImage* layer, const SELECTIONSTATE& sel, POINT* origin)
{
  const RECT w = ScannedArea(*layer, sel);
  const int scanWidth = w.right - w.left;
  if (scanWidth <= 0 || w.bottom <= w.top)
    return nullptr;

  // The smallest and largest blue, green and red under selected mask bytes.
  BYTE low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  bool any = false;
  std::vector<BYTE> row(static_cast<std::size_t>(std::max(scanWidth, layer->m_nWidth)) * 3 + 4);
  std::vector<BYTE> maskRow(static_cast<std::size_t>(std::max(scanWidth, layer->m_nWidth)) + 4);
  for (int y = w.top; y < w.bottom; ++y)
  {
    int x = w.left, count = scanWidth;
    layer->GetRowClipped(&x, y, &count, row.data());
    if (count <= 0)
      continue;
    ReadMaskRow(sel, x, y, count, maskRow.data());
    for (int i = 0; i < count; ++i)
    {
      if (maskRow[i] == 255)
        continue;
      any = true;
      for (int c = 0; c < 3; ++c)
      {
        const BYTE v = row[static_cast<std::size_t>(i) * 3 + c];
        low[c] = std::min(low[c], v);
        high[c] = std::max(high[c], v);
      }
    }
  }
  if (!any)
    return nullptr;

  // A channel value lies in its range when its table entry is set; a pixel
  // is selected when all three are.
  std::array<std::array<BYTE, 256>, 3> inRange{};
  for (int c = 0; c < 3; ++c)
    for (int v = low[c]; v <= high[c]; ++v)
      inRange[c][v] = 1;

  const int width = layer->m_nWidth, height = layer->m_nHeight;
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(width, height, 8, 0xFF);
  CTimedProgressCtrl progress(height, kProgressCaption);
  for (int y = 0; y < height; ++y)
  {
    StepOrBreak(progress, y);
    layer->ReadRowSpan(row.data(), y, 0, width);
    const BYTE* p = row.data();
    for (int x = 0; x < width; ++x, p += 3)
      maskRow[x] = (inRange[0][p[0]] & inRange[1][p[1]] & inRange[2][p[2]]) ? 0 : 255;
    mask->WriteRowSpan(maskRow.data(), y, 0, width);
  }
  *origin = {0, 0};
  return mask;
}
} // namespace

std::unique_ptr<CTiledImage> BuildSimilarSelection(CTiledImage* layer, const SELECTIONSTATE& sel, POINT* origin)
{
  if (!layer || !sel.m_pSelectionMask || !origin)
    return nullptr;
  if (layer->m_nBits == 8)
    return SimilarIndexed(layer, sel, origin);
  if (layer->m_nBits == 24)
    return SimilarTrueColor(layer, sel, origin);
  return nullptr;
}

void SelectSimilar()
{
  CAppState& app = AppState();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  const SELECTIONSTATE* sel = app.m_pSelectionSource ? app.m_pSelectionSource->GetActiveSelection() : nullptr;
  if (!layer || !doc || !app.m_bRegionValid || !sel || !sel->m_pSelectionMask)
    return;
  POINT origin = {0, 0};
  std::unique_ptr<CTiledImage> mask = BuildSimilarSelection(layer, *sel, &origin);
  if (!mask)
    return;
  CPaintHost& host = PaintHost();
  host.SetSelectionMask(doc, mask.release(), origin.x, origin.y);
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, TRUE);
}

void CancelSelection()
{
  CAppState& app = AppState();
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  const SELECTIONSTATE* sel = app.m_pSelectionSource ? app.m_pSelectionSource->GetActiveSelection() : nullptr;
  if (!doc || !sel || !sel->m_pSelectionMask)
    return;
  CPaintHost& host = PaintHost();
  host.SetSelectionMask(doc, nullptr, 0, 0);
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, TRUE);
}

void CSelectSimilarDlg::OnCommand(UINT id)
{
  if (id == kSelectSimilar)
    OnSelectSimilar();
  else if (id == kCancelSelection)
    OnCancelSelection();
}

void CSelectSimilarDlg::OnSelectSimilar()
{
  try
  {
    SelectSimilar();
  }
  catch (int id)
  {
    PaintHost().ShowMessage(id);
  }
  catch (const CFileException& e)
  {
    // A layer tile that could not be read back: the half-built mask goes,
    // the old selection stays, and the user learns why.
    PaintHost().ShowFileError(e);
  }
  catch (const CException&)
  {
    // Any other failure part-way (memory) drops the half-built mask; the old
    // selection stays and the command ends without a box.
  }
}

void InstallSelectSimilarPopup()
{
  SetSelectionPopupHandler([](CPaintTool&, UINT command) { CSelectSimilarDlg().OnCommand(command); });
}
