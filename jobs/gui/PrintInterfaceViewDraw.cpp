// CPrintInterfaceView: drawing the job. The canvas is white; records are
// drawn from their display images one part at a time through the display
// buffer, then margin frames, the selection, the media edges, the rulers and
// the frames of the multiple-block selection.
#include "jobs/gui/PrintInterfaceView.h"

#include "imaging/TiledImage.h"
#include "jobs/CheckBar.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Paints the view in layers, back to front: white, background records, job records, margin frames,
// selection, media edges, test bars, then rulers and block frames. OnDraw drives the pass. For a
// record, DrawRecordInClipBox finds the visible client rectangle and renders it into m_displayBits
// with its header in m_bmiJob; BlitDisplayBuffer then copies that buffer out. The buffer holds one
// part at a time, so it has to be blitted before the next record is rendered. Painting also stores
// the handle positions in m_aptHandles, which the mouse code uses for hit tests.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kMarginColor = RGB(224, 224, 224);

// Inverted rectangles count as empty too, so code past this test can rely on a positive width and
// height.
bool IsEmpty(const RECT& r)
{
  return r.right <= r.left || r.bottom <= r.top;
}

bool HasMargin(const CPlacedImage* p)
{
  return p->m_dMarginLeft > 0 || p->m_dMarginRight > 0 || p->m_dMarginTop > 0 || p->m_dMarginBottom > 0;
}

// The ruler font: 6 points of the desktop's sans serif.
void MakeRulerFont(CFont* font)
{
  font->m_font = QFont(QStringLiteral("DejaVu Sans"));
  font->m_font.setStyleHint(QFont::SansSerif);
  font->m_font.setPointSizeF(6);
}

// The unit's name where the top ruler ends, in the program's language
// (empty for pixels): the long English name, the dialogs' Chinese unit names.
std::string RulerUnitName(int unit)
{
  // The text table is indexed only with units 1 to 3; other values take the plain name and never
  // reach the table.
  if (unit < 1 || unit > 3)
    return JobRulerUnitName(unit);
  const DIALOGTEXT& name = kLengthUnitTexts[unit];
  return DialogText({JobRulerUnitName(unit), name.zhCN, name.zhTW}).toStdString();
}

} // namespace

// Paints whatever the clip box covers. It also settles some state on the way: a default visible
// layer, stale text marks, handle positions and the block selection.
void CPrintInterfaceView::OnDraw(CDC* pDC)
{
  const CProgramState* app = ProgramState();
  if (!app)
    return;
  // A drag of a single image draws its own feedback.
  if (m_layout.m_pSelImage && m_bDragging)
    return;
  COstrelDoc* doc = GetDocument();
  if (doc && doc->m_nLayerCount > 0 && m_visibleLayers.empty())
    m_visibleLayers.push_back(0);

  RECT clip = {0, 0, 0, 0};
  pDC->GetClipBox(&clip);
  if (!IsEmpty(clip))
    pDC->FillSolidRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, kWhite);
  CTiledImage* canvas = GetCanvas();
  if (canvas && !IsEmpty(clip))
  {
    JOBPOINT a, b;
    ClientToCanvas(clip.left, clip.top, &a);
    ClientToCanvas(clip.right, clip.bottom, &b);
    // Strict comparisons, so a clip that merely touches the canvas edge draws nothing: with a
    // canvas 1000 wide and a clip starting at 1000, 1000 > 1000 fails. The width comes from the
    // canvas image, the height from the layout.
    const bool meets = std::min(b.x, double(canvas->m_nWidth)) > std::max(a.x, 0.0) &&
                       std::min(b.y, double(m_layout.m_nCanvasHeight)) > std::max(a.y, 0.0);
    if (meets)
    {
      for (CPlacedImage* p = m_layout.m_pTemplateImages; p; p = p->m_pNext)
      {
        RECT out;
        if (DrawRecordInClipBox(pDC, &out, p))
          BlitDisplayBuffer(pDC, out.left, out.top);
      }
      // Collects the records that really reached the screen. Their margin frames wait for a second
      // loop, so that a later record cannot cover the frame of an earlier one.
      std::vector<CPlacedImage*> drawn;
      for (CPlacedImage* p = m_layout.m_pImages; p; p = p->m_pNext)
      {
        if (p->m_bIsTextMark)
          m_layout.RefreshTextMarkIfStale(p);
        RECT out;
        if (DrawRecordInClipBox(pDC, &out, p))
        {
          // Blending reads the pixels now on the device, so it must come after the background
          // records are blitted and before this record is. Records blitted earlier in this loop
          // are part of what it reads.
          if (m_layout.m_pTemplateImages)
            BlendWithBackground(pDC, out.left, out.top);
          BlitDisplayBuffer(pDC, out.left, out.top);
          drawn.push_back(p);
        }
      }
      for (CPlacedImage* p : drawn)
        if (HasMargin(p))
          DrawMarginFrame(pDC, p, p->m_dMarginLeft, p->m_dMarginRight, p->m_dMarginTop, p->m_dMarginBottom);
      // During a drag the outlines show where the selection is going, so the handles at its old
      // place are left out.
      if (!m_bDragging)
      {
        if (m_layout.m_pSelImage)
          DrawSelectionFrame(pDC, m_layout.m_pSelImage);
        else if (m_layout.m_pSelGroup)
          DrawSelectionFrame(pDC, m_layout.m_pSelGroup);
      }
      DrawMediaEdges(pDC);
      if (g_bShowCheckBar && m_layout.m_nTestBarPos > 0 && m_layout.m_nTestBarColor > 0)
        DrawTestBars(pDC);
    }
  }
  if (app->m_bShowRuler)
  {
    DrawRulers(pDC, clip, TRUE, TRUE);
    DrawRulerMarks(pDC, m_ptRulerMark.x, m_ptRulerMark.y);
  }
  // A single or group selection and a block selection exclude each other; the single one wins and
  // the block list is emptied here.
  if (m_layout.m_pSelImage || m_layout.m_pSelGroup)
    m_layout.m_aSelBlocks.clear();
  for (CPlacedImage* p : m_layout.m_aSelBlocks)
    DrawSelectionFrame(pDC, p);
}

// --- One record ------------------------------------------------------------------------------

BOOL CPrintInterfaceView::DrawRecordInClipBox(CDC* pDC, RECT* out, CPlacedImage* p)
{
  RECT clip = {0, 0, 0, 0};
  pDC->GetClipBox(&clip);
  return DrawRecordInRect(pDC, clip, out, p);
}

// Renders the part of a record that falls inside rc, in client pixels, and leaves it in the
// display buffer. The rotated image is preferred when there is one. *out is set before rendering,
// so it can be filled even though the result is FALSE; callers must test the result before they
// blit.
BOOL CPrintInterfaceView::DrawRecordInRect(CDC* /*pDC*/, RECT rc, RECT* out, CPlacedImage* p)
{
  CTiledImage* image = p->m_pRotatedImage ? p->m_pRotatedImage.get() : p->m_pImage.get();
  if (!image || !GetCanvas() || IsEmpty(rc))
    return FALSE;
  RECT dst;
  if (!JobRecordClientRect(GetJobGeometry(), m_layout.m_nCanvasDpi, m_layout.m_dMediaWidth, p, rc, &dst))
    return FALSE;
  *out = dst;
  return DrawPlacedImagePart(dst, p, image);
}

BOOL CPrintInterfaceView::DrawPlacedImagePart(RECT dst, CPlacedImage* p, CTiledImage* image)
{
  // The display cache takes the shared pointer, not the raw one, so the owner of image is looked
  // up again. An image that belongs to neither member of the record is refused.
  const SharedImage& shared = p->m_pRotatedImage.get() == image ? p->m_pRotatedImage : p->m_pImage;
  if (shared.get() != image || IsEmpty(dst))
    return FALSE;
  const int w = dst.right - dst.left, h = dst.bottom - dst.top;
  // Four bytes a pixel with no row padding: a part of 200 by 100 takes 80,000 bytes. The cast
  // comes first so that the product is computed in size_t and not in int.
  m_displayBits.resize(static_cast<size_t>(w) * h * 4);
  if (!m_displayCache.RenderRecordPart(GetJobGeometry(), m_layout.m_nCanvasDpi, p, shared, dst,
                                       reinterpret_cast<unsigned int*>(m_displayBits.data())))
    return FALSE;
  // The header is filled after a successful render. BlendWithBackground and BlitDisplayBuffer take
  // the size of the part from it, negating biHeight to get the row count back.
  m_bmiJob.bmiHeader = BITMAPINFOHEADER{};
  m_bmiJob.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  m_bmiJob.bmiHeader.biWidth = w;
  m_bmiJob.bmiHeader.biHeight = -h; // top-down
  m_bmiJob.bmiHeader.biPlanes = 1;
  m_bmiJob.bmiHeader.biBitCount = 32;
  m_bmiJob.bmiHeader.biCompression = BI_RGB;
  return TRUE;
}

// Mixes the buffer in place with what the device shows at x, y, one GetPixel per pixel. Pixels
// that cannot be read keep their rendered color.
void CPrintInterfaceView::BlendWithBackground(CDC* pDC, int x, int y)
{
  const int w = m_bmiJob.bmiHeader.biWidth, h = -m_bmiJob.bmiHeader.biHeight;
  auto* out = reinterpret_cast<unsigned int*>(m_displayBits.data());
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
    {
      const COLORREF screen = pDC->GetPixel(x + i, y + j);
      if (screen == 0xFFFFFFFF) // outside the device
        continue;
      unsigned int& px = out[static_cast<size_t>(j) * w + i];
      px = JobBlendWithBackground(px, CDC::ToRgb(screen));
    }
}

void CPrintInterfaceView::BlitDisplayBuffer(CDC* pDC, int x, int y)
{
  const int w = m_bmiJob.bmiHeader.biWidth, h = -m_bmiJob.bmiHeader.biHeight;
  if (w > 0 && h > 0)
    pDC->SetDIBitsToDevice(x, y, w, h, 0, 0, 0, h, m_displayBits.data(), &m_bmiJob, DIB_RGB_COLORS);
}

// --- Frames and edges ----------------------------------------------------------------------

void CPrintInterfaceView::DrawSelectionFrame(CDC* pDC, CPlacedImage* p)
{
  JOBBOUNDS b;
  m_layout.GetBlockBounds(p, &b, FALSE);
  const double corners[4][2] = {{b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}, {b.right, b.bottom}};
  for (int i = 0; i < 4; ++i)
  {
    JOBPOINT c;
    CanvasToClient(CmToCanvas(corners[i][0]), CmToCanvas(corners[i][1]), &c);
    m_aptHandles[i] = {Round(c.x), Round(c.y)};
  }
  // The block at the end of the selection list gets red handles, the others black.
  const bool last = !m_layout.m_aSelBlocks.empty() && m_layout.m_aSelBlocks.back() == p;
  const COLORREF color = last ? RGB(255, 0, 0) : RGB(0, 0, 0);
  // 9 by 9 pixels centered on the corner, from -4 to +4; OnSetCursor tests the same span, so a
  // change of size belongs in both places.
  for (const POINT& h : m_aptHandles)
    pDC->FillSolidRect(h.x - 4, h.y - 4, 9, 9, color);
  if (p->m_nGroup > 0)
  {
    JOBBOUNDS m;
    m_layout.GetBlockBounds(p, &m, TRUE);
    // The two bounds differ when the outer one reaches beyond the group's own box; if they are
    // equal there is no margin to frame.
    if (m.left != b.left || m.right != b.right || m.top != b.top || m.bottom != b.bottom)
    {
      // A temporary record that carries just the rectangle, so that DrawMarginFrame can serve
      // groups as well. With b.left 5 and m.left 4 the left margin is 1 and the frame starts at 5
      // - 1 = 4.
      CPlacedImage box;
      box.m_dX = b.left;
      box.m_dY = b.top;
      box.m_dWidth = b.right - b.left;
      box.m_dHeight = b.bottom - b.top;
      DrawMarginFrame(pDC, &box, b.left - m.left, m.right - b.right, b.top - m.top, m.bottom - b.bottom);
    }
  }
}

void CPrintInterfaceView::DrawMarginFrame(CDC* pDC, CPlacedImage* p, double left, double right, double top,
                                          double bottom)
{
  // All in centimeters; the margins widen the record's box outwards. The first corner is repeated
  // at the end to close the polyline.
  const double x0 = p->m_dX - left, x1 = p->m_dX + p->m_dWidth + right;
  const double y0 = p->m_dY - top, y1 = p->m_dY + p->m_dHeight + bottom;
  const double corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  POINT pts[5];
  for (int i = 0; i < 5; ++i)
  {
    JOBPOINT c;
    CanvasToClient(CmToCanvas(corners[i][0]), CmToCanvas(corners[i][1]), &c);
    pts[i] = {Round(c.x), Round(c.y)};
  }
  CPen pen(PS_DOT, 1, kMarginColor);
  CPen* old = pDC->SelectObject(&pen);
  pDC->Polyline(pts, 5);
  // The old pen goes back before the local one is destroyed, so the device context never keeps a
  // dead pen.
  pDC->SelectObject(old);
}

void CPrintInterfaceView::DrawMediaEdges(CDC* pDC)
{
  RECT rc;
  GetClientRect(&rc);
  // The edges are vertical lines over the full client height, so just the x of the converted point
  // matters.
  for (double x : {0.0, CmToCanvas(m_layout.m_dMediaWidth)})
  {
    JOBPOINT c;
    CanvasToClient(x, 0, &c);
    const int cx = Round(c.x);
    pDC->MoveTo(cx, 0);
    pDC->LineTo(cx, rc.bottom);
  }
}

void CPrintInterfaceView::DrawTestBars(CDC* pDC)
{
  const JOBTESTBARPLACE place = JobLayTestBars(m_layout);
  const JOBTESTBARPATCHES patches = BuildTestBarPatches(m_layout.m_nTestBarColor);
  RECT area;
  GetClientRect(&area);
  // Keeps the patches out of the ruler strips by moving the left and top limits in by the ruler
  // size.
  if (ProgramState() && ProgramState()->m_bShowRuler)
    area.left = area.top = m_nRulerSize;
  auto strips = [&](double left) {
    // Cyan, magenta, yellow, black from the left; the patches are kept black first.
    for (int i = 0; i < 4; ++i)
    {
      // Reverses the stored order: i = 0 at the far left takes patch 3, and i = 3 takes patch 0,
      // black.
      const auto& bgr = patches[static_cast<std::size_t>(3 - i)];
      const double x0 = left + i * place.dPatchWidth;
      JOBPOINT a, b;
      CanvasToClient(CmToCanvas(x0), CmToCanvas(place.dTop), &a);
      CanvasToClient(CmToCanvas(x0 + place.dPatchWidth), CmToCanvas(place.dBottom), &b);
      // Clamping can turn a patch that is scrolled out of view inside out; the test below then
      // drops it.
      RECT r = {std::max<LONG>(Round(a.x), area.left), std::max<LONG>(Round(a.y), area.top),
                std::min<LONG>(Round(b.x), area.right), std::min<LONG>(Round(b.y), area.bottom)};
      if (r.right > r.left && r.bottom > r.top)
        pDC->FillSolidRect(r.left, r.top, r.right - r.left, r.bottom - r.top, RGB(bgr[2], bgr[1], bgr[0]));
    }
  };
  if (place.bDrawLeft)
    strips(place.dLeftX);
  if (place.bDrawRight)
    strips(place.dRightX);
}

// --- Rulers -------------------------------------------------------------------------------------

void CPrintInterfaceView::DrawRulers(CDC* pDC, RECT clip, BOOL bOutlineTop, BOOL bOutlineLeft)
{
  CTiledImage* canvas = GetCanvas();
  const CProgramState* app = ProgramState();
  if (!canvas || !app)
    return;
  const int rs = m_nRulerSize;
  RECT client;
  GetClientRect(&client);
  const int cw = client.right, ch = client.bottom;
  if (cw <= 0 || ch <= 0)
    return;
  // An empty clip stands for the whole client area.
  if (IsEmpty(clip))
    clip = client;
  const bool meetsTop = clip.left < cw && clip.right > 0 && clip.top < rs && clip.bottom > 0;
  const bool meetsLeft = clip.left < rs && clip.right > 0 && clip.top < ch && clip.bottom > 0;
  if (!meetsTop && !meetsLeft)
    return;
  JOBPOINT c0, c1;
  ClientToCanvas(0, 0, &c0);
  ClientToCanvas(cw, ch, &c1);
  const int unit = JobUnit(app->m_nUnits);
  const double upc = JobUnitsPerCanvasPixel(unit, canvas->m_nDpi);
  // Ruler units per client pixel. If 1000 client pixels show 2000 canvas pixels at 0.01 unit each,
  // s is 2000 / 1000 * 0.01 = 0.02. The horizontal scale serves both rulers; ox and oy are the
  // values at client 0.
  const double s = (c1.x - c0.x) / cw * upc;
  const double ox = c0.x * upc, oy = c0.y * upc;
  const JOBRULERSTEP step = JobRulerStep(s);
  // Without a usable step, leave before anything is drawn or selected into the device context.
  if (step.nClient == 0)
    return;
  if (bOutlineTop)
    pDC->Rectangle(0, 0, cw, rs);
  if (bOutlineLeft)
    pDC->Rectangle(0, 0, rs, ch);
  CFont font;
  MakeRulerFont(&font);
  CFont* oldFont = pDC->SelectObject(&font);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const int P = step.nClient, n = step.nMinor;
  const double cmPerUnit = JobCmPerUnit(unit);

  // Top ruler: baseline, majors with labels from the media's left edge, up
  // to the media width where the unit's name ends it.
  pDC->MoveTo(0, rs - 1);
  pDC->LineTo(cw, rs - 1);
  for (const JOBRULERMARK& m : JobRulerMarks(ox, s, cw, true, cmPerUnit, m_layout.m_dMediaWidth))
  {
    const int x = m.nClient;
    pDC->MoveTo(x, rs - 1);
    pDC->LineTo(x, 0);
    pDC->TextOut(x + 1, 1, JobRulerLabel(m.dValue));
    // The end mark closes the ruler: the unit's name goes to the right of its number, and no minor
    // ticks follow.
    if (m.bEnd)
    {
      pDC->TextOut(x + 22, 1, RulerUnitName(unit));
      break;
    }
    for (int j = 0; j < n; ++j)
    {
      // Multiplying before dividing spreads the rounding over the interval: for P = 55 and n = 10,
      // ticks 1 and 5 fall at 5 and 27. Tick 0 coincides with the major line. With ten parts the
      // middle tick is drawn longer.
      const int t = x + P * j / n;
      pDC->MoveTo(t, rs - 1);
      pDC->LineTo(t, n == 10 && j == 5 ? 5 : rs - 6);
    }
  }

  // Left ruler: the whole roll, labels written downwards.
  const int lineHeight = std::max<int>(pDC->GetTextExtent("0").cy, 1);
  for (const JOBRULERMARK& m : JobRulerMarks(oy, s, ch, false, cmPerUnit, m_layout.m_dMediaWidth))
  {
    const int y = m.nClient;
    pDC->MoveTo(rs - 1, y);
    pDC->LineTo(0, y);
    const std::string label = JobRulerLabel(m.dValue);
    // One character per line, because the strip is too narrow for a number written across.
    for (size_t k = 0; k < label.size(); ++k)
      pDC->TextOut(1, y + 2 + static_cast<int>(k) * lineHeight, label.substr(k, 1));
    for (int j = 0; j < n; ++j)
    {
      const int t = y + P * j / n;
      pDC->MoveTo(rs - 1, t);
      pDC->LineTo(n == 10 && j == 5 ? 5 : rs - 6, t);
    }
  }
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(oldFont);
}

// Outlines the rectangle between the press point and the current point, both kept in canvas
// pixels. The pen and the raster mode are the caller's: OnMouseMove sets R2_NOT, so a second call
// with the same points removes the outline.
void CPrintInterfaceView::DrawRubberBand(CDC* pDC)
{
  JOBPOINT a, b;
  if (!CanvasToClient(m_ptDragOrigin.x, m_ptDragOrigin.y, &a) ||
      !CanvasToClient(m_ptDragCurrent.x, m_ptDragCurrent.y, &b))
    return;
  const POINT corners[5] = {{Round(a.x), Round(a.y)},
                            {Round(b.x), Round(a.y)},
                            {Round(b.x), Round(b.y)},
                            {Round(a.x), Round(b.y)},
                            {Round(a.x), Round(a.y)}};
  // INT_MIN turns the clamping below into a no-op when the rulers are hidden.
  const int limit = ProgramState() && ProgramState()->m_bShowRuler ? m_nRulerSize : INT_MIN;
  for (int i = 0; i < 4; ++i)
  {
    POINT p = corners[i], q = corners[i + 1];
    // Each edge only where it lies right of and below the rulers, so the
    // outline never crosses them.
    if (p.y == q.y)
    {
      if (p.y < limit)
        continue;
      // With a limit of 20, an edge from x 5 to x 60 is cut to 20 to 60. One that lies wholly
      // under the ruler shrinks to a point and is skipped below.
      p.x = std::max<LONG>(p.x, limit);
      q.x = std::max<LONG>(q.x, limit);
    }
    else
    {
      if (p.x < limit)
        continue;
      p.y = std::max<LONG>(p.y, limit);
      q.y = std::max<LONG>(q.y, limit);
    }
    if (p.x == q.x && p.y == q.y)
      continue;
    pDC->MoveTo(p.x, p.y);
    pDC->LineTo(q.x, q.y);
  }
}
