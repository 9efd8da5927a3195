/*
 * Moves the colour-sample settings between the owner's structure and the controls. The owner fills
 * the structure and calls ShowSettings, and calls ReadSettings before it uses the values; in
 * between, the controls hold the newer state. Only a click on the check box makes the box do both
 * by itself.
 */
#include "color/gui/ColorCombineSample.h"

#include "platform/gui/ModalDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kPrint = {"Print Color Sample", "打印色样", "列印色樣"};
const DIALOGTEXT kLabels[6] = {{"Block Width:", "色块宽:", "色塊寬:"},
                               {"Block Height:", "色块高:", "色塊高:"},
                               {"Distance to image:", "与图像距离:", "與影像距離:"},
                               {"Font Size:", "字体大小:", "字型大小:"},
                               {"Space(Blocks):", "间距(色块):", "間距(色塊):"},
                               {"Space(Block to Font):", "间距(色块到文字):", "間距(色塊到文字):"}};
const DIALOGTEXT kPositions[4] = {{"Up", "上", "上"}, {"Down", "下", "下"}, {"Left", "左", "左"}, {"Right", "右", "右"}};

} // namespace

CColorSampleBox::CColorSampleBox(COLORSAMPLESETTINGS* settings, QWidget* parent)
  : QWidget(parent), m_pSettings(settings)
{
  m_pPrint = new QCheckBox(DialogText(kPrint), this);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 6; ++i)
  {
    m_pValue[i] = new QDoubleSpinBox(this);
    m_pValue[i]->setDecimals(2);
    // Block width and height 0.1 to 100 cm; the others as the fields take them.
    m_pValue[i]->setRange(i < 2 ? 0.1 : 0.0, i < 2 ? 100.0 : 1000.0);
    m_pValue[i]->setSuffix(QStringLiteral(" cm"));
    grid->addWidget(new QLabel(DialogText(kLabels[i]), this), i, 0);
    grid->addWidget(m_pValue[i], i, 1);
  }
  auto* positions = new QHBoxLayout;
  auto* group = new QButtonGroup(this);
  for (int p = 0; p < 4; ++p)
  {
    m_pPosition[p] = new QRadioButton(DialogText(kPositions[p]), this);
    // The group makes the four positions exclude one another.
    group->addButton(m_pPosition[p]);
    positions->addWidget(m_pPosition[p]);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pPrint);
  layout->addLayout(grid);
  layout->addLayout(positions);
  // clicked comes from the user only, so the setChecked in ShowSettings does not lead back here.
  // Reading first keeps sizes just typed, which ShowSettings would otherwise replace with the old
  // ones.
  connect(m_pPrint, &QCheckBox::clicked, this, [this](bool on) {
    ReadSettings();
    m_pSettings->bPrint = on;
    EnableColorSampleControls(on);
    ShowSettings();
  });
}

void CColorSampleBox::EnableColorSampleControls(bool enable)
{
  for (QDoubleSpinBox* v : m_pValue)
    v->setEnabled(enable);
  for (QRadioButton* r : m_pPosition)
    r->setEnabled(enable);
}

void CColorSampleBox::ShowSettings()
{
  const COLORSAMPLESETTINGS& s = *m_pSettings;
  // The order is that of kLabels and of the fields in ReadSettings; all three must change
  // together.
  const double values[6] = {s.dWidth, s.dHeight, s.dDistance, s.dFontSize, s.dGapBlocks, s.dGapBlockFont};
  for (int i = 0; i < 6; ++i)
    m_pValue[i]->setValue(values[i]);
  m_pPrint->setChecked(s.bPrint);
  // A position outside 0 to 3 leaves the buttons as they are.
  if (s.nPosition >= 0 && s.nPosition < 4)
    m_pPosition[s.nPosition]->setChecked(true);
}

void CColorSampleBox::ReadSettings()
{
  COLORSAMPLESETTINGS& s = *m_pSettings;
  double* fields[6] = {&s.dWidth, &s.dHeight, &s.dDistance, &s.dFontSize, &s.dGapBlocks, &s.dGapBlockFont};
  for (int i = 0; i < 6; ++i)
    *fields[i] = m_pValue[i]->value();
  s.bPrint = m_pPrint->isChecked();
  // With no button checked, nPosition keeps its value.
  for (int p = 0; p < 4; ++p)
    if (m_pPosition[p]->isChecked())
      s.nPosition = p;
}
