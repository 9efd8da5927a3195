/*
 * Lets the user pick a blur radius and shows its effect in the view. Moving the slider only stores
 * the radius; the repaint comes from an event filter that sees mouse releases on the dialog and
 * its children. OK and Cancel both hide the dialog first and then hand over to the tool.
 */
#include "adjust/gui/GaussianBlurDlg.h"

#include "adjust/gui/AdjustDialog.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinApp.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
constexpr ADJUSTTEXT kTitle{"Gaussian blur", "高斯模糊", "高斯模糊"};
constexpr ADJUSTTEXT kRadius{"Radius", "半径", "半徑"};
constexpr ADJUSTTEXT kPixels{"pixels", "像素", "像素"};
} // namespace

CGaussianBlurDlg::CGaussianBlurDlg(CGaussianBlurTool& tool) : QDialog(AfxGetMainWnd(), Qt::Tool), m_tool(tool)
{
  using namespace adjusttext;
  setWindowTitle(AdjustText(kTitle));
  setModal(false);
  // Radius and slider are set to 1 separately, because the slider is not yet connected and would
  // not pass its value on.
  tool.m_settings.nRadius = 1;
  m_pSlider = new QSlider(Qt::Horizontal, this);
  SetDlgItemID(m_pSlider, 1138);
  m_pSlider->setRange(1, 100);
  m_pSlider->setValue(1);
  m_pSlider->setTickPosition(QSlider::TicksBelow);
  m_pSlider->setTickInterval(10);
  m_pSlider->setMinimumWidth(220);
  m_pPreview = new QCheckBox(AdjustText(kPreview), this);
  SetDlgItemID(m_pPreview, 1124);
  m_pPreview->setChecked(tool.m_settings.bPreview);
  m_pPixels = new QLineEdit(this);
  SetDlgItemID(m_pPixels, 1102);
  m_pPixels->hide();
  auto* pixels = new QLabel(AdjustText(kPixels), this);
  pixels->hide();
  m_pOK = new QPushButton(AdjustText(kOk), this);
  SetDlgItemID(m_pOK, 1);
  m_pOK->setDefault(true);
  m_pCancel = new QPushButton(AdjustText(kCancel), this);
  SetDlgItemID(m_pCancel, 2);

  auto* body = new QVBoxLayout(this);
  auto* radius = new QHBoxLayout;
  radius->addWidget(new QLabel(AdjustText(kRadius), this));
  radius->addWidget(m_pSlider, 1);
  radius->addWidget(m_pPixels);
  radius->addWidget(pixels);
  body->addLayout(radius);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pPreview);
  buttons->addStretch();
  buttons->addWidget(m_pOK);
  buttons->addWidget(m_pCancel);
  body->addLayout(buttons);

  // No repaint here: a drag emits many values, and the view follows once on release.
  connect(m_pSlider, &QSlider::valueChanged, this, [this](int v) { m_tool.m_settings.nRadius = v; });
  connect(m_pPreview, &QCheckBox::toggled, this, [this](bool on) {
    m_tool.m_settings.bPreview = on;
    m_tool.RefreshView();
  });
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Releases reach the dialog's filter before the control under the mouse.
  for (QWidget* w : findChildren<QWidget*>())
    w->installEventFilter(this);
  // findChildren does not return the dialog itself, so it gets its own filter. A control created
  // after this loop would need one too.
  installEventFilter(this);
}

bool CGaussianBlurDlg::eventFilter(QObject* watched, QEvent* event)
{
  // OK and Cancel are left out, since their clicks end the preview anyway. The event is passed on,
  // so the control under the mouse still handles its release; by then valueChanged has already
  // stored the dragged radius.
  if (event->type() == QEvent::MouseButtonRelease && watched != m_pOK && watched != m_pCancel)
    m_tool.RefreshView();
  return QDialog::eventFilter(watched, event);
}

void CGaussianBlurDlg::OnOK()
{
  hide();
  m_tool.m_settings.nRadius = m_pSlider->value();
  m_tool.OnOK();
}

void CGaussianBlurDlg::reject()
{
  // Replaces the base reject, so Esc ends the tool just as the button does.
  hide();
  m_tool.OnCancel();
}
