// Fuzz target: the check design file as the cell-painting page takes it
// (CCheckGrid::Load), then everything the page does with what it took: the
// whole rendering, the hit test and the painting clicks with their cell
// repaints.
//
// A refused file leaves the grid as it was. A taken one is consistent (rows
// and columns adding up to the record's size, a grid of their size); its
// rendering into a layer of that size completes, every sampled pixel shows
// the cell and band the hit test names there, a painting click followed by
// its cell repaint (or a whole rendering) leaves the layer as a fresh
// rendering of the changed grid, and a saved grid loads back the same. The
// first input byte chooses the click; the rest is the file.
#include "fuzz/FuzzSupport.h"

#include "imaging/AppState.h"
#include "patterns/CheckGrid.h"

#include <cmath>

using namespace fuzzsupport;

namespace {

// Renderings beyond this many pixels are skipped: the walk is the same on
// any size, and the runs stay fast.
constexpr long long kMaxPixels = 1 << 16;

// The open document the span writer paints in, with no selection.
class CFuzzDocument : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }

private:
  SELECTIONSTATE m_state;
};

CheckDesign StartDesign()
{
  CheckDesign d;
  d.record.nWidth = 4;
  d.record.nHeight = 4;
  d.rows = {{4, 1}};
  d.columns = {{4, 2}};
  d.cells = {{1, 2}};
  return d;
}

bool SameDesign(const CheckDesign& a, const CheckDesign& b)
{
  return a.rows == b.rows && a.columns == b.columns && a.cells == b.cells &&
         a.record.nWidth == b.record.nWidth && a.record.nHeight == b.record.nHeight &&
         a.record.dAngle == b.record.dAngle && a.record.dObliqueWidth == b.record.dObliqueWidth &&
         a.record.nConstant == b.record.nConstant && a.dOffset == b.dOffset &&
         a.dObliqueWidth1 == b.dObliqueWidth1 && a.dObliqueWidth2 == b.dObliqueWidth2;
}

} // namespace

ORVO_FUZZ_TARGET(check_grid)
{
  if (size < 1 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static CAppState app;
  static CFuzzDocument document;
  SetAppState(&app);
  app.m_pSelectionSource = &document;
  app.m_bRegionValid = FALSE;
  static const std::string path = PrivatePath("design.stp");
  static const std::string copy = PrivatePath("again.stp");
  const BYTE click = data[0];
  WriteFile(path, data + 1, size - 1);

  CCheckGrid grid(StartDesign());
  if (!grid.Load(path))
  {
    Check(SameDesign(grid.m_design, StartDesign()), "a refused file changed the grid");
    return 0;
  }
  Check(IsCheckDesignConsistent(grid.m_design), "a taken file the renderers cannot use");
  Check(grid.Save(copy), "a taken grid does not save");
  CCheckGrid again;
  Check(again.Load(copy) && SameDesign(again.m_design, grid.m_design), "a saved grid does not load back");

  const int W = grid.m_design.record.nWidth, H = grid.m_design.record.nHeight;
  if (static_cast<long long>(W) * H > kMaxPixels)
    return 0;
  CTiledImage layer;
  layer.Create(W, H, 8, 0xFF);
  Check(grid.CheckTargetImage(&layer) == 0, "the grid refuses a layer of its own size");
  Check(grid.Render(&layer), "a rendering without Esc stopped");

  // Sampled pixels against the hit test: the cell's first colour where the
  // band is the second-width one (or the design plain), else its second.
  const bool oblique = grid.IsOblique();
  for (int k = 0; k < 16; ++k)
  {
    const int x = static_cast<int>((static_cast<long long>(k) * 7919 + click) % W);
    const int y = static_cast<int>((static_cast<long long>(k) * 104729 + click) % H);
    CHECKHIT hit;
    Check(grid.HitTest(W, H, x, y, &hit), "a point inside the layer missed");
    Check(hit.row >= 0 && hit.row < grid.Rows() && hit.column >= 0 && hit.column < grid.Columns(),
          "a hit outside the grid");
    Check(oblique ? hit.band == 0 || hit.band == 1 : hit.band == -1, "a band the design does not have");
    DWORD shown = 0;
    layer.GetPixelRaw(&shown, x, y);
    const CheckCell cell = grid.GetCell(hit.row, hit.column);
    Check(shown == (hit.band == 0 ? cell.nSecond : cell.nFirst), "a pixel shows another cell or band");
  }

  // One painting click, as the page repaints after it.
  CHECKHIT hit;
  Check(grid.HitTest(W, H, click % W, (click / 16) % H, &hit), "the clicked point missed");
  const auto range = static_cast<CheckRange>(click & 3);
  if (grid.Paint(range, (click & 4) != 0, hit, static_cast<BYTE>(click ^ 0x5A), static_cast<BYTE>(click + 1)))
    grid.RenderCell(&layer, hit.row, hit.column);
  else
    Check(grid.Render(&layer), "a rendering without Esc stopped");
  CTiledImage fresh;
  fresh.Create(W, H, 8, 0xFF);
  Check(grid.Render(&fresh), "a rendering without Esc stopped");
  Check(PixelsOf(layer) == PixelsOf(fresh), "a cell repaint differs from the whole rendering");
  return 0;
}
