/*
 * Turns the main frame's zoom box text into this view's whole-number zoom factor.
 */
#include "shell/PrintInterfaceView.h"

#include "shell/MainFrame.h"
#include "shell/OstrelApp.h"

#include <QComboBox>

void CPrintInterfaceView::ApplyZoomComboText()
{
  auto* frame = dynamic_cast<CMainFrame*>(theApp().m_pMainWnd);
  if (frame && frame->m_pZoomCombo)
  {
    double x = frame->m_pZoomCombo->currentText().remove(QLatin1Char('%')).toDouble();
    if (x == 0)
      x = 6.25;
    // 200 gives 2, 150 gives 1, and unreadable text, taken as 6.25, gives -16.
    m_nZoom = x / 100 >= 1 ? static_cast<int>(x / 100) : -static_cast<int>(100 / x);
  }
  theApp().m_bZoomTextEdited = FALSE;
  setFocus();
}
