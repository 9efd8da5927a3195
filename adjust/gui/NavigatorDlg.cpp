/*
 * Draws a small preview of the active layer, marks the part the view shows, and scrolls the view
 * when the user clicks or drags in the preview. Two free functions do the arithmetic:
 * NavigatorFrame maps image coordinates to preview pixels for painting, and
 * NavigatorScrollPosition maps a panel point back to a scroll position. The panel stores neither
 * view nor layer but looks both up at each use, so either may be missing. Zoom and key input is
 * passed on to the view.
 */
#include "adjust/gui/NavigatorDlg.h"

#include "design/OstrelView.h"
#include "imaging/TiledImage.h"
#include "workbench/ProgramState.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace
{

constexpr UINT ID_ZOOM_IN = 32811;
constexpr UINT ID_ZOOM_OUT = 32777;
constexpr int VK_SPACE_KEY = 0x20;
// Labels and widths share their index with the ids in the constructor and the cases in OnButton,
// so all four must be reordered together.
const char* const kButtonText[4] = {"-", "+", " Space", "Esc"};
constexpr int kButtonWidth[4] = {24, 24, 56, 40};

CTiledImage* ActiveLayer(COstrelView* view)
{
  return view ? view->GetActiveLayer() : nullptr;
}

// The layer's preview as the panel draws it, rows top-down.
QImage PreviewImage(const CTiledImage& layer)
{
  const IMAGEPREVIEW* p = layer.m_pPreview.get();
  if (!p || p->width < 1 || p->height < 1)
    return QImage();
  if (p->nBits == 24)
  {
    QImage image(p->width, p->height, QImage::Format_RGB32);
    for (int y = 0; y < p->height; ++y)
    {
      // Rows are found through the stride, which may be larger than the pixels need. Each pixel is
      // stored as blue, green, red, hence the reversed indices.
      const BYTE* src = p->pBits.data() + static_cast<std::size_t>(y) * p->stride;
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < p->width; ++x)
        dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
    }
    return image;
  }
  // Every depth other than 24 is read as one palette index per byte, and the loop needs a layer
  // palette with 256 entries.
  QImage image(p->width, p->height, QImage::Format_Indexed8);
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i)
  {
    const RGBQUAD& q = layer.m_pPalette[i];
    table[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  image.setColorTable(table);
  // Copied row by row because QImage pads its rows to 4 bytes: a width of 101 takes 104 bytes
  // there, whatever the source stride is.
  for (int y = 0; y < p->height; ++y)
    std::memcpy(image.scanLine(y), p->pBits.data() + static_cast<std::size_t>(y) * p->stride,
                static_cast<std::size_t>(p->width));
  return image;
}

} // namespace

// For an image 4000 wide and a preview 160 wide, image x 1000 becomes 40. A repeating layer gets a
// cross at the view's centre instead of a rectangle. If any size is below 1, the default frame is
// returned, which also avoids dividing by zero.
NAVIGATORFRAME NavigatorFrame(int W, int H, int pw, int ph, POINT topLeft, POINT bottomRight, POINT centre,
                              BOOL repeat)
{
  NAVIGATORFRAME f;
  if (W < 1 || H < 1 || pw < 1 || ph < 1)
    return f;
  // The product is formed in long long because a far-off coordinate times the preview size can
  // exceed 32 bits.
  auto sx = [&](long long x) { return static_cast<int>(x * pw / W); };
  auto sy = [&](long long y) { return static_cast<int>(y * ph / H); };
  if (repeat)
  {
    f.bCross = TRUE;
    // In C++ the remainder takes the sign of the dividend, so the second step brings it into
    // range: -10 with pw = 160 gives -10, then 150.
    f.xc = ((sx(centre.x) % pw) + pw) % pw;
    f.yc = ((sy(centre.y) % ph) + ph) % ph;
    return f;
  }
  // The corners are limited to the image before scaling and to the preview afterwards. With W =
  // 4000 and pw = 160, a right edge at 5000 becomes 3999 and then 159, the last preview column.
  f.rc.left = std::max(0, sx(std::max<long long>(topLeft.x, 0)));
  f.rc.top = std::max(0, sy(std::max<long long>(topLeft.y, 0)));
  f.rc.right = std::min(pw - 1, sx(std::min<long long>(bottomRight.x, W - 1)));
  f.rc.bottom = std::min(ph - 1, sy(std::min<long long>(bottomRight.y, H - 1)));
  return f;
}

// Points outside the area are moved to its edge, so a drag may leave the preview. With W = 4000
// and an area of 0 to 160, x = 80 gives 2000, while x = 300 is held at 159 and gives 3975.
POINT NavigatorScrollPosition(POINT point, const RECT& area, int W, int H)
{
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w < 1 || h < 1)
    return {0, 0};
  const long long x = std::clamp<long long>(point.x, area.left, area.right - 1);
  const long long y = std::clamp<long long>(point.y, area.top, area.bottom - 1);
  return {static_cast<LONG>(static_cast<double>(W) * x / w + 0.5), static_cast<LONG>(static_cast<double>(H) * y / h + 0.5)};
}

// The cast gives null when the active view is of another type, so callers must be ready for null
// even while a view is active.
COstrelView* NavigatorView()
{
  CProgramState* app = ProgramState();
  return app ? dynamic_cast<COstrelView*>(app->m_pActiveView) : nullptr;
}

CNavigatorDlg::CNavigatorDlg()
{
  const int ids[4] = {IDC_MINUS, IDC_PLUS, IDC_SPACE, IDC_ESC};
  for (int i = 0; i < 4; ++i)
  {
    m_apButton[i] = new QPushButton(QString::fromLatin1(kButtonText[i]), this);
    m_apButton[i]->setObjectName(QString::number(ids[i]));
    // The buttons never take the focus on a click, which leaves the keyboard with the panel and
    // its keyPressEvent.
    m_apButton[i]->setFocusPolicy(Qt::NoFocus);
    connect(m_apButton[i], &QPushButton::clicked, this, [this, i] { OnButton(i); });
  }
  setFocusPolicy(Qt::StrongFocus);
  resize(160, 120 + NAVIGATOR_STRIP);
  PlaceButtons();
  AddDesignObserver(this);
}

CNavigatorDlg::~CNavigatorDlg()
{
  RemoveDesignObserver(this);
}

void CNavigatorDlg::Refresh()
{
  FitToImage(ActiveLayer(NavigatorView()));
  // FitToImage returns early without a layer or preview; this update still repaints the panel
  // then, so an old picture does not stay on it.
  update();
}

void CNavigatorDlg::PlaceButtons()
{
  int x = 0;
  for (int i = 0; i < 4; ++i)
  {
    m_apButton[i]->setGeometry(x, height() - NAVIGATOR_STRIP, kButtonWidth[i], NAVIGATOR_STRIP);
    x += kButtonWidth[i];
  }
}

void CNavigatorDlg::resizeEvent(QResizeEvent*)
{
  PlaceButtons();
}

void CNavigatorDlg::FitToImage(CTiledImage* layer)
{
  if (!layer || !layer->m_pPreview)
    return;
  // The buttons need their strip even under a very narrow preview.
  const int width = std::max(layer->m_pPreview->width, kButtonWidth[0] + kButtonWidth[1] + kButtonWidth[2] + kButtonWidth[3]);
  const QSize size(width, layer->m_pPreview->height + NAVIGATOR_STRIP);
  // setFixedSize sets both the minimum and the maximum, so comparing the two tells whether this
  // size is already in force.
  if (size != minimumSize() || size != maximumSize())
  {
    setFixedSize(size);
    // Qt delays the resize event of a hidden widget until it is shown, so the buttons are placed
    // here directly.
    PlaceButtons();
  }
  update();
}

void CNavigatorDlg::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  COstrelView* view = NavigatorView();
  CTiledImage* layer = ActiveLayer(view);
  if (!layer)
  {
    p.fillRect(rect(), QColor(192, 192, 192));
    return;
  }
  // Without a preview this is a null image of size 0: drawing it does nothing, and NavigatorFrame
  // returns its default frame.
  const QImage preview = PreviewImage(*layer);
  p.drawImage(0, 0, preview);
  RECT client{0, 0, 0, 0};
  view->GetClientRect(&client);
  // The client area's two corners and its centre are converted to image coordinates; the corners
  // serve the rectangle and the centre serves the cross.
  POINT tl{0, 0}, br{0, 0}, c{0, 0};
  view->ClientToImage(0, 0, &tl, layer);
  view->ClientToImage(client.right, client.bottom, &br, layer);
  view->ClientToImage(client.right / 2, client.bottom / 2, &c, layer);
  const NAVIGATORFRAME f =
    NavigatorFrame(layer->m_nWidth, layer->m_nHeight, preview.width(), preview.height(), tl, br, c, layer->m_bRepeat);
  if (f.bCross)
  {
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawLine(f.xc, 0, f.xc, preview.height());
    p.drawLine(0, f.yc, preview.width(), f.yc);
    return;
  }
  // The first point is repeated at the end because a polyline does not close itself. The thin
  // black line drawn over the thick red one leaves a red edge on both sides, which shows up on
  // dark and light pictures.
  const QPolygon frame({QPoint(f.rc.left, f.rc.top), QPoint(f.rc.right, f.rc.top), QPoint(f.rc.right, f.rc.bottom),
                        QPoint(f.rc.left, f.rc.bottom), QPoint(f.rc.left, f.rc.top)});
  p.setPen(QPen(QColor(255, 0, 0), 3));
  p.drawPolyline(frame);
  p.setPen(QPen(QColor(0, 0, 0), 1));
  p.drawPolyline(frame);
}

void CNavigatorDlg::DragStep(POINT point)
{
  COstrelView* view = NavigatorView();
  CTiledImage* layer = ActiveLayer(view);
  if (!layer || !layer->m_pPreview)
    return;
  // The panel may be wider than the preview (its buttons need room): map
  // with the preview, which is what the user sees.
  m_rcClient = {0, 0, layer->m_pPreview->width, layer->m_pPreview->height};
  const POINT pos = NavigatorScrollPosition(point, m_rcClient, layer->m_nWidth, layer->m_nHeight);
  // The target goes to the view as a scroll bar thumb position, so the view's own scroll handlers
  // carry out the move.
  view->OnHScroll(SB_THUMBTRACK, pos.x);
  view->OnVScroll(SB_THUMBTRACK, pos.y);
  // repaint draws the marker at once, so it keeps up with the pointer, while the view's update is
  // queued and may merge several steps.
  repaint();
  view->update();
}

void CNavigatorDlg::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton)
    return;
  const QPoint at = e->position().toPoint();
  // The strip belongs to the buttons; beside or under a narrow preview
  // there is nothing to pick.
  if (at.y() >= height() - NAVIGATOR_STRIP)
    return;
  // The panel can be wider than the preview, so a press beside the picture must not start a drag.
  // Only the press is tested; later moves are limited to the edge by NavigatorScrollPosition.
  CTiledImage* layer = ActiveLayer(NavigatorView());
  if (layer && layer->m_pPreview && (at.x() >= layer->m_pPreview->width || at.y() >= layer->m_pPreview->height))
    return;
  update();
  m_bCapture = true;
  DragStep({at.x(), at.y()});
}

void CNavigatorDlg::mouseMoveEvent(QMouseEvent* e)
{
  if (m_bCapture)
    DragStep({e->position().toPoint().x(), e->position().toPoint().y()});
}

void CNavigatorDlg::mouseReleaseEvent(QMouseEvent* e)
{
  if (!m_bCapture)
    return;
  // One last step at the release point makes the view end there even if no move event reported
  // that position.
  DragStep({e->position().toPoint().x(), e->position().toPoint().y()});
  m_bCapture = false;
}

void CNavigatorDlg::keyPressEvent(QKeyEvent* e)
{
  COstrelView* view = NavigatorView();
  // Keys without text, such as the arrows, go to the base panel, as does everything when there is
  // no view.
  if (!view || e->text().isEmpty())
  {
    CModelessPanel::keyPressEvent(e);
    return;
  }
  if (e->text() == "+")
    view->OnCmdMsg(ID_ZOOM_IN, CmdCode::Command, nullptr);
  else if (e->text() == "-")
    view->OnCmdMsg(ID_ZOOM_OUT, CmdCode::Command, nullptr);
  else
  {
    // Other keys with text are handed to the view in a new event, since the original is still
    // being delivered to this panel.
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<ushort>(e->count()));
    QApplication::sendEvent(view, &copy);
  }
}

void CNavigatorDlg::OnButton(int index)
{
  if (COstrelView* view = NavigatorView())
  {
    switch (index)
    {
    case 0: view->OnCmdMsg(ID_ZOOM_OUT, CmdCode::Command, nullptr); break;
    case 1: view->OnCmdMsg(ID_ZOOM_IN, CmdCode::Command, nullptr); break;
    case 2: view->OnKeyDown(VK_SPACE_KEY, 0, 0); break;
    default: view->OnKeyDown(VK_ESCAPE, 0, 0); break;
    }
  }
  // Takes the keyboard focus back for the panel after the command, so that + and - typed next
  // arrive here.
  setFocus();
  update();
}
