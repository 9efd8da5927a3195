#pragma once
// CCurveCtrl: the small curve editor that dialogs and tool pages embed to
// shape a transfer curve (pen pressure, tone, width profiles, density). The
// user drags up to 10 control points; the control draws the smooth curve
// through them and the owner samples it with GetValueAt, in percent on both
// axes. In mirrored mode the curve is drawn a second time reflected about the
// horizontal middle line, for symmetric width profiles.
//
// The points, conversions, drag rules and sampling live in CCurveModel, plain
// code without a screen; the widget paints the model and forwards input.
//
// The smooth curve itself is traced by the imaging engine, which the platform
// layer does not link: the owner hands the control its tracer
// (imaging/CurveTrace.h's TraceCurve), so the control and the dialogs that
// own it agree on one curve.
#include "platform/core/Types.h"
#include "platform/gui/Wnd.h"

#include <QImage>
#include <QWidget>

#include <vector>

// Sent to the owner on every mouse move, press and release over the control,
// drag or not: the position in the control's client coordinates.
constexpr UINT WM_CURVE_MOUSE = 1133; // WM_USER + 109
constexpr UINT IDC_CURVE_CTRL = 1023;
constexpr int IDS_CURVE_CTRL_HINT = 73;
constexpr int kCurveMaxPoints = 10;
constexpr int kCurveTraceMax = 1024;

// Pixel points of the smooth curve through nPoints control points, at most
// nMax of them; fewer than one means the trace failed. May drop repeated
// points of points in place.
using CurveTracer = int (*)(int nPoints, POINT* points, int nMax, POINT* out);

class CCurveCtrlOwner
{
public:
  virtual ~CCurveCtrlOwner() = default;
  // WM_CURVE_MOUSE: where the mouse is, for a position readout.
  virtual void OnCurveMouse(int /*x*/, int /*y*/) {}
};

// Control points in percent: x 0 (left) .. 100 (right), y 0 (top) .. 100
// (bottom). Pixel points are those of the inner area, the client less its
// 1-pixel frame, so a pixel point's client position is one more on both axes.
class CCurveModel
{
public:
  // Without a tracer nothing is ever traced: no curve, every value 0.
  explicit CCurveModel(CurveTracer trace) : m_pfnTrace(trace) {}

  void SetPoints(const POINT* points, int n);
  int GetPoints(POINT* points, int* n) const;
  int GetCount() const { return m_nPoints; }

  // The inner size and the scales for a client of cw x ch pixels.
  void SetClientSize(int cw, int ch);
  int InnerWidth() const { return m_nInnerW; }
  int InnerHeight() const { return m_nInnerH; }

  void PercentToPixels();
  void PixelsToPercent();
  const POINT* PixelPoints() const { return m_ptPixels; }

  // What a redraw does to the model: the pixel points follow the percent
  // points and the percent curve is traced again for GetValueAt.
  void Redraw();
  // The value (0 bottom .. 100 top) of the traced curve at x percent.
  int GetValueAt(int x) const;

  // The curve as drawn, in client coordinates: the polyline through the
  // traced pixel points, each kept inside its segment of control points and
  // ended horizontally at the right edge; with mirror, the same reflected
  // about the middle. Empty when the trace fails.
  std::vector<POINT> CurvePolyline(std::vector<POINT>* mirror) const;
  // Whether the dotted grid is shown (normal mode, inner height over 100).
  BOOL ShowsGrid() const { return !m_bMirrored && m_nInnerH > 100; }

  // The point nearest in x to an inner-area x; the lower index on a tie.
  int NearestPoint(int x) const;

  // Mouse input in client coordinates. Each returns TRUE when the points
  // changed (the control and its owner repaint).
  BOOL MouseDown(POINT pt, BOOL bShift);
  BOOL MouseMove(POINT pt, BOOL bShift);
  BOOL MouseUp(POINT pt, BOOL bShift, BOOL bCtrl);
  BOOL RightDown(POINT pt);
  BOOL HasCapture() const { return m_bCapture; }
  int DraggedPoint() const { return m_nDragged; }

  BOOL m_bMirrored = FALSE;

private:
  void InsertAt(POINT pt);
  BOOL MoveDragged(int x, int y);
  int Trace(int nPoints, POINT* points, int nMax, POINT* out) const;

  CurveTracer m_pfnTrace;
  int m_nPoints = 0;
  POINT m_ptPercent[16] = {};
  POINT m_ptPixels[16] = {};
  POINT m_ptTraced[kCurveTraceMax] = {};
  int m_nTraced = 0;
  int m_nDragged = -1;
  BOOL m_bCapture = FALSE;
  double m_dScaleX = 0.0;
  double m_dScaleY = 0.0;
  int m_nInnerW = 0;
  int m_nInnerH = 0;
};

class CCurveCtrl : public QWidget, public CWnd, public CCurveModel
{
public:
  explicit CCurveCtrl(CurveTracer trace, QWidget* parent = nullptr);
  // Places the control over the owner's placeholder rectangle (owner
  // coordinates), visible, with id IDC_CURVE_CTRL.
  BOOL Create(const QRect& rect, QWidget* parent, UINT nID = IDC_CURVE_CTRL);

  // Recomputes the scales from the client size and redraws; owners call it
  // after changing the points, before sampling.
  void OnPaint();
  void DrawCurve();
  // The control as it paints, at its size.
  QImage Render() const;

  void OnLButtonDown(UINT nFlags, POINT pt);
  void OnMouseMove(UINT nFlags, POINT pt);
  void OnLButtonUp(UINT nFlags, POINT pt);
  void OnRButtonDown(POINT pt);
  // The hint in the status bar while the cursor is inside the frame.
  BOOL OnSetCursor(POINT pt);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

private:
  void Notify(POINT pt);
  void Changed();
};
