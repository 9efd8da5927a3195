/*
 * Edits five curves, one at a time, on a single curve control and saves them to a file. The curves
 * live in the CChannelCurves base: ShowCurrent hands the current one to the control, and
 * TakeControlPoints reads the control's points back. Code that leaves or saves a curve calls
 * TakeControlPoints first, so that the base has the latest edits. OnInitDialog has to run after
 * the constructor, which builds the widgets but gives the control no curve.
 */
#include "color/gui/DensityAdjustDlg.h"

#include "color/gui/ColorFileChoice.h"
#include "imaging/CurveTrace.h"
#include "imaging/PaintHost.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "workbench/MyFileDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const DIALOGTEXT kTitle = {"Density Adjust", "浓度调整", "濃度調整"};
const DIALOGTEXT kChannel = {"&Channel", "通道(&C)", "通道(&C)"};
const DIALOGTEXT kAll = {"ALL", "全部", "全部"};
const DIALOGTEXT kCyan = {"Cyan", "青", "青"};
const DIALOGTEXT kMagenta = {"Magenta", "品红", "洋紅"};
const DIALOGTEXT kYellow = {"Yellow", "黄", "黃"};
const DIALOGTEXT kBlack = {"Black(K)", "黑(K)", "黑(K)"};
const DIALOGTEXT kInput = {"Input:", "输入:", "輸入:"};
const DIALOGTEXT kOutput = {"Output:", "输出:", "輸出:"};
const DIALOGTEXT kResetCurrent = {"Reset Current", "重置当前", "重設目前"};
const DIALOGTEXT kResetAll = {"Reset All", "全部重置", "全部重設"};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};
const DIALOGTEXT kSaveAs = {"Save As...", "另存为...", "另存新檔..."};
const DIALOGTEXT kOpenFileFail = {"Open File Fail!", "打开文件失败!", "開啟檔案失敗!"};

QPushButton* Button(QWidget* parent, int id, const DIALOGTEXT& text)
{
  auto* b = new QPushButton(DialogText(text), parent);
  b->setObjectName(QString::number(id));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one of them.
  b->setAutoDefault(false);
  return b;
}

int RoundPercent(double v)
{
  // The cast cuts toward zero, so a half is added away from zero first: 49.6 becomes 50.1 and then
  // 50. The clamp covers a mouse outside the plot, turning -3 into 0 and 104 into 100.
  return std::clamp(static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5), 0, 100);
}

} // namespace

CDensityAdjustDlg::CDensityAdjustDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_comboChannel = new QComboBox(this);
  m_comboChannel->setObjectName(QString::number(IDC_CHANNEL));
  // The item order is the channel number that indexes m_aCurves: ALL is 0, Cyan 1, Magenta 2,
  // Yellow 3 and Black 4.
  for (const DIALOGTEXT* t : {&kAll, &kCyan, &kMagenta, &kYellow, &kBlack})
    m_comboChannel->addItem(DialogText(*t));
  m_curveCtrl = new CCurveCtrl(TraceCurve, this);
  m_curveCtrl->setObjectName(QString::number(IDC_CURVE_CTRL));
  m_curveCtrl->setFixedSize(258, 258); // square: the height follows the width
  auto label = [this](int id) {
    auto* l = new QLabel(QStringLiteral("0"), this);
    l->setObjectName(QString::number(id));
    l->setMinimumWidth(40);
    return l;
  };
  m_pInput = label(115);
  m_pOutput = label(116);
  m_pInputPct = label(117);
  m_pOutputPct = label(119);

  auto* channel = new QGroupBox(DialogText(kChannel), this);
  (new QVBoxLayout(channel))->addWidget(m_comboChannel);
  auto* readouts = new QGridLayout;
  readouts->addWidget(new QLabel(DialogText(kInput), this), 0, 0);
  readouts->addWidget(m_pInput, 0, 1);
  readouts->addWidget(m_pInputPct, 0, 2);
  readouts->addWidget(new QLabel(DialogText(kOutput), this), 1, 0);
  readouts->addWidget(m_pOutput, 1, 1);
  readouts->addWidget(m_pOutputPct, 1, 2);

  QPushButton* save = Button(this, IDOK, kSave);
  QPushButton* saveAs = Button(this, IDC_SAVE_AS, kSaveAs);
  QPushButton* resetCurrent = Button(this, IDC_RESET_CURRENT, kResetCurrent);
  QPushButton* resetAll = Button(this, IDC_RESET_ALL, kResetAll);
  QPushButton* cancel = Button(this, IDCANCEL, kDialogCancel);
  auto* side = new QVBoxLayout;
  side->addWidget(channel);
  side->addLayout(readouts);
  side->addStretch();
  for (QPushButton* b : {resetCurrent, resetAll, save, saveAs, cancel})
    side->addWidget(b);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_curveCtrl);
  layout->addLayout(side);

  // The activated signal also comes when the item already shown is picked again; the curve is then
  // read back and shown once more.
  connect(m_comboChannel, &QComboBox::activated, this, [this] { OnSelChangeChannel(); });
  connect(resetCurrent, &QPushButton::clicked, this, [this] { OnResetCurrent(); });
  connect(resetAll, &QPushButton::clicked, this, [this] { OnResetAll(); });
  connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDensityAdjustDlg::OnInitDialog()
{
  m_comboChannel->setCurrentIndex(0);
  // Set by hand, because setCurrentIndex in code does not send the activated signal that leads to
  // OnSelChangeChannel.
  m_nChannel = 0;
  ShowCurrent();
}

void CDensityAdjustDlg::ShowCurrent()
{
  const int c = std::clamp(m_nChannel, 0, CURVE_COUNT - 1);
  m_curveCtrl->SetPoints(m_aCurves[c], m_anPointCount[c]);
  m_curveCtrl->OnPaint();
}

void CDensityAdjustDlg::TakeControlPoints()
{
  const int c = std::clamp(m_nChannel, 0, CURVE_COUNT - 1);
  POINT points[MAX_POINTS];
  int n = 0;
  m_curveCtrl->GetPoints(points, &n);
  // Bounds the copy into the curve's fixed array. The count is replaced along with the points, so
  // entries left over from a longer curve lie beyond it and are not used.
  n = std::clamp(n, 0, MAX_POINTS);
  std::copy(points, points + n, m_aCurves[c]);
  m_anPointCount[c] = n;
}

void CDensityAdjustDlg::OnCurveMouse(int x, int y)
{
  const int w = m_curveCtrl->InnerWidth(), h = m_curveCtrl->InnerHeight();
  // Both sizes are divisors below, so an empty plot leaves the readouts as they are.
  if (w <= 0 || h <= 0)
    return;
  m_pInput->setText(QString::number(static_cast<int>(x * 255.0 / w + 0.5)));
  // Pixel y grows downward while output grows upward, hence h - y. With h = 256 and y = 64 this is
  // 192 * 255 / 256 + 0.5 = 191.75, shown as 191, and the percentage is 75.
  m_pOutput->setText(QString::number(static_cast<int>((h - y) * 255.0 / h + 0.5)));
  m_pInputPct->setText(QStringLiteral("%1%").arg(RoundPercent(x * 100.0 / w)));
  m_pOutputPct->setText(QStringLiteral("%1%").arg(RoundPercent((h - y) * 100.0 / h)));
}

void CDensityAdjustDlg::OnSelChangeChannel()
{
  // Must come before m_nChannel changes: the control still holds the channel being left, and its
  // points would otherwise overwrite the newly chosen curve. The std::max below turns "no
  // selection" (-1) into channel 0.
  TakeControlPoints();
  m_nChannel = std::max(m_comboChannel->currentIndex(), 0);
  ShowCurrent();
}

void CDensityAdjustDlg::OnResetCurrent()
{
  m_nChannel = std::max(m_comboChannel->currentIndex(), 0);
  // The control's points are not taken back, since this curve is being replaced. The other
  // channels keep their edits, which were stored when each was left.
  ResetCurve(m_nChannel);
  ShowCurrent();
}

void CDensityAdjustDlg::OnResetAll()
{
  ResetAll();
  // m_nChannel is unchanged, so the same channel stays on show with its reset curve.
  ShowCurrent();
}

bool CDensityAdjustDlg::Save(const std::string& file)
{
  // SaveCurves returns 0 on success; other results bring the message and false.
  if (SaveCurves(file) == 0)
    return true;
  AfxMessageBox(DialogText(kOpenFileFail).toStdString(), MB_OK);
  return false;
}

void CDensityAdjustDlg::OnOK()
{
  TakeControlPoints();
  Save(m_strCurveFile);
}

void CDensityAdjustDlg::OnSaveAs()
{
  COLORFILECHOICE choice;
  choice.bOpen = false;
  choice.strDefExt = "cha";
  choice.strProposed = DefaultCurveFile(m_strSection);
  choice.strFilter = "cha File(*.cha)";
  choice.strPattern = "*.cha";
  choice.dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  const std::string path = ChooseColorFile(this, choice);
  // Leaving here, before TakeControlPoints, keeps the stored curves untouched when no file is
  // chosen.
  if (path.empty())
    return;
  TakeControlPoints();
  Save(path);
}

void CDensityAdjustDlg::closeEvent(QCloseEvent* e)
{
  QDialog::closeEvent(e);
  // The close box ends the tool that opened the dialog, once this event is over.
  PaintHost().PostToolCommand(745);
}
