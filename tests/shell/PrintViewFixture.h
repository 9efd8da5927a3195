#pragma once
// An offscreen main window with a new print job whose view has a known size,
// zoom and scroll, and a fresh redraw of it into an image.
#include "platform/gui/Dc.h"
#include "shell/MainFrame.h"
#include "tests/shell/NewJobFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>

#include <cmath>

class PrintViewFixture : public NewJobFixture
{
protected:
  void SetUp() override
  {
    ShellFixture::SetUp();
    StartWithNewJob();
    if (HasFatalFailure())
      return;
    Resize(kWidth, kHeight);
    m_view->SetZoom(1.0);
    m_view->OnHScroll(6 /* SB_LEFT */, 0);
    m_view->OnVScroll(6 /* SB_TOP */, 0);
  }

  // Gives the view a client area of cx x cy.
  void Resize(int cx, int cy)
  {
    RECT rc;
    m_view->GetClientRect(&rc);
    const QSize old = m_view->size();
    m_view->resize(m_view->width() + cx - rc.right, m_view->height() + cy - rc.bottom);
    // A hidden widget gets its resize event only when shown.
    if (!m_view->isVisible())
    {
      QResizeEvent e(m_view->size(), old);
      QCoreApplication::sendEvent(m_view, &e);
    }
  }

  // Shows the main window (a hidden view draws no back buffer) with the
  // view at kWidth x kHeight.
  void ShowView()
  {
    m_view->window()->show();
    QCoreApplication::processEvents();
    Resize(kWidth, kHeight);
    QCoreApplication::processEvents();
  }

  // The whole view (m_view when none is named) drawn afresh.
  QImage Draw(CPrintInterfaceView* view = nullptr)
  {
    if (!view)
      view = m_view;
    RECT rc;
    view->GetClientRect(&rc);
    QImage image(rc.right, rc.bottom, QImage::Format_RGB32);
    image.fill(Qt::gray);
    CDC dc(&image);
    view->OnDraw(&dc);
    return image;
  }

  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
};
