/*
 * Draws the printed part of an image with the cuts inverted over it and lets the user drag a cut.
 * OnMouseMove finds the cut under the cursor, OnLButtonDown starts a drag of that cut, and
 * OnLButtonUp writes the new widths into the CTileCuts shared with the owner and then calls
 * m_onCutsChanged. During the drag the cuts stay unchanged and RenderFrame shows a line at the
 * place the release would give. The scaled picture is cached without cuts, so a repaint need not
 * scale the image again.
 */
#include "jobs/gui/TilePreviewWnd.h"

#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"
#include "workbench/ImagePreviewWnd.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kBackground = RGB(188, 188, 188);

// part of image stretched over cw x ch, on grey where nothing is drawn.
QImage RenderPart(CTiledImage* image, const JOBTILEPART& part, int cw, int ch)
{
  // At least one pixel each way, because a QImage of size 0 is null and cannot be painted on.
  QImage picture(std::max(cw, 1), std::max(ch, 1), QImage::Format_RGB32);
  picture.fill(QColor(GetRValue(kBackground), GetGValue(kBackground), GetBValue(kBackground)));
  DrawImagePart(image, QRect(part.x, part.y, part.width, part.height), &picture, picture.rect());
  return picture;
}

// Inverts the band across the given length. Equal ends would make an empty rectangle, so they
// become a one-pixel line: 40 to 40 covers pixel 40. Inverting a pixel twice restores it, so a
// line over a band shows up against it.
void NotBand(CDC& dc, bool vertical, const JOBTILECUTBAND& band, int length)
{
  if (band.nFrom == band.nTo)
  {
    RECT line = vertical ? RECT{band.nFrom, 0, band.nFrom + 1, length} : RECT{0, band.nFrom, length, band.nFrom + 1};
    dc.InvertRect(&line);
    return;
  }
  RECT rc = vertical ? RECT{band.nFrom, 0, band.nTo, length} : RECT{0, band.nFrom, length, band.nTo};
  dc.InvertRect(&rc);
}

} // namespace

CTilePreviewDlg::CTilePreviewDlg(QWidget* parent) : QWidget(parent, Qt::Tool)
{
  // Without tracking, Qt sends moves just while a button is down, and no cut would be found before
  // the press.
  setMouseTracking(true);
  // paintEvent covers the whole client area, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTilePreviewDlg::SetImage(CTiledImage* image, const JOBTILEPART& part)
{
  m_pImage = image;
  m_part = part;
  // A null picture has width 0, which differs from the width of at least 1 that Picture expects,
  // so the next paint renders the new image.
  m_picture = QImage();
  m_nColCut = m_nRowCut = -1;
  m_bDragging = false;
  update();
}

// Built at each call from the current client width, since a resize changes the scale. It points
// into the shared cuts and is for immediate use; without cuts it is empty.
JOBTILEAXIS CTilePreviewDlg::Across() const
{
  if (!m_pCuts)
    return {};
  return {&m_pCuts->m_aColWidths, m_pCuts->m_dTotalH, m_pCuts->m_dOverlapH, width()};
}

JOBTILEAXIS CTilePreviewDlg::Along() const
{
  if (!m_pCuts)
    return {};
  return {&m_pCuts->m_aRowHeights, m_pCuts->m_dTotalV, m_pCuts->m_dOverlapV, height()};
}

const QImage& CTilePreviewDlg::Picture()
{
  if (m_picture.width() != std::max(width(), 1) || m_picture.height() != std::max(height(), 1))
    m_picture = RenderPart(m_pImage, m_part, width(), height());
  return m_picture;
}

QImage CTilePreviewDlg::RenderFrame()
{
  // A copy, so the cuts drawn below stay out of the cached picture.
  QImage frame = Picture();
  if (!m_pCuts)
    return frame;
  CDC dc(&frame);
  const JOBTILEAXIS across = Across(), along = Along();
  // There is one cut fewer than columns: 3 columns give cuts 0 and 1. Writing i + 1 < size keeps
  // an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < m_pCuts->m_aColWidths.size(); ++i)
    NotBand(dc, true, JobTileCutBand(across, i), height());
  for (std::size_t i = 0; i + 1 < m_pCuts->m_aRowHeights.size(); ++i)
    NotBand(dc, false, JobTileCutBand(along, i), width());
  // The dragged cut as a line where the release would leave it.
  if (m_bDragging)
  {
    if (m_nColCut >= 0)
    {
      const double cut = JobTileDraggedCut(across, static_cast<std::size_t>(m_nColCut), m_ptDrag.x - m_ptPress.x);
      const int x = static_cast<int>(JobTileDraggedClient(across, cut)) - 1;
      // Equal ends make NotBand draw a single line.
      NotBand(dc, true, {x, x}, height());
    }
    else if (m_nRowCut >= 0)
    {
      const double cut = JobTileDraggedCut(along, static_cast<std::size_t>(m_nRowCut), m_ptDrag.y - m_ptPress.y);
      const int y = static_cast<int>(JobTileDraggedClient(along, cut)) - 1;
      NotBand(dc, false, {y, y}, width());
    }
  }
  return frame;
}

void CTilePreviewDlg::paintEvent(QPaintEvent*)
{
  QPainter(this).drawImage(0, 0, RenderFrame());
}

void CTilePreviewDlg::OnMouseMove(int x, int y, bool leftDown)
{
  // The cut indexes are left alone during a drag, so the cursor may move off the cut without
  // losing it.
  if (m_bDragging && leftDown)
  {
    m_ptDrag = {x, y};
    update();
    return;
  }
  m_nColCut = m_nRowCut = -1;
  if (m_pCuts && y >= 0 && y < height())
    m_nColCut = JobTileCutHit(Across(), x);
  // Rows are tried after columns, so where two cuts cross the column cut is taken.
  if (m_nColCut < 0 && m_pCuts && x >= 0 && x < width())
    m_nRowCut = JobTileCutHit(Along(), y);
  // Cursors 256 and 257: resizing a column and a row.
  if (m_nColCut >= 0)
    setCursor(Qt::SplitHCursor);
  else if (m_nRowCut >= 0)
    setCursor(Qt::SplitVCursor);
  else
    unsetCursor();
}

// Relies on the last OnMouseMove for the cut; with none under the cursor the press is ignored.
void CTilePreviewDlg::OnLButtonDown(int x, int y)
{
  if (m_nColCut < 0 && m_nRowCut < 0)
    return;
  m_bDragging = true;
  m_ptPress = m_ptDrag = {x, y};
  // The grab brings the release here even outside the window. It needs a visible window, and the
  // release below makes the same test.
  if (isVisible())
    grabMouse();
}

void CTilePreviewDlg::OnLButtonUp(int x, int y)
{
  if (!m_bDragging)
    return;
  if (isVisible())
    releaseMouse();
  // Cleared before the callback, so a repaint it causes shows the new cuts without the drag line.
  m_bDragging = false;
  bool changed = false;
  // The drop takes the distance moved, not the position: pressed at x 120 and released at 150
  // moves the cut by 30 pixels.
  if (m_pCuts && m_nColCut >= 0)
    changed = JobTileDropCut(m_pCuts->m_aColWidths, m_pCuts->m_dTotalH, m_pCuts->m_dOverlapH, width(),
                             static_cast<std::size_t>(m_nColCut), x - m_ptPress.x);
  else if (m_pCuts && m_nRowCut >= 0)
    changed = JobTileDropCut(m_pCuts->m_aRowHeights, m_pCuts->m_dTotalV, m_pCuts->m_dOverlapV, height(),
                             static_cast<std::size_t>(m_nRowCut), y - m_ptPress.y);
  m_ptPress = {-1, -1};
  if (changed && m_onCutsChanged)
    m_onCutsChanged();
  update();
}

void CTilePreviewDlg::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint p = e->position().toPoint();
  OnMouseMove(p.x(), p.y(), e->buttons().testFlag(Qt::LeftButton));
}

void CTilePreviewDlg::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void CTilePreviewDlg::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonUp(e->position().toPoint().x(), e->position().toPoint().y());
}

void CTilePreviewDlg::resizeEvent(QResizeEvent*)
{
  // The width stays; the height follows the image's proportion.
  if (isVisible() && m_dRatio > 0)
  {
    const int h = static_cast<int>(std::floor(width() * m_dRatio + 0.5));
    // A difference of one pixel is tolerated and the corrected height matches its own result, so
    // the resize does not repeat: width 300 at ratio 0.5 gives 150 and stays.
    if (h > 0 && std::abs(h - height()) > 1)
      resize(width(), h);
  }
  update();
}

void CTilePreviewDlg::closeEvent(QCloseEvent* e)
{
  if (m_onClose)
    m_onClose();
  e->accept();
}
