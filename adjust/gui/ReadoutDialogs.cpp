/*
 * Runs two modal dialogs that edit separate bit fields of one flag word, passed in by pointer.
 * Each Run function unpacks the word into the dialog's members, OnInitDialog copies these to the
 * controls, and accept copies the controls back. Only a result of IDOK packs the members into the
 * word. The members must be set before OnInitDialog, or the controls would show the defaults.
 */
#include "adjust/gui/ReadoutDialogs.h"

#include "platform/gui/ModalDialog.h"
#include "platform/gui/View.h"
#include "workbench/ProgramState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kMetricTitle = {"Image Metric", "图像度量", "影像度量"};
const DIALOGTEXT kColorTitle = {"Color Infomation", "颜色信息", "顏色資訊"};
const int kUnitIds[4] = {1026, 1027, 1052, 1053};
const char* const kReadouts[5] = {"RGB", "HLS", "HSB", "CMYK", "Lab"};
constexpr int kFirstReadoutBit = 4;

// A group of controls over an OK button at its right, as the templates lay
// them out.
QVBoxLayout* FrameWithOk(QDialog* dlg)
{
  auto* group = new QGroupBox(dlg);
  auto* inner = new QVBoxLayout(group);
  auto* ok = new QPushButton(DialogText(kDialogOk), dlg);
  ok->setDefault(true);
  ok->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* top = new QVBoxLayout(dlg);
  top->addWidget(group);
  top->addLayout(buttons);
  top->setSizeConstraint(QLayout::SetFixedSize);
  // Wide enough for the caption in every language.
  group->setMinimumWidth(160);
  // The caller adds its controls to this inner layout; the fixed-size constraint then makes the
  // dialog fit them.
  return inner;
}

void RepaintActiveView()
{
  if (CProgramState* app = ProgramState(); app && app->m_pActiveView)
    app->m_pActiveView->Invalidate(TRUE);
}

} // namespace

// Values 8..15 stand for -8..-1: a field of 15 gives -1, which checks no radio button, and 3 stays
// 3.
int GetUnitIndex(int units)
{
  const int field = units & 0xF;
  return field >= 8 ? field - 16 : field;
}

// The mask keeps a negative index inside the field: -1 is stored as 15 and reads back as -1. With
// units 0x53 and index 2 the result is 0x52.
int SetUnitIndex(int units, int index)
{
  return (units & ~0xF) | (index & 0xF);
}

CImageMetricDlg::CImageMetricDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kMetricTitle));
  QVBoxLayout* inner = FrameWithOk(this);
  for (int i = 0; i < 4; ++i)
  {
    m_apUnit[i] = new QRadioButton(DialogText(kLengthUnitTexts[i]), this);
    m_apUnit[i]->setObjectName(QString::number(kUnitIds[i]));
    inner->addWidget(m_apUnit[i]);
  }
}

void CImageMetricDlg::OnInitDialog()
{
  for (int i = 0; i < 4; ++i)
    m_apUnit[i]->setChecked(i == m_nUnit);
}

// With no button checked m_nUnit keeps its value, so OK does not invent a unit.
void CImageMetricDlg::accept()
{
  for (int i = 0; i < 4; ++i)
    if (m_apUnit[i]->isChecked())
      m_nUnit = i;
  QDialog::accept();
}

CColorInfoDlg::CColorInfoDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kColorTitle));
  QVBoxLayout* inner = FrameWithOk(this);
  for (int i = 0; i < 5; ++i)
  {
    m_apShow[i] = new QCheckBox(QString::fromLatin1(kReadouts[i]), this);
    m_apShow[i]->setObjectName(QString::number(IDC_RGB + i));
    inner->addWidget(m_apShow[i]);
  }
}

// Ties a readout's place in the bit order to its member, which is declared in another order. The
// index is not checked and must be 0..4.
BOOL* CColorInfoDlg::Member(int bit)
{
  BOOL* members[5] = {&m_bRGB, &m_bHLS, &m_bHSB, &m_bCMYK, &m_bLab};
  return members[bit];
}

// For units 0x52 bits 4 and 6 are set, so RGB and HSB become 1 and the other three 0.
void CColorInfoDlg::SetFromUnits(int units)
{
  for (int i = 0; i < 5; ++i)
    *Member(i) = (units >> (kFirstReadoutBit + i)) & 1;
}

// Bits outside 4..8 pass through unchanged: with only Lab set, 0x52 becomes 0x102, and the unit 2
// survives.
int CColorInfoDlg::ApplyToUnits(int units)
{
  for (int i = 0; i < 5; ++i)
  {
    const int bit = 1 << (kFirstReadoutBit + i);
    units = *Member(i) ? units | bit : units & ~bit;
  }
  return units;
}

void CColorInfoDlg::OnInitDialog()
{
  for (int i = 0; i < 5; ++i)
    m_apShow[i]->setChecked(*Member(i));
}

void CColorInfoDlg::accept()
{
  for (int i = 0; i < 5; ++i)
    *Member(i) = m_apShow[i]->isChecked();
  QDialog::accept();
}

int RunImageMetricCommand(int* units, QWidget* parent)
{
  CImageMetricDlg dlg(parent);
  dlg.m_nUnit = GetUnitIndex(*units);
  dlg.OnInitDialog();
  const int result = RunModalDialog(&dlg);
  // A dialog closed without OK leaves the unit as it was.
  if (result == IDOK)
  {
    *units = SetUnitIndex(*units, dlg.m_nUnit);
    RepaintActiveView();
  }
  return result;
}

int RunColorInfoCommand(int* units, QWidget* parent)
{
  CColorInfoDlg dlg(parent);
  dlg.SetFromUnits(*units);
  dlg.OnInitDialog();
  const int result = RunModalDialog(&dlg);
  // The word is read again after the dialog has run, so the other bits are kept as they stand now.
  if (result == IDOK)
    *units = dlg.ApplyToUnits(*units);
  return result;
}
