/*
 * Turns mouse presses into side changes, picked colours and slider values, and draws the swatch
 * and the spectrum. The Qt mouse handlers let only the left button through and pass the position
 * to OnLButtonDown or OnLButtonDblClk, which work it out with the plain functions for layout and
 * arithmetic. The swatch reads and writes the colours and indices held by AppState() directly,
 * while the spectrum and the slider only call their owner. A double click on the swatch can also
 * rewrite a palette entry of the active image.
 */
#include "workbench/ColorControls.h"

#include "adjust/ColorCode.h"
#include "workbench/ColorCardToRgbDlg.h"
#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/gui/ErrorBoxes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The hook is a static inside the function, so it is built on first use and already holds the card
// number dialog when SetColorCardDialog or a double click reaches it.
ColorCardDialog& ColorCardHook()
{
  static ColorCardDialog hook = RunColorCardToRgbDlg;
  return hook;
}

bool Contains(const RECT& rc, POINT pt)
{
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

QRect ToQRect(const RECT& rc)
{
  return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

POINT PointOf(const QMouseEvent* e)
{
  const QPoint p = e->position().toPoint();
  return POINT{p.x(), p.y()};
}

// One square of the swatch: an inactive square is a black outline filled
// with its colour; the active one a black outline filled with the page
// ground and, 2 pixels inside it, a second outline filled with the colour.
void DrawSquare(QPainter& p, const RECT& rc, COLORREF colour, bool active, const QColor& ground)
{
  const QColor fill = QColor::fromRgb(ColorRefToQRgb(colour));
  p.setPen(Qt::black);
  QRect outer = ToQRect(rc);
  p.fillRect(outer, active ? ground : fill);
  // Qt's one pixel outline falls one pixel beyond the rectangle's width and height, so the
  // rectangle is shrunk by one to keep the right and bottom lines inside the square.
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  if (active)
  {
    const QRect inner = outer.adjusted(2, 2, -2, -2);
    p.fillRect(inner, fill);
    p.drawRect(inner.adjusted(0, 0, -1, -1));
  }
}

// The index centred on the square with its baseline at y, in black or white
// by the square's luminance, on the square's own colour.
void DrawIndex(QPainter& p, const RECT& rc, int index, COLORREF colour, int baseline)
{
  const QString text = QString::number(index);
  const QFontMetrics fm = p.fontMetrics();
  const int width = fm.horizontalAdvance(text);
  const int x = (rc.left + rc.right - width) / 2;
  p.fillRect(QRect(x, baseline - fm.ascent(), width, fm.height()), QColor::fromRgb(ColorRefToQRgb(colour)));
  p.setPen(SwatchTextIsBlack(colour) ? Qt::black : Qt::white);
  p.drawText(x, baseline, text);
}

} // namespace

// --- Plain arithmetic ---------------------------------------------------------------------------

SWATCHLAYOUT GetSwatchLayout(int w, int h)
{
  // Divisions are whole-number, so the edges round down. At 110 x 110 the foreground square is (0,
  // 0) - (70, 66), the background (36, 40) - (110, 110) and the swap corner (66, 0) - (110, 44);
  // the baselines are 66 x 2 / 3 = 44 and 110 - 70 / 5 = 96.
  SWATCHLAYOUT l;
  l.rcFore = {0, 0, 7 * w / 11, 3 * h / 5};
  l.rcBack = {w / 3, 4 * h / 11, w, h};
  l.rcForeClick = {0, 0, w - w / 3, h - h / 3};
  l.rcBackClick = {w / 3, h / 3, w, h};
  l.rcSwap = {3 * w / 5, 0, w, 2 * h / 5};
  l.ptArrow = {3 * w / 5 + 3, 2};
  l.nForeBaseline = (3 * h / 5) * 2 / 3;
  l.nBackBaseline = h - (h - 4 * h / 11) / 5;
  return l;
}

SwatchHit SwatchHitTest(int w, int h, POINT pt)
{
  const SWATCHLAYOUT l = GetSwatchLayout(w, h);
  // The areas overlap, so the order of the tests decides. At 110 x 110 the point (70, 70) lies in
  // both click areas and counts as foreground; (70, 10) is foreground and (90, 40) background
  // although both also lie in the shrunk swap corner.
  if (Contains(l.rcForeClick, pt))
    return SWATCH_FORE;
  if (Contains(l.rcBackClick, pt))
    return SWATCH_BACK;
  const RECT swap = {l.rcSwap.left + 2, l.rcSwap.top + 2, l.rcSwap.right - 2, l.rcSwap.bottom - 2};
  return Contains(swap, pt) ? SWATCH_SWAP : SWATCH_NOTHING;
}

BOOL SwatchInSwapCorner(int w, int h, POINT pt)
{
  return Contains(GetSwatchLayout(w, h).rcSwap, pt);
}

BOOL SwatchTextIsBlack(COLORREF c)
{
  // Pure red gives 76.5 + 0.5 = 77 and so white text; pure green gives 150.45 + 0.5, cut to 150,
  // and so black text.
  const int luminance =
    static_cast<int>(0.30 * GetRValue(c) + 0.59 * GetGValue(c) + 0.11 * GetBValue(c) + 0.5);
  return luminance > 127;
}

int SwatchShownIndex(int index, const CTiledImage* activeImage)
{
  return !activeImage || activeImage->m_nBits == 24 ? -1 : index;
}

COLORREF SpectrumColorAt(int x, int y, int w, int h)
{
  if (w <= 0 || h <= 0)
    return 0;
  // For x from 0 to w - 1 the hue stays within 0..359; x equal to w would give 360, so callers
  // keep x inside the field.
  const int hue = x * 360 / w;
  // Each half of the height runs through about 256 levels. With h = 128 the step is 4: row 63 has
  // value 252, row 64 the full colour, and row 127 saturation 255 - 63 x 4 = 3.
  const double step = 256.0 / h * 2;
  if (y < h / 2)
    return HsvToColorRef(hue, 255, static_cast<int>(y * step));
  return HsvToColorRef(hue, static_cast<int>(255 - (y - h / 2) * step), 255);
}

int SliderValueAt(int x, int width, int min, int max)
{
  // A slider of no width has nowhere to press but its minimum.
  if (width <= 0)
    return min;
  // The fraction is cut off: for 0..255 on 100 pixels, x = 50 gives 127 and the last pixel, x =
  // 99, gives 252. The maximum is reached at x = 100, one past the edge, and the limits below
  // catch drags going further either way.
  int value = static_cast<int>(static_cast<double>(max - min) * x / width + min);
  if (value > max)
    value = max;
  if (value < min)
    value = min;
  return value;
}

QRgb ColorRefToQRgb(COLORREF c)
{
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF QRgbToColorRef(QRgb c)
{
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

DWORD ColorRefToStored(COLORREF c)
{
  // A COLORREF has red in its low byte, so red and blue change places: pure red 0x0000FF becomes
  // 0xFF0000.
  return (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF HsvToColorRef(int h, int s, int v)
{
  BYTE bgr[3];
  HsvToRgb(h, s, v, bgr);
  // HsvToRgb fills the bytes as blue, green, red, hence the reversed indices.
  return RGB(bgr[2], bgr[1], bgr[0]);
}

ColorCardDialog SetColorCardDialog(ColorCardDialog dialog)
{
  // Returns the dialog installed until now, so that a caller can put it back later.
  return std::exchange(ColorCardHook(), std::move(dialog));
}

QImage SwapArrowBitmap()
{
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.4));
  // A quarter circle from the lower left to the upper right, bowing towards
  // the top left corner, with a head at each end.
  QPainterPath arc;
  arc.moveTo(3.5, 13.0);
  arc.cubicTo(3.5, 6.0, 6.0, 3.5, 13.0, 3.5);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygonF({QPointF(0.5, 10.5), QPointF(6.5, 10.5), QPointF(3.5, 15.5)}));
  p.drawPolygon(QPolygonF({QPointF(10.5, 0.5), QPointF(10.5, 6.5), QPointF(15.5, 3.5)}));
  return img;
}

// --- CColorControl ------------------------------------------------------------------------------

CColorControl::CColorControl(QWidget* parent) : QWidget(parent), CWnd(this) {}

BOOL CColorControl::Create(const QRect& rect, QWidget* parent, UINT nID)
{
  return CreateChildControl(rect, parent, nID);
}

CColorControlOwner* CColorControl::Owner() const
{
  // Null when there is no parent or the parent does not implement the interface; the controls test
  // for this before each call and then work without reporting.
  return dynamic_cast<CColorControlOwner*>(parentWidget());
}

// --- CColorSwatch -------------------------------------------------------------------------------

CColorSwatch::CColorSwatch(QWidget* parent) : CColorControl(parent) {}

QImage CColorSwatch::Render()
{
  CAppState& app = AppState();
  // Colours set through SetForeColor or SetBackColor last only until this point, as each render
  // takes the application's again.
  m_crFore = app.m_crForeColor;
  m_crBack = app.m_crBackColor;
  const int w = width(), h = height();
  // At least 1 x 1, because an image of no size is null in Qt too; a null image here therefore
  // means that memory ran out, which paintEvent reports.
  QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  if (img.isNull())
    return img;
  const QColor ground = (parentWidget() ? parentWidget() : this)->palette().color(QPalette::Window);
  img.fill(ground);
  const SWATCHLAYOUT l = GetSwatchLayout(w, h);
  const CTiledImage* active = g_paintContext.GetActiveImage(nullptr);
  QPainter p(&img);
  p.setFont(font());
  // The background goes first, with its index, so that the foreground square covers it where the
  // two overlap.
  DrawSquare(p, l.rcBack, m_crBack, !m_bForeActive, ground);
  DrawIndex(p, l.rcBack, SwatchShownIndex(app.m_nBackIndex, active), m_crBack, l.nBackBaseline);
  DrawSquare(p, l.rcFore, m_crFore, m_bForeActive != FALSE, ground);
  DrawIndex(p, l.rcFore, SwatchShownIndex(app.m_nForeIndex, active), m_crFore, l.nForeBaseline);
  p.drawImage(l.ptArrow.x, l.ptArrow.y, SwapArrowBitmap());
  return img;
}

void CColorSwatch::paintEvent(QPaintEvent*)
{
  const QImage img = Render();
  if (img.isNull())
  {
    ShowMemoryError(nullptr);
    return;
  }
  QPainter(this).drawImage(0, 0, img);
}

void CColorSwatch::OnLButtonDown(POINT pt)
{
  const SwatchHit hit = SwatchHitTest(width(), height(), pt);
  switch (hit)
  {
  case SWATCH_FORE:
  case SWATCH_BACK:
  {
    // The owner is told of each click on a square, even if that side was already active.
    m_bForeActive = hit == SWATCH_FORE;
    if (CColorControlOwner* owner = Owner())
      owner->OnSwatchSideChanged(m_bForeActive);
    update();
    break;
  }
  case SWATCH_SWAP:
  {
    CAppState& app = AppState();
    // Colours and palette indices change places together, or an index would no longer belong to
    // the colour it is shown on.
    std::swap(app.m_crForeColor, app.m_crBackColor);
    std::swap(app.m_nForeIndex, app.m_nBackIndex);
    update();
    // The owner is not told; it shows the exchanged colours when it next
    // paints, so ask for that at once.
    if (parentWidget())
      parentWidget()->update();
    break;
  }
  case SWATCH_NOTHING: break;
  }
}

void CColorSwatch::OnLButtonDblClk(POINT pt)
{
  // Qt delivers a normal press before the double click, so OnLButtonDown has already chosen the
  // side changed here, or done the swap. The whole swap corner is shut out first, even where a
  // single click there selects a square.
  if (SwatchInSwapCorner(width(), height(), pt) || !ColorCardHook())
    return;
  std::string code;
  if (!ColorCardHook()(&code))
    return;
  BYTE bgr[3];
  // An installed dialog other than the default may return TRUE with an unchecked code; one that
  // gives no colour changes nothing.
  if (ColorCodeToRgb(code.c_str(), bgr) != 0)
    return;
  const COLORREF colour = RGB(bgr[2], bgr[1], bgr[0]);
  CAppState& app = AppState();
  const int index = m_bForeActive ? app.m_nForeIndex : app.m_nBackIndex;
  if (m_bForeActive)
    m_crFore = app.m_crForeColor = colour;
  else
    m_crBack = app.m_crBackColor = colour;
  CTiledImage* active = g_paintContext.GetActiveImage(nullptr);
  // On an image with a palette, the entry behind the active side takes the new colour too, so
  // pixels using that index change with it. The index must fit the table: index 5 on a 1-bit image
  // leaves the palette alone, though the application's colour has already changed.
  if (active && active->m_nBits != 24 && active->m_pPalette && index >= 0 && index < (active->m_nBits == 1 ? 2 : 256))
  {
    RGBQUAD& q = active->m_pPalette[index];
    q.rgbRed = bgr[2];
    q.rgbGreen = bgr[1];
    q.rgbBlue = bgr[0];
  }
  update();
  if (parentWidget())
    parentWidget()->update();
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
}

void CColorSwatch::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(PointOf(e));
}

void CColorSwatch::mouseDoubleClickEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDblClk(PointOf(e));
}

// --- CSpectrumPicker ----------------------------------------------------------------------------

CSpectrumPicker::CSpectrumPicker(QWidget* parent) : CColorControl(parent)
{
  setCursor(Qt::CrossCursor); // cursor 135, the colour pick
}

QImage CSpectrumPicker::Render() const
{
  const int w = width(), h = height();
  QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  if (img.isNull())
    return img;
  for (int y = 0; y < h; ++y)
  {
    // A Format_RGB32 line holds one QRgb per pixel, so it can be written directly.
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] = ColorRefToQRgb(SpectrumColorAt(x, y, w, h));
  }
  return img;
}

void CSpectrumPicker::paintEvent(QPaintEvent*)
{
  QPainter(this).drawImage(0, 0, Render());
}

void CSpectrumPicker::OnLButtonDown(POINT pt)
{
  // SpectrumColorAt checks the field's size but not the point, so positions outside are dropped
  // here.
  if (pt.x < 0 || pt.y < 0 || pt.x >= width() || pt.y >= height())
    return;
  if (CColorControlOwner* owner = Owner())
    owner->OnColorPicked(SpectrumColorAt(pt.x, pt.y, width(), height()), 0);
}

void CSpectrumPicker::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(PointOf(e));
}

// --- CValueSlider -------------------------------------------------------------------------------

CValueSlider::CValueSlider(QWidget* parent) : CColorControl(parent)
{
  setCursor(Qt::SizeHorCursor); // cursor 134
  // The owner's bar shows through: the slider paints nothing.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void CValueSlider::OnLButtonDown(int x)
{
  // The position is stored before the owner is called, so an owner reading m_nPos sees the new
  // value; the id tells apart several sliders with one owner.
  m_nPos = SliderValueAt(x, width(), m_nMin, m_nMax);
  if (CColorControlOwner* owner = Owner())
    owner->OnValueSliderChanged(m_nPos, GetDlgCtrlID());
}

// Qt holds the mouse for the widget from the press to the release, so a drag
// beyond either end keeps reporting here.
void CValueSlider::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(PointOf(e).x);
}

void CValueSlider::mouseMoveEvent(QMouseEvent* e)
{
  // In a move event button() names no button; the ones held down are in buttons().
  if (e->buttons() & Qt::LeftButton)
    OnLButtonDown(PointOf(e).x);
}
