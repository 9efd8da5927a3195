/*
 * Keeps the application's active-view pointer and workspace bars in step with view activation, and
 * draws the hair cross. Activation stores this view; deactivation and destruction clear the
 * pointer only while it still names this view, so a newer one is kept. While activation is
 * suppressed, or without an application, activation messages change nothing.
 */
#include "shell/OstrelView.h"

#include "shell/MainFrame.h"
#include "shell/OstrelApp.h"
#include "shell/OstrelDoc.h"
#include "shell/PrintInterfaceView.h"

COstrelView::COstrelView() = default;

COstrelView::~COstrelView()
{
  if (AfxGetApp() && theApp().m_pActiveView == this)
    theApp().m_pActiveView = nullptr;
}

COstrelDoc* COstrelView::GetDocument() const
{
  return dynamic_cast<COstrelDoc*>(CView::GetDocument());
}

void COstrelView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
  if (!AfxGetApp() || theApp().m_bSuppressActivation)
    return;
  if (bActivate)
  {
    theApp().m_pActiveView = this;
    theApp().SwitchWorkspaceBars(dynamic_cast<CPrintInterfaceView*>(this) != nullptr);
  }
  else
  {
    if (theApp().m_pActiveView == this && pActivateView != this)
      theApp().m_pActiveView = nullptr;
    // The window closed and no other took over: a job's bars must not
    // outlive the last job.
    if (!pActivateView && dynamic_cast<CPrintInterfaceView*>(this))
      if (auto* frame = dynamic_cast<CMainFrame*>(theApp().m_pMainWnd))
        frame->HideJobBarsWithoutJobs();
  }
}

void COstrelView::DrawHairCross(QPoint screenPoint)
{
  QPoint p = mapFromGlobal(screenPoint);
  CClientDC dc(this);
  CPen pen(PS_SOLID, 1, theApp().m_aRubberColors[theApp().m_nRubberLine & 7]);
  dc.SelectObject(&pen);
  dc.SetROP2(R2_XORPEN);
  dc.MoveTo(0, p.y());
  dc.LineTo(width(), p.y());
  dc.MoveTo(p.x(), 0);
  // The vertical line leaves out row p.y(): LineTo stops before its end point, so for y = 50 it
  // covers rows 0 to 49 and then 51 on. XORing the crossing pixel twice would erase it.
  dc.LineTo(p.x(), p.y());
  dc.MoveTo(p.x(), p.y() + 1);
  dc.LineTo(p.x(), height());
}
