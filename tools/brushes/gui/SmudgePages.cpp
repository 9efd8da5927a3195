/*
 * Builds the controls for two smudge tools and ties them directly to the tools' members: a change
 * handler stores the new value at once, so there is no apply step and cancelling restores no
 * settings. RefreshControls carries values the other way, from tool to controls, with signals
 * blocked so that a refresh does not count as an edit. Both constructors connect their handlers
 * first and then call it to show the tool's current state. The tools are held by reference and
 * must outlive their pages.
 */
#include "tools/brushes/gui/SmudgePages.h"

#include "tools/brushes/SmudgeStrokeTool.h"
#include "tools/brushes/SmudgeTool.h"
#include "tools/brushes/gui/BoxToolPages.h"
#include "tools/brushes/gui/BrushText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
const BRUSHTEXT kSmudgeCaption = {"Smudge", "涂抹", "塗抹"};
const BRUSHTEXT kStrokeCaption = {"Smuge", "涂抹笔划", "塗抹筆劃"};
// The index is also the button id and the value stored in m_nMode, so changing the order changes
// which mode each button sets.
const BRUSHTEXT kModes[3] = {{"Normal", "正常", "正常"}, {"Lighten", "变亮", "變亮"}, {"Dark", "变暗", "變暗"}};
const BRUSHTEXT kHardness = {"Hardness", "硬度", "硬度"};
const BRUSHTEXT kPressure = {"Pressure", "力度", "力度"};
const BRUSHTEXT kStylus = {"Stylus Pressure", "笔压", "筆壓"};
const BRUSHTEXT kSize = {"Size", "大小", "大小"};
const BRUSHTEXT kMode = {"Mode", "方式", "方式"};
const BRUSHTEXT kSoft = {"Soft", "柔和", "柔和"};
const BRUSHTEXT kEllipse = {"Ellipse", "椭圆", "橢圓"};
const BRUSHTEXT kCancel = {"Cancel", "取消", "取消"};

QString Percent(int v)
{
  return QString::number(v) + QLatin1Char('%');
}

QSlider* MakeSlider(QWidget* parent)
{
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(0, 100);
  s->setTickInterval(10);
  s->setTickPosition(QSlider::TicksBelow);
  s->setPageStep(20);
  return s;
}
} // namespace

// --- Smudge ----------------------------------------------------------------------------

CCmdSmudgeProperty::CCmdSmudgeProperty(CSmudgeTool& tool)
    : CPropertyPage(IDD, BrushText(kSmudgeCaption).toStdString()), m_tool(tool)
{
  auto* grid = new QGridLayout(this);
  auto* mode = new QGroupBox(BrushText(kMode), this);
  auto* modeBox = new QVBoxLayout(mode);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i)
  {
    m_pMode[i] = new QRadioButton(BrushText(kModes[i]), mode);
    group->addButton(m_pMode[i], i);
    modeBox->addWidget(m_pMode[i]);
  }
  grid->addWidget(mode, 0, 0, 1, 3);
  grid->addWidget(new QLabel(BrushText(kHardness), this), 1, 0);
  m_pHardness = MakeSlider(this);
  m_pHardnessText = new QLabel(this);
  m_pHardnessText->setMinimumWidth(36);
  grid->addWidget(m_pHardness, 1, 1);
  grid->addWidget(m_pHardnessText, 1, 2);
  grid->addWidget(new QLabel(BrushText(kPressure), this), 2, 0);
  m_pStrength = MakeSlider(this);
  m_pStrengthText = new QLabel(this);
  m_pStrengthText->setMinimumWidth(36);
  grid->addWidget(m_pStrength, 2, 1);
  grid->addWidget(m_pStrengthText, 2, 2);
  // The stylus options stay hidden and cleared: pressure has no effect.
  auto* stylus = new QGroupBox(BrushText(kStylus), this);
  auto* stylusBox = new QHBoxLayout(stylus);
  // Neither box has a handler: RefreshControls shows the tool's flags in them, but the page
  // doesn't write them back.
  m_pSize = new QCheckBox(BrushText(kSize), stylus);
  m_pPressure = new QCheckBox(BrushText(kPressure), stylus);
  stylusBox->addWidget(m_pSize);
  stylusBox->addWidget(m_pPressure);
  grid->addWidget(stylus, 3, 0, 1, 3);
  stylus->hide();
  // Spare height goes to the empty row below, which keeps the controls together at the top.
  grid->setRowStretch(4, 1);

  // idClicked comes from user clicks and not from setChecked, which is why RefreshControls can set
  // the radio buttons without blocking them.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_tool.m_nMode = id; });
  connect(m_pHardness, &QSlider::valueChanged, this, [this](int v) {
    m_tool.m_nHardness = v;
    m_pHardnessText->setText(Percent(v));
    // BuildProfile takes no argument, so the new hardness must be in the tool before the call. It
    // runs at every step of the slider.
    m_tool.BuildProfile();
  });
  // Strength is only stored; unlike hardness, it does not rebuild the profile.
  connect(m_pStrength, &QSlider::valueChanged, this, [this](int v) {
    m_tool.m_nStrength = v;
    m_pStrengthText->setText(Percent(v));
  });
  RefreshControls();
  // On opening the hardness shows as a bare number.
  m_pHardnessText->setText(QString::number(m_tool.m_nHardness));
}

void CCmdSmudgeProperty::RefreshControls()
{
  // The blocks last until the method returns. Without them, setting the hardness slider would
  // rebuild the tool's profile on a mere refresh.
  const QSignalBlocker a(m_pHardness), b(m_pStrength), c(m_pSize), d(m_pPressure);
  // The group is exclusive and ignores unchecking its current button; checking the new one is what
  // clears the old. A mode outside 0..2 would leave the previous choice showing.
  for (int i = 0; i < 3; ++i)
    m_pMode[i]->setChecked(m_tool.m_nMode == i);
  m_pHardness->setValue(m_tool.m_nHardness);
  m_pStrength->setValue(m_tool.m_nStrength);
  // The handlers that normally write these labels are blocked, so the text is set by hand.
  m_pHardnessText->setText(Percent(m_tool.m_nHardness));
  m_pStrengthText->setText(Percent(m_tool.m_nStrength));
  m_pSize->setChecked(m_tool.m_bSize);
  m_pPressure->setChecked(m_tool.m_bPressure);
}

// --- Smudge stroke ---------------------------------------------------------------------

// A window of its own, like the other tools' modeless dialogs: the tool owns
// it and may outlive the main window at exit.
CSmudgeStrokeDlg::CSmudgeStrokeDlg(CSmudgeStrokeTool& tool) : m_tool(tool)
{
  setWindowTitle(BrushText(kStrokeCaption));
  setModal(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(BrushText(kMode), this), 0, 0);
  m_pMode = new QSpinBox(this);
  m_pMode->setRange(0, 100);
  grid->addWidget(m_pMode, 0, 1);
  m_pSoft = new QCheckBox(BrushText(kSoft), this);
  m_pEllipse = new QCheckBox(BrushText(kEllipse), this);
  grid->addWidget(m_pSoft, 1, 0);
  grid->addWidget(m_pEllipse, 1, 1);
  m_pCancel = new QPushButton(BrushText(kCancel), this);
  grid->addWidget(m_pCancel, 2, 1);
  connect(m_pMode, &QSpinBox::valueChanged, this, [this](int v) { m_tool.m_nMode = v; });
  connect(m_pSoft, &QCheckBox::toggled, this, [this](bool on) { m_tool.m_bSoft = on; });
  // Ellipse goes through ChangeWithFeedback, which receives the assignment as a callable; Mode and
  // Soft are assigned directly.
  connect(m_pEllipse, &QCheckBox::toggled, this,
          [this](bool on) { ChangeWithFeedback(m_tool, [this, on] { m_tool.m_bEllipse = on; }); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Filled before show, so the window first appears with the tool's values.
  RefreshControls();
  show();
}

void CSmudgeStrokeDlg::RefreshControls()
{
  // Blocking also keeps a refresh of Ellipse from going through ChangeWithFeedback.
  const QSignalBlocker a(m_pMode), b(m_pSoft), c(m_pEllipse);
  m_pMode->setValue(m_tool.m_nMode);
  m_pSoft->setChecked(m_tool.m_bSoft);
  m_pEllipse->setChecked(m_tool.m_bEllipse);
}

void CSmudgeStrokeDlg::reject()
{
  // QDialog::reject is not called, so the dialog sends no rejected or finished signal; code that
  // waits for the end must rely on CancelToolDialog. Closing the window from its title bar also
  // arrives here, because QDialog's close event calls reject.
  hide();
  CancelToolDialog();
}
