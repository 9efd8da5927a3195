#pragma once
// CView: a window showing a document. A view keeps a back buffer the size of
// its client area. Invalidate asks for OnDraw into that buffer; drawing done
// through a CClientDC (rubber bands with XOR or NOT) goes straight into the
// buffer and is shown without redrawing, so drawing it again erases it.
#include "platform/gui/Dc.h"
#include "platform/gui/Wnd.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

class CDocument;
class CMDIChildWnd;

class CView : public QWidget, public CWnd
{
public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  // Draws the whole view; pDC clips to what needs drawing.
  virtual void OnDraw(CDC* pDC) {}
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* pSender, long lHint, void* pHint) { Invalidate(); }
  // Called on the view that is deactivated and on the one activated, each
  // with both: pActivateView gains the focus, pDeactiveView loses it
  // (either may be nullptr, both the same view when a frame as a whole is
  // activated or deactivated).
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {}

  // Own handlers, then the document's.
  BOOL OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI) override;

  // Invalidated parts are drawn by OnDraw before the next paint.
  void InvalidateRect(const RECT* rc, BOOL bErase = TRUE) override;
  QImage* GetDrawingSurface() override;
  void FlushDrawing(int left, int top, int right, int bottom) override;
  void InvalidateView(const QRect& r);
  // Moves what is drawn inside rect (null: the whole view) by dx, dy, as the
  // system scrolls a window: content moved out of rect is lost, parts of
  // rect still waiting to be drawn move along, and the part the move
  // uncovers is marked to be drawn.
  void ScrollWindow(int dx, int dy, const RECT* rect = nullptr);

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

private:
  friend class CDocument;
  friend class CSplitterWnd;
  friend class CMDIChildWnd;
  friend class CDocTemplate;
  CDocument* m_pDocument = nullptr;
  QImage m_backBuffer;
  QRegion m_rgnInvalid; // to be drawn by OnDraw before the next paint
};

// Draws into a window's drawing surface; what was drawn is shown when the
// device context is destroyed.
class CClientDC : public CDC
{
public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

private:
  CWnd* m_pWnd;
  QImage m_scratch;
};
