/*
 * Builds the pages of the soft brush, the pressure pen and the spray and ties their controls to
 * the tools. Each constructor creates and connects its controls, then calls RefreshControls, which
 * copies the tool's state into them with the sliders' and check boxes' signals blocked, so that
 * loading a value does not write it back. User changes go the other way: the soft brush and spray
 * handlers store straight into the settings, while the pressure pen's box sends the tool a key.
 * The pages and their handlers hold references to the tool, so it must outlive them.
 */
#include "tools/brushes/gui/BrushPages.h"

#include "imaging/AppState.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/BrushText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <functional>

namespace
{
const BRUSHTEXT kBrushCaption = {"Brush Property", "画笔属性", "畫筆屬性"};
const BRUSHTEXT kPencilCaption = {"Pressure Pen", "压感笔", "壓感筆"};
const BRUSHTEXT kSprayCaption = {"Spray", "喷枪", "噴槍"};
const BRUSHTEXT kSpacing = {"Spacing", "间距", "間距"};
const BRUSHTEXT kHardness = {"Hardness", "硬度", "硬度"};
const BRUSHTEXT kMinDiameter = {"Min Diameter", "最小直径", "最小直徑"};
const BRUSHTEXT kStylus = {"Stylus Pressure", "笔压", "筆壓"};
const BRUSHTEXT kSize = {"Size", "大小", "大小"};
const BRUSHTEXT kColor = {"Color", "颜色", "顏色"};
const BRUSHTEXT kMode = {"Mode", "模式", "模式"};
// The index is the value of m_nMode and the id of the radio button, so reordering the entries
// would change what a stored mode means.
const BRUSHTEXT kModes[3] = {{"Normal", "正常", "正常"}, {"Lighten", "变亮", "變亮"}, {"Darken", "变暗", "變暗"}};

QString Percent(int v)
{
  return QString::number(v) + QLatin1Char('%');
}

// A slider of the range with page size 20, its number beside it; moving it
// calls changed with the new value.
BRUSHSLIDER AddSlider(QWidget* page, QGridLayout* grid, int row, const QString& label, int lo, int hi, int tick,
                      std::function<void(int)> changed, QLabel** labelOut = nullptr)
{
  BRUSHSLIDER s;
  auto* name = new QLabel(label, page);
  s.slider = new QSlider(Qt::Horizontal, page);
  // The range is set before valueChanged is connected. Qt moves the initial 0 up to lo when lo is
  // greater, and with the handler already attached that move would overwrite the tool's setting.
  s.slider->setRange(lo, hi);
  s.slider->setPageStep(20);
  s.slider->setTickInterval(tick);
  s.value = new QLabel(page);
  s.value->setMinimumWidth(36);
  grid->addWidget(name, row, 0);
  grid->addWidget(s.slider, row, 1);
  grid->addWidget(s.value, row, 2);
  QLabel* text = s.value;
  QObject::connect(s.slider, &QSlider::valueChanged, page, [text, changed](int v) {
    text->setText(Percent(v));
    changed(v);
  });
  if (labelOut)
    *labelOut = name;
  return s;
}

// Loads a value without calling the slider's handler. The blocked handler cannot update the
// number, so it is written here, read back from the slider after clamping: a spacing of 400 on the
// range 1 to 300 shows as 300%, while the setting itself stays 400.
void SetSlider(const BRUSHSLIDER& s, int v)
{
  const QSignalBlocker block(s.slider);
  s.slider->setValue(v);
  s.value->setText(Percent(s.slider->value()));
}

// The tablet flag is read once, when the box is made. A disabled box still shows the stored
// setting, since RefreshControls sets its check mark regardless.
QCheckBox* AddPressureBox(QWidget* page, QVBoxLayout* box, const QString& text)
{
  auto* check = new QCheckBox(text, page);
  check->setEnabled(AppState().m_bTablet != FALSE);
  box->addWidget(check);
  return check;
}
} // namespace

// --- Soft brush --------------------------------------------------------------------

CCmdPenBrushProperty::CCmdPenBrushProperty(CPenBrushTool& tool)
    : CPropertyPage(IDD, BrushText(kBrushCaption).toStdString()), m_tool(tool)
{
  CPenBrushSettings& s = tool.Settings();
  auto* grid = new QGridLayout(this);
  // Run after each change of diameter, hardness or minimum diameter, and after the new value is
  // stored, since the build works on the settings. Spacing and opacity are stored without it.
  const auto rebuild = [&s] { s.BuildHardnessProfile(); };
  // Diameter and opacity are set on the pen bar; their sliders stay hidden.
  m_diameter = AddSlider(this, grid, 0, QString(), 4, 200, 2, [&s, rebuild](int v) {
    s.m_nDiameter = v;
    rebuild();
  });
  m_spacing = AddSlider(this, grid, 1, BrushText(kSpacing), 1, 300, 1, [&s](int v) { s.m_nSpacing = v; });
  m_hardness = AddSlider(this, grid, 2, BrushText(kHardness), 0, 100, 1, [&s, rebuild](int v) {
    s.m_nHardness = v;
    rebuild();
  });
  m_opacity = AddSlider(this, grid, 3, QString(), 0, 100, 1, [&s](int v) { s.m_nOpacity = v; });
  m_minDiameter = AddSlider(
      this, grid, 4, BrushText(kMinDiameter), 10, 100, 2,
      [&s, rebuild](int v) {
        s.m_nMinDiameter = v;
        rebuild();
      },
      &m_pMinLabel);
  // AddSlider fills all three columns of a row, so each position here holds a widget. The hidden
  // sliders are still loaded by RefreshControls.
  for (int row : {0, 3})
    for (int col = 0; col < 3; ++col)
      grid->itemAtPosition(row, col)->widget()->hide();

  auto* stylus = new QGroupBox(BrushText(kStylus), this);
  auto* stylusBox = new QVBoxLayout(stylus);
  m_pSize = AddPressureBox(stylus, stylusBox, BrushText(kSize));
  grid->addWidget(stylus, 5, 0, 1, 3);
  // The size box decides whether the minimum diameter means anything.
  connect(m_pSize, &QCheckBox::toggled, this, [this, &s](bool on) {
    // The flag must be stored first: RefreshControls sets the box from it, so the other order
    // would put the box back to its old state.
    s.m_bSize = on;
    RefreshControls();
  });

  auto* mode = new QGroupBox(BrushText(kMode), this);
  auto* modeBox = new QVBoxLayout(mode);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i)
  {
    m_pMode[i] = new QRadioButton(BrushText(kModes[i]), mode);
    group->addButton(m_pMode[i], i);
    modeBox->addWidget(m_pMode[i]);
  }
  // idClicked comes only from the user's click, not from setChecked, which is why RefreshControls
  // can select a mode without blocking the group.
  connect(group, &QButtonGroup::idClicked, this, [&s](int id) { s.m_nMode = id; });
  grid->addWidget(mode, 6, 0, 1, 3);
  grid->setRowStretch(7, 1);
  // Every new brush starts with a minimum diameter of 30 percent.
  s.m_nMinDiameter = 30;
  RefreshControls();
}

// Needs every control to exist, so the constructor calls it last. It also runs on each toggle of
// the size box, to show or hide the minimum diameter row.
void CCmdPenBrushProperty::RefreshControls()
{
  const CPenBrushSettings& s = m_tool.Settings();
  SetSlider(m_diameter, s.m_nDiameter);
  SetSlider(m_spacing, s.m_nSpacing);
  SetSlider(m_hardness, s.m_nHardness);
  SetSlider(m_opacity, s.m_nOpacity);
  SetSlider(m_minDiameter, s.m_nMinDiameter);
  {
    const QSignalBlocker block(m_pSize);
    m_pSize->setChecked(s.m_bSize != FALSE);
  }
  // A mode outside 0 to 2 would index past the three buttons; it leaves the selection as it was.
  if (s.m_nMode >= 0 && s.m_nMode < 3)
    m_pMode[s.m_nMode]->setChecked(true);
  const bool sized = s.m_bSize != FALSE;
  // Only the display changes: with the size box off, the minimum diameter keeps its value and
  // comes back when the box is checked again.
  m_pMinLabel->setVisible(sized);
  m_minDiameter.slider->setVisible(sized);
  m_minDiameter.value->setVisible(sized);
}

// --- Pressure pen --------------------------------------------------------------------

CCmdPencilProperty::CCmdPencilProperty(CPencilTool& tool)
    : CPropertyPage(IDD, BrushText(kPencilCaption).toStdString()), m_tool(tool)
{
  auto* layout = new QVBoxLayout(this);
  auto* stylus = new QGroupBox(BrushText(kStylus), this);
  auto* stylusBox = new QVBoxLayout(stylus);
  m_pSize = AddPressureBox(stylus, stylusBox, BrushText(kSize));
  layout->addWidget(stylus);
  layout->addStretch(1);
  // The box and the keys share one toggle: a click is the key P.
  connect(m_pSize, &QCheckBox::clicked, this, [this] { m_tool.OnKeyDown('P', 1, 0); });
  RefreshControls();
}

// Takes the check mark from the tool's own flag. setChecked does not emit clicked, so this cannot
// send the tool another P.
void CCmdPencilProperty::RefreshControls()
{
  const QSignalBlocker block(m_pSize);
  m_pSize->setChecked(m_tool.m_bSize != FALSE);
}

// --- Spray --------------------------------------------------------------------------------

CCmdSprayProperty::CCmdSprayProperty(CSprayTool& tool)
    : CPropertyPage(IDD, BrushText(kSprayCaption).toStdString()), m_tool(tool)
{
  SPRAYSETTINGS& s = tool.m_settings;
  auto* grid = new QGridLayout(this);
  m_spacing = AddSlider(this, grid, 0, BrushText(kSpacing), 1, 300, 1, [&s](int v) { s.m_nSpacing = v; });
  // Unlike the spacing, the hardness is also announced to the tool. It is stored before the
  // notification, so a handler that reads the settings finds the new value.
  m_hardness = AddSlider(this, grid, 1, BrushText(kHardness), 0, 100, 1, [this, &s](int v) {
    s.m_nHardness = v;
    m_tool.OnNotify(TOOL_NOTIFY_SPRAY, 0, 0);
  });
  auto* stylus = new QGroupBox(BrushText(kStylus), this);
  auto* stylusBox = new QVBoxLayout(stylus);
  m_pSize = AddPressureBox(stylus, stylusBox, BrushText(kSize));
  m_pColor = AddPressureBox(stylus, stylusBox, BrushText(kColor));
  connect(m_pSize, &QCheckBox::toggled, this, [&s](bool on) { s.m_bSize = on; });
  connect(m_pColor, &QCheckBox::toggled, this, [&s](bool on) { s.m_bColor = on; });
  grid->addWidget(stylus, 2, 0, 1, 3);
  grid->setRowStretch(3, 1);
  RefreshControls();
}

void CCmdSprayProperty::RefreshControls()
{
  SetSlider(m_spacing, m_tool.m_settings.m_nSpacing);
  SetSlider(m_hardness, m_tool.m_settings.m_nHardness);
  // Both blockers last to the end of the function and keep the toggled handlers from running while
  // the boxes are loaded.
  const QSignalBlocker b1(m_pSize), b2(m_pColor);
  m_pSize->setChecked(m_tool.m_settings.m_bSize != FALSE);
  m_pColor->setChecked(m_tool.m_settings.m_bColor != FALSE);
}
