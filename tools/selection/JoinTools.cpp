// The join tools' first phase (file, depth check, common palette, stacking)
// and the marking of point pairs.
#include "tools/selection/JoinTools.h"

#include "fileio/PaletteMerger.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kXorPen = 7; // R2_XORPEN
constexpr int kHandCursor = 134;
constexpr int kJoinCursor = 205;
constexpr int kMergedColours = 230;

JoinFileChooser& Chooser()
{
  static JoinFileChooser chooser;
  return chooser;
}

JoinLayerSink& LayerSink()
{
  static JoinLayerSink sink;
  return sink;
}

// Both palettes agree on red, green and blue of all 256 entries.
BOOL SamePalettes(const RGBQUAD* a, const RGBQUAD* b)
{
  // rgbReserved is left out of the comparison because stacking uses it as scratch space for the
  // index map.
  for (int i = 0; i < 256; ++i)
    if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue)
      return FALSE;
  return TRUE;
}
} // namespace

JoinFileChooser SetJoinFileChooser(JoinFileChooser chooser)
{
  JoinFileChooser old = std::move(Chooser());
  Chooser() = std::move(chooser);
  return old;
}

JoinLayerSink SetJoinLayerSink(JoinLayerSink sink)
{
  JoinLayerSink old = std::move(LayerSink());
  LayerSink() = std::move(sink);
  return old;
}

// The reach of an end in layer pixels, chosen to stay near 8 pixels on the screen: zoom 4 gives 2,
// zoom -4 gives 32. From 8 upwards it stays at 1, since 0 would make an end impossible to hit.
int JoinHitTolerance(int zoom)
{
  switch (zoom)
  {
  case -64: case -32: case -16: case -8: case -4: case -2: case -1: return 8 * -zoom;
  case 2: return 4;
  case 4: return 2;
  case 8: case 16: case 32: case 64: return 1;
  default: return 8;
  }
}

// Puts the second picture to the right of the first or below it in a new image of the first one's
// depth. Rows are copied without changing depth, so both must have the same. With 8 bits the
// rgbReserved bytes of both source palettes are overwritten.
std::unique_ptr<CTiledImage> StackJoinImages(CTiledImage* first, CTiledImage* second, BOOL horizontal)
{
  const int W1 = first->m_nWidth, H1 = first->m_nHeight;
  const int W2 = second->m_nWidth, H2 = second->m_nHeight;
  const BOOL indexed = first->m_nBits == 8 && second->m_nBits == 8;
  RGBQUAD common[256];
  if (indexed)
  {
    if (SamePalettes(first->m_pPalette, second->m_pPalette))
    {
      std::memcpy(common, first->m_pPalette, sizeof(common));
      // With equal palettes each index maps to itself, so the copy below can translate every 8-bit
      // row in the same way.
      for (int i = 0; i < 256; ++i)
        first->m_pPalette[i].rgbReserved = second->m_pPalette[i].rgbReserved = static_cast<BYTE>(i);
    }
    else
    {
      CPaletteMerger merger;
      // The copy below reads each source entry's rgbReserved as its index in common, so the merge
      // has to leave that map in both palettes.
      merger.Merge(first, second, kMergedColours, common);
    }
  }
  // Pictures of 300 x 200 and 100 x 250 give 400 x 250 side by side and 300 x 450 one above the
  // other. The area that neither covers keeps the white fill.
  const int W = horizontal ? W1 + W2 : std::max(W1, W2);
  const int H = horizontal ? std::max(H1, H2) : H1 + H2;
  auto stacked = std::make_unique<CTiledImage>();
  stacked->Create(W, H, static_cast<WORD>(first->m_nBits), 0xFFFFFF);
  CPaintContext::CopyImageSettings(stacked.get(), first);
  if (indexed)
    for (int i = 0; i < 256; ++i)
    {
      stacked->m_pPalette[i] = common[i];
      // The byte served only as an index map, so it is cleared in the result's palette.
      stacked->m_pPalette[i].rgbReserved = 0;
    }

  // Three bytes a pixel over the full result width hold a row of either picture at 24 bits, and
  // more than enough at 8.
  std::vector<BYTE> row(static_cast<std::size_t>(W) * 3 + 4);
  CTimedProgressCtrl progress(H1 + H2, nullptr);
  // One image's rows over its own width only: what lies beyond keeps the
  // blank fill, whatever repeat the image carries.
  const auto copy = [&](CTiledImage* image, int height, int x0, int y0, int done) {
    const int width = image->m_nWidth;
    for (int y = 0; y < height; ++y)
    {
      // The second picture starts its count at H1, so one progress run covers the rows of both.
      StepOrBreak(progress, done + y);
      image->GetRow(0, y, width, row.data(), static_cast<DWORD>(-1));
      if (indexed)
        for (int x = 0; x < width; ++x)
          row[x] = image->m_pPalette[row[x]].rgbReserved;
      stacked->PutRow(x0, y0 + y, width, row.data());
    }
  };
  copy(first, H1, 0, 0, 0);
  if (horizontal)
    copy(second, H2, W1, 0, H1);
  else
    copy(second, H2, 0, H1, H1);
  return stacked;
}

// Does the whole first phase at once: asks for the file, compares depths, stacks and hands the
// result over as a layer. Each way out that gives up leaves m_pJoinView null, and the next event
// that reaches Accepts then removes the tool, which cannot be deleted while it is still being
// built.
CJoinStackTool::CJoinStackTool(BOOL horizontal) : m_bHorizontal(horizontal)
{
  CPaintHost& host = PaintHost();
  m_pJoinView = host.GetActiveView();
  m_pFirstImage = g_paintContext.GetActiveImage(nullptr);
  m_nPairs = 0;
  m_nHit = -1;
  if (!m_pJoinView || !m_pFirstImage)
  {
    m_pJoinView = nullptr;
    return;
  }
  m_nFirstWidth = m_pFirstImage->m_nWidth;
  m_nFirstHeight = m_pFirstImage->m_nHeight;
  m_rcFirst = {0, 0, m_nFirstWidth, m_nFirstHeight};
  // An empty path means that no chooser is set or that it returned no file.
  const std::string path = Chooser() ? Chooser()() : std::string();
  if (path.empty())
  {
    m_pJoinView = nullptr;
    return;
  }
  m_pSecondImage = std::make_unique<CTiledImage>();
  m_pSecondImage->LoadFile(path.c_str());
  // This test protects StackJoinImages, which takes the first picture's depth for both.
  if (m_pSecondImage->m_nBits != m_pFirstImage->m_nBits)
  {
    m_pSecondImage.reset();
    host.ShowMessage(IDS_JOIN_BITCOUNT);
    m_pJoinView = nullptr;
    return;
  }
  m_nSecondWidth = m_pSecondImage->m_nWidth;
  m_nSecondHeight = m_pSecondImage->m_nHeight;
  // A first picture 300 wide puts the second one's corner at (300, 0) when horizontal.
  // WarpJoinSeam later gets this corner to tell the two parts of the stacked image apart.
  m_ptSecondOrigin = horizontal ? POINT{m_nFirstWidth, 0} : POINT{0, m_nFirstHeight};
  m_rcSecond = {m_ptSecondOrigin.x, m_ptSecondOrigin.y, m_ptSecondOrigin.x + m_nSecondWidth,
                m_ptSecondOrigin.y + m_nSecondHeight};
  m_rcStacked = {0, 0, std::max(m_rcFirst.right, m_rcSecond.right), std::max(m_rcFirst.bottom, m_rcSecond.bottom)};
  std::unique_ptr<CTiledImage> stacked = StackJoinImages(m_pFirstImage, m_pSecondImage.get(), horizontal);
  m_nResultWidth = stacked->m_nWidth;
  m_nResultHeight = stacked->m_nHeight;
  // The pixels are now in the stacked image; only the sizes kept above are needed later.
  m_pSecondImage.reset();
  // The address is taken before the move, which leaves stacked empty.
  CTiledImage* raw = stacked.get();
  if (LayerSink())
    LayerSink()(m_pJoinView, std::move(stacked));
  g_paintContext.SelectSingleLayerImage(raw);
}

CJoinStackTool::~CJoinStackTool() = default;

// TRUE when the event belongs to the joined view. After FALSE the tool may already be deleted, so
// a caller has to return at once without touching a member.
BOOL CJoinStackTool::Accepts()
{
  if (!m_pJoinView)
  {
    g_paintContext.DeleteCurrentTool(); // deletes this tool
    return FALSE;
  }
  return m_pView == m_pJoinView;
}

BOOL CJoinStackTool::OnLayerDeleting(CTiledImage* layer)
{
  // Only the pointer is dropped. The first picture's size was copied in the constructor, so
  // marking and joining go on without it.
  if (layer == m_pFirstImage)
    m_pFirstImage = nullptr;
  return TRUE;
}

// The active layer is asked for anew each time instead of being kept, so a deleted layer leaves no
// stale pointer here; callers test for null.
CTiledImage* CJoinStackTool::Layer() { return g_paintContext.GetActiveImage(m_pJoinView); }

POINT CJoinStackTool::ToLayer(int x, int y)
{
  const POINT client = {x, y};
  POINT layer = client;
  PaintHost().ViewClientToImage(m_pJoinView, Layer(), &client, &layer);
  return layer;
}

POINT CJoinStackTool::ToClient(POINT layer)
{
  POINT client = layer;
  PaintHost().ViewImageToClient(m_pJoinView, Layer(), &layer, &client);
  return client;
}

// Drawing the same line a second time removes it, so each stroke of a drag has to be repeated with
// the same ends before the ends change.
void CJoinStackTool::XorLine(POINT from, POINT to)
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pJoinView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  host.DrawDCLine(dc, from.x, from.y, to.x, to.y);
  host.ReleaseViewDC(m_pJoinView, dc);
}

// m_nHit holds the pair's index for a first end and the index plus JOIN_SECOND_END for a second
// end. It must not be -1 here or in FixedEnd, which returns the other end of the same pair.
POINT* CJoinStackTool::MovingEnd()
{
  return m_nHit >= JOIN_SECOND_END ? &m_ptSecondEnd[m_nHit - JOIN_SECOND_END] : &m_ptFirstEnd[m_nHit];
}

POINT* CJoinStackTool::FixedEnd()
{
  return m_nHit >= JOIN_SECOND_END ? &m_ptFirstEnd[m_nHit - JOIN_SECOND_END] : &m_ptSecondEnd[m_nHit];
}

void CJoinStackTool::GrabEnd(int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pJoinView, FALSE);
  // The capture is taken only after a successful grab, so a stale hit starts no drag.
  if (!MoveGrabbedEnd(x, y))
    return;
  m_bGrabbing = TRUE;
  host.SetViewCapture(m_pJoinView);
}

BOOL CJoinStackTool::MoveGrabbedEnd(int x, int y)
{
  const int index = m_nHit >= JOIN_SECOND_END ? m_nHit - JOIN_SECOND_END : m_nHit;
  // The hit dates from the last cursor query, and its pair may have been removed since by a key or
  // a double click.
  if (index >= m_nPairs)
    return FALSE;
  const POINT fixed = ToClient(*FixedEnd());
  // The old line is XORed before the end is overwritten, since the end is what tells where that
  // line was.
  XorLine(fixed, ToClient(*MovingEnd()));
  *MovingEnd() = ToLayer(x, y);
  XorLine(fixed, {x, y});
  m_ptRubberTo = {x, y};
  return TRUE;
}

void CJoinStackTool::OnLButtonDown(UINT, int x, int y)
{
  if (!Accepts() || !Layer())
    return;
  // The last cursor query decides: over an end the press grabs it, elsewhere it starts a new pair.
  if (m_nHit != -1)
  {
    GrabEnd(x, y);
    return;
  }
  CPaintHost& host = PaintHost();
  m_bGrabbing = FALSE;
  host.SetViewWaitCursorFlag(m_pJoinView, TRUE);
  m_ptRubberFrom = m_ptRubberTo = {x, y};
  m_ptPress = ToLayer(x, y);
  // The line of no length is drawn too, so that the first move can begin by removing it like any
  // other.
  XorLine(m_ptRubberFrom, m_ptRubberTo);
  host.SetViewCapture(m_pJoinView);
}

void CJoinStackTool::OnRButtonDown(UINT, int x, int y)
{
  if (!Accepts() || !Layer())
    return;
  // The right button only moves an existing end; it does not start a pair.
  if (m_nHit != -1)
    GrabEnd(x, y);
}

void CJoinStackTool::OnMouseMove(UINT, int x, int y)
{
  // Without the capture no drag is running, and the move is ignored.
  if (!Accepts() || !PaintHost().HasViewCapture(m_pJoinView))
    return;
  if (m_nHit == -1)
  {
    m_ptCurrent = ToLayer(x, y);
    XorLine(m_ptRubberFrom, m_ptRubberTo);
    m_ptRubberTo = {x, y};
    XorLine(m_ptRubberFrom, m_ptRubberTo);
    return;
  }
  MoveGrabbedEnd(x, y);
}

void CJoinStackTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!Accepts() || !host.HasViewCapture(m_pJoinView))
    return;
  m_ptCurrent = ToLayer(x, y);
  if (m_nHit == -1)
  {
    XorLine(m_ptRubberFrom, m_ptRubberTo);
    m_ptRubberTo = {x, y};
    XorLine(m_ptRubberFrom, m_ptRubberTo);
    // A pair counts only when pressed in the first picture and released in the second. With a
    // first width of 300, from x = 280 to x = 310 is taken, while 310 to 280 is dropped.
    const BOOL across = m_bHorizontal ? m_ptPress.x < m_nFirstWidth && m_ptCurrent.x >= m_nFirstWidth
                                      : m_ptPress.y < m_nFirstHeight && m_ptCurrent.y >= m_nFirstHeight;
    // The limit keeps the index inside both arrays; a further pair is dropped without a message.
    if (across && m_nPairs < JOIN_MAX_PAIRS)
    {
      m_ptFirstEnd[m_nPairs] = m_ptPress;
      m_ptSecondEnd[m_nPairs] = m_ptCurrent;
      ++m_nPairs;
    }
  }
  m_bGrabbing = FALSE;
  // The repaint clears the rubber line and lets OnViewDraw show the pairs that were stored.
  host.InvalidateView(m_pJoinView, nullptr, TRUE);
  host.ReleaseViewCapture(m_pJoinView);
}

void CJoinStackTool::OnRButtonUp(UINT, int, int)
{
  if (!Accepts())
    return;
  CPaintHost& host = PaintHost();
  m_bGrabbing = FALSE;
  host.ReleaseViewCapture(m_pJoinView);
  host.InvalidateView(m_pJoinView, nullptr, TRUE);
}

void CJoinStackTool::OnRButtonDblClk(UINT, int, int)
{
  if (!Accepts())
    return;
  m_nPairs = 0;
  PaintHost().InvalidateView(m_pJoinView, nullptr, TRUE);
}

void CJoinStackTool::OnLButtonDblClk(UINT, int, int)
{
  // Called only for its side effect: it removes a tool whose start failed.
  Accepts();
}

// Besides setting the cursor this finds the end under the mouse and stores it in m_nHit, on which
// the next button press relies. It tests the view itself instead of calling Accepts, so the tool
// is not deleted from here.
BOOL CJoinStackTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (!m_pJoinView || m_pView != m_pJoinView || !Layer())
    return TRUE;
  // A captured mouse gets no cursor query: the end being dragged stays the
  // grabbed one even when it passes over another end.
  if (host.HasViewCapture(m_pJoinView))
    return TRUE;
  const POINT cursor = host.GetViewCursorPos(m_pJoinView);
  const POINT p = ToLayer(cursor.x, cursor.y);
  const int d = JoinHitTolerance(host.GetViewZoom(m_pJoinView));
  const auto inside = [&](POINT e) { return e.x >= p.x - d && e.x < p.x + d && e.y >= p.y - d && e.y < p.y + d; };
  m_nHit = -1;
  // The search stops at the first match: a lower pair wins over a higher one, and within a pair
  // the first end over the second.
  for (int i = 0; i < m_nPairs && m_nHit == -1; ++i)
  {
    if (inside(m_ptFirstEnd[i]))
      m_nHit = i;
    else if (inside(m_ptSecondEnd[i]))
      m_nHit = JOIN_SECOND_END + i;
  }
  host.SetResourceCursor(m_nHit == -1 ? kJoinCursor : kHandCursor);
  host.SetStatusText(std::to_string(m_nHit).c_str());
  return TRUE;
}

void CJoinStackTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode != 1 || !m_pJoinView || view != m_pJoinView || !Layer())
    return;
  if (m_nPairs >= 2)
  {
    // The end pairs along the seam: smallest and largest x (y when horizontal).
    int lo = 0, hi = 0;
    // With first ends at y = 40, 10 and 90 in a horizontal join, lo becomes 1 and hi becomes 2.
    // Equal values keep the earlier pair.
    for (int i = 1; i < m_nPairs; ++i)
    {
      const int key = m_bHorizontal ? m_ptFirstEnd[i].y : m_ptFirstEnd[i].x;
      if (key < (m_bHorizontal ? m_ptFirstEnd[lo].y : m_ptFirstEnd[lo].x))
        lo = i;
      if (key > (m_bHorizontal ? m_ptFirstEnd[hi].y : m_ptFirstEnd[hi].x))
        hi = i;
    }
    // The order found on the first ends is used for the second ends as well, so both seam lines
    // join the same two pairs.
    XorLine(ToClient(m_ptFirstEnd[lo]), ToClient(m_ptFirstEnd[hi]));
    XorLine(ToClient(m_ptSecondEnd[lo]), ToClient(m_ptSecondEnd[hi]));
  }
  for (int i = 0; i < m_nPairs; ++i)
    XorLine(ToClient(m_ptFirstEnd[i]), ToClient(m_ptSecondEnd[i]));
}

void CJoinStackTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (!Accepts())
    return;
  CPaintHost& host = PaintHost();
  // Escape and X take back the latest pair and leave the tool running; with no pair left they only
  // repaint.
  if (key == 27 || key == 'X')
  {
    if (m_nPairs > 0)
      --m_nPairs;
    host.InvalidateView(m_pJoinView, nullptr, TRUE);
    return;
  }
  if (key != ' ' || m_nPairs < 2)
    return;
  const BOOL antiAlias = host.AskYesNoCancel(IDS_JOIN_ANTIALIAS) == IDYES;
  // A join that fails keeps its pairs, so they can be moved and the join tried again.
  if (JoinAlongPoints(m_ptFirstEnd, m_ptSecondEnd, antiAlias) != 0)
    return;
  m_nPairs = 0;
  host.InvalidateView(m_pJoinView, nullptr, TRUE);
  // This has to stay the last statement, as no member may be used after it.
  g_paintContext.DeleteCurrentTool(); // deletes this tool
}

// Gives 0 when the joined image was handed over, and -1 when there is no layer, fewer than two
// pairs or no result. Both arrays must hold at least m_nPairs points in layer coordinates.
int CJoinStackTool::JoinAlongPoints(const POINT* firstEnds, const POINT* secondEnds, BOOL antiAlias)
{
  CTiledImage* S = Layer();
  if (!S || m_nPairs < 2)
    return -1;
  // The stacked layer does not record where its two pictures meet, so the sizes noted in the
  // constructor are passed along with it.
  JOINGEOMETRY g;
  g.nFirstWidth = m_nFirstWidth;
  g.nFirstHeight = m_nFirstHeight;
  g.nSecondWidth = m_nSecondWidth;
  g.nSecondHeight = m_nSecondHeight;
  g.ptSecondOrigin = m_ptSecondOrigin;
  g.bHorizontal = m_bHorizontal;
  std::unique_ptr<CTiledImage> R = WarpJoinSeam(S, g, firstEnds, secondEnds, m_nPairs, antiAlias);
  if (!R)
    return -1;
  m_nResultWidth = R->m_nWidth;
  m_nResultHeight = R->m_nHeight;
  CTiledImage* raw = R.get();
  if (LayerSink())
    LayerSink()(m_pJoinView, std::move(R));
  g_paintContext.SelectSingleLayerImage(raw);
  return 0;
}
