/*
 * Lets the user define paper and ink colours by hand, and draws what CManualInkModel derives from
 * them. Entry 0 of the model is the paper and entries from 1 up are inks; Selection() turns the
 * chosen list item into that number for the handlers. A wheel pick, a curve drag or a light ink
 * setting goes to the model first, and if it is accepted the curve control, the ten-cell strip,
 * the swatch and the readouts are refreshed from the model's points. The model must be assigned
 * before OnInitDialog(), because the ink list is built from its names. The dialog edits its own
 * copy, which reaches the caller only after OK.
 */
#include "color/gui/ManualInkMeasureDlg.h"

#include "color/gui/ColorWheelWnd.h"
#include "color/gui/CurveDisplayCtrl.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintHost.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

const DIALOGTEXT kTitle = {"Manual Measure Colors Of Inks", "手动测量墨水颜色", "手動測量墨水顏色"};
const DIALOGTEXT kPaper = {"Paper", "纸张", "紙張"};
const DIALOGTEXT kLightInk = {"LightInk", "浅色墨", "淺色墨"};
const DIALOGTEXT kMainInk = {"MainInk:", "主墨:", "主墨:"};
const DIALOGTEXT kRatio = {"Ratio:", "比例:", "比例:"};
const DIALOGTEXT kLight = {"Light:", "亮度:", "亮度:"};
const DIALOGTEXT kReset = {"Reset", "复位", "重設"};
const DIALOGTEXT kLoad = {"LOAD", "读取", "讀取"};
const DIALOGTEXT kSave = {"SAVE", "保存", "儲存"};
const DIALOGTEXT kPaperTooDark = {"Light value of Paper must > Ink's,Please Retry!",
                                  "纸张的亮度必须大于墨水的亮度，请重试!", "紙張的亮度必須大於墨水的亮度，請重試!"};
const DIALOGTEXT kInkTooLight = {"Light value of Ink must < Paper's,Please Retry!",
                                 "墨水的亮度必须小于纸张的亮度，请重试!", "墨水的亮度必須小於紙張的亮度，請重試!"};
const DIALOGTEXT kRatioRange = {"The value of Ratio must be 0 -- 9999,Retry!", "比例的值必须在 0 -- 9999 之间，请重试!",
                                "比例的值必須在 0 -- 9999 之間，請重試!"};
const DIALOGTEXT kNoMainInk = {"Please First Select Color Of MainInk!", "请先选择主墨的颜色!", "請先選擇主墨的顏色!"};
const DIALOGTEXT kError = {"Error!", "错误!", "錯誤!"};
const DIALOGTEXT kNoData = {"No Data Exist", "没有数据", "沒有資料"};
const DIALOGTEXT kFileError = {"No Data Exist Or File Data Error", "没有数据或文件数据错误", "沒有資料或檔案資料錯誤"};
// "Ink " + name + this.
const DIALOGTEXT kSuspect = {":Data(light) May Be Error!Continue Save?", ":数据(亮度)可能有误!继续保存?",
                             ":資料(亮度)可能有誤!繼續儲存?"};
// These names, kReadoutIds and the values in ShowReadouts() share one index order. The slider
// handlers also write to index 3, L, directly, so reordering means changing all of them.
const char* const kReadoutNames[8] = {"R", "G", "B", "L", "H", "S", "a", "b"};
constexpr int kReadoutIds[8] = {1506, 1507, 1508, 1512, 1509, 1036, 1511, 1513};

// Returns void so that a handler can report and leave in one statement, as in return Say(...).
void Say(const DIALOGTEXT& text)
{
  AfxMessageBox(DialogText(text).toStdString(), MB_OK);
}

// A frame painted by its owner.
class CPaintedBox : public QWidget
{
public:
  CPaintedBox(QWidget* parent, int w, int h, std::function<void(QPainter&)> paint)
    : QWidget(parent), m_paint(std::move(paint))
  {
    setFixedSize(w, h);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, width() - 1, height() - 1);
    // Runs after the frame is drawn, so whatever the callback fills covers the frame there.
    m_paint(p);
  }

private:
  std::function<void(QPainter&)> m_paint;
};

QColor ToQColor(COLORREF c)
{
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF LabColour(const LabColor& c)
{
  BYTE bgr[3];
  LabToBgr(c.L, c.a, c.b, bgr);
  // LabToBgr() stores blue first, while RGB() takes red first, hence the reversed indices.
  return RGB(bgr[2], bgr[1], bgr[0]);
}

} // namespace

// Builds and connects the widgets only. The ink list stays empty until OnInitDialog(), since the
// model has not been assigned yet.
CManualInkMeasureDlg::CManualInkMeasureDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pWheel = new CColorWheelWnd(this);
  // The wheel and the slider must start at the same lightness, because a pick combines the
  // slider's L with the wheel's a and b.
  m_pWheel->m_nLightness = m_nSlider;
  m_pWheel->m_onPicked = [this](COLORREF colour, int hue) { OnWheelColorPicked(colour, hue); };
  m_pCurve = new CCurveDisplayCtrl(this);
  m_pCurve->setFixedSize(240, 240); // square
  m_pCurve->SetClientSize(240, 240);
  // A straight falling line, shown until an ink's own curve is loaded.
  const POINT start[] = {{0, 100}, {50, 50}, {100, 0}};
  m_pCurve->SetPoints(start, 3);
  m_pCurve->m_onPointMoved = [this](int step, int y) { OnCurvePointMoved(step, y); };
  m_pCurve->m_onChanged = [this] { OnCurveChanged(); };
  m_pSlider = new QSlider(Qt::Vertical, this);
  m_pSlider->setObjectName(QStringLiteral("1505"));
  m_pSlider->setRange(0, 100);
  m_pSlider->setPageStep(5);
  // Puts 0 at the top and 100 at the bottom, so moving the thumb up lowers the lightness.
  m_pSlider->setInvertedAppearance(true);
  m_pSlider->setValue(m_nSlider);
  connect(m_pSlider, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderPageStepSub)
      OnPageUp();
    else if (action == QAbstractSlider::SliderPageStepAdd)
      OnPageDown();
  });
  // Dragging updates only the numbers; the wheel is repainted once, when the thumb is released.
  connect(m_pSlider, &QSlider::sliderMoved, this, [this](int v) { OnThumbTrack(v); });
  connect(m_pSlider, &QSlider::sliderReleased, this, [this] { m_pWheel->update(); });

  auto* readouts = new QGridLayout;
  for (int i = 0; i < 8; ++i)
  {
    m_pReadout[i] = new QLineEdit(this);
    m_pReadout[i]->setObjectName(QString::number(kReadoutIds[i]));
    m_pReadout[i]->setReadOnly(true);
    m_pReadout[i]->setFixedWidth(48);
    // Two readouts to a row, each a label followed by its field. For i = 5 (S) that gives row 2,
    // label in column 2 and field in column 3.
    readouts->addWidget(new QLabel(QString::fromLatin1(kReadoutNames[i]), this), i / 2, (i % 2) * 2);
    readouts->addWidget(m_pReadout[i], i / 2, (i % 2) * 2 + 1);
  }
  // Matches the initial m_nSlider, since the slider handlers have not run yet.
  m_pReadout[3]->setText(QStringLiteral("65"));

  m_pInks = new QComboBox(this);
  m_pInks->setObjectName(QStringLiteral("1515"));
  m_pLightInk = new QCheckBox(DialogText(kLightInk), this);
  m_pLightInk->setObjectName(QStringLiteral("1516"));
  m_pMainInk = new QComboBox(this);
  m_pMainInk->setObjectName(QStringLiteral("1523"));
  m_pRatio = new QLineEdit(QStringLiteral("0"), this);
  m_pRatio->setObjectName(QStringLiteral("1517"));
  m_pSections = new QComboBox(this);
  m_pSections->setObjectName(QStringLiteral("1528"));
  // Appears only while a section is being chosen: OnLoad() shows it and OnSelchangeSection() hides
  // it.
  m_pSections->hide();
  m_pReset = new QPushButton(DialogText(kReset), this);
  m_pReset->setObjectName(QStringLiteral("1141"));
  // None of the five buttons is auto-default, so Enter in the ratio field neither presses one nor
  // closes the dialog.
  m_pReset->setAutoDefault(false);
  auto* load = new QPushButton(DialogText(kLoad), this);
  auto* save = new QPushButton(DialogText(kSave), this);
  load->setAutoDefault(false);
  save->setAutoDefault(false);
  m_pStep = new QLabel(QStringLiteral("0"), this);
  m_pLight = new QLabel(QStringLiteral("0"), this);
  m_pStrip = new CPaintedBox(this, 308, 90, [this](QPainter& p) {
    if (m_bStrip)
      for (int j = 0; j < 10; ++j)
        p.fillRect(30 * j + 4, 0, 30, 90, ToQColor(m_strip[j]));
  });
  m_pSwatch = new CPaintedBox(this, 112, 90, [this](QPainter& p) {
    if (m_bStrip)
      p.fillRect(0, 0, 112, 90, ToQColor(m_currentColor));
  });

  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);

  auto* inks = new QGridLayout;
  inks->addWidget(m_pInks, 0, 0, 1, 2);
  inks->addWidget(m_pLightInk, 1, 0, 1, 2);
  inks->addWidget(new QLabel(DialogText(kMainInk), this), 2, 0);
  inks->addWidget(m_pMainInk, 2, 1);
  inks->addWidget(new QLabel(DialogText(kRatio), this), 3, 0);
  inks->addWidget(m_pRatio, 3, 1);
  inks->addWidget(m_pSections, 4, 0, 1, 2);
  auto* drag = new QHBoxLayout;
  drag->addWidget(new QLabel(DialogText(kRatio), this));
  drag->addWidget(m_pStep);
  drag->addWidget(new QLabel(DialogText(kLight), this));
  drag->addWidget(m_pLight);
  auto* right = new QVBoxLayout;
  right->addWidget(m_pCurve);
  right->addLayout(drag);
  right->addLayout(inks);
  auto* top = new QHBoxLayout;
  top->addWidget(m_pWheel);
  top->addWidget(m_pSlider);
  top->addLayout(readouts);
  top->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pStrip);
  buttons->addWidget(m_pSwatch);
  buttons->addStretch();
  for (QPushButton* b : {m_pReset, load, save, ok, cancel})
    buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  // The signals used here, activated, clicked and textEdited, come from user actions only.
  // Handlers can therefore set these widgets from code without calling each other again.
  connect(m_pInks, &QComboBox::activated, this, [this] { OnSelchangeInk(); });
  connect(m_pLightInk, &QCheckBox::clicked, this, [this] { OnLightInk(); });
  connect(m_pMainInk, &QComboBox::activated, this, [this] { OnLightInkChange(); });
  connect(m_pRatio, &QLineEdit::textEdited, this, [this] { OnLightInkChange(); });
  connect(m_pSections, &QComboBox::activated, this, [this] { OnSelchangeSection(); });
  connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CManualInkMeasureDlg::OnInitDialog()
{
  m_pInks->clear();
  // Each item carries its model entry: slots without a name have no item,
  // so a row number is not an entry.
  m_pInks->addItem(DialogText(kPaper), 0);
  for (int s = 0; s < CManualInkModel::INK_COUNT; ++s)
    if (!m_model.m_astrInkNames[s].empty())
      m_pInks->addItem(QString::fromStdString(m_model.m_astrInkNames[s]), CManualInkModel::EntryOfSlot(s));
  m_pInks->setCurrentIndex(0);
  // The list starts on the paper, which has neither a light ink setting nor a curve.
  for (QWidget* w : {static_cast<QWidget*>(m_pMainInk), static_cast<QWidget*>(m_pRatio),
                     static_cast<QWidget*>(m_pLightInk)})
    w->setEnabled(false);
  m_pCurve->setEnabled(false);
  m_pReset->setEnabled(false);
}

// Gives the model entry of the chosen item. Row 0 is the paper, and having no current item also
// counts as entry 0.
int CManualInkMeasureDlg::Selection() const
{
  return m_pInks->currentIndex() > 0 ? m_pInks->currentData().toInt() : 0;
}

void CManualInkMeasureDlg::ShowReadouts(const LabColor& c, COLORREF colour, int hue, int chroma)
{
  const int values[8] = {GetRValue(colour), GetGValue(colour), GetBValue(colour), CManualInkModel::Round(c.L),
                         hue,               chroma,            CManualInkModel::Round(c.a), CManualInkModel::Round(c.b)};
  for (int i = 0; i < 8; ++i)
    m_pReadout[i]->setText(QString::number(values[i]));
}

// Draws one Lab colour in the swatch and readouts, and also in strip cell j when j is 0 to 9. Any
// other j, such as -1, leaves the strip cells as they are.
void CManualInkMeasureDlg::ShowPoint(const LabColor& c, int j)
{
  const COLORREF colour = LabColour(c);
  if (j >= 0 && j < 10)
    m_strip[j] = colour;
  m_currentColor = colour;
  // Both painted boxes stay blank until this is set.
  m_bStrip = true;
  const int a = CManualInkModel::Round(c.a), b = CManualInkModel::Round(c.b);
  // The factor turns radians into degrees, so the hue runs from -180 to 180: a = 0 with b = 10
  // gives 90, and b = -10 gives -90.
  ShowReadouts(c, colour, CManualInkModel::Round(std::atan2(c.b, c.a) * 57.29577951308232),
               CManualInkModel::Round(std::sqrt(double(a) * a + double(b) * b)));
  m_pStrip->update();
  m_pSwatch->update();
}

void CManualInkMeasureDlg::CurveToControl()
{
  m_pCurve->SetPoints(m_model.m_curvePoints, m_model.m_nCurveCount);
  m_pCurve->update();
}

void CManualInkMeasureDlg::CurveFromControl()
{
  m_pCurve->GetPoints(m_model.m_curvePoints, &m_model.m_nCurveCount);
}

// Offers the picked colour to the model for the selected entry. A pick that breaks the rule that
// paper is lighter than ink is reported, and the display keeps what it showed before.
void CManualInkMeasureDlg::OnWheelColorPicked(COLORREF colour, int hue)
{
  const int e = Selection();
  const LabColor picked{double(m_nSlider), m_pWheel->m_dPickedA, m_pWheel->m_dPickedB};
  const auto result = m_model.PickColor(e, picked.L, picked.a, picked.b);
  if (result == CManualInkModel::PickResult::PaperDarkerThanInk)
    return Say(kPaperTooDark);
  if (result == CManualInkModel::PickResult::InkLighterThanPaper)
    return Say(kInkTooLight);
  if (e >= 1)
  {
    m_pCurve->setEnabled(true);
    m_pReset->setEnabled(true);
    CurveToControl();
    // Each ShowPoint() call also overwrites the swatch and readouts, so after the loop they hold
    // the tenth point. The lines that follow put the picked colour back.
    for (int j = 0; j < 10; ++j)
      ShowPoint(m_model.m_aPoints[e][j], j);
  }
  m_currentColor = colour;
  m_bStrip = true;
  m_pSwatch->update();
  ShowReadouts(picked, colour, hue, m_pWheel->m_nPickedChroma);
}

void CManualInkMeasureDlg::OnCurvePointMoved(int step, int y)
{
  const int h = m_pCurve->m_nPlotHeight;
  // Pixel y counts down from the top, so it is flipped into a percentage of the height. With h =
  // 200 and y = 50 the result is 75. A plot with no height gives 0 instead of a division by zero.
  const int percent = h > 0 ? CManualInkModel::Round((h - y) * 100.0 / h) : 0;
  m_pStep->setText(QString::number(step));
  m_pLight->setText(QString::number(percent));
  // The model gets the control's points before it is told which one moved, so both hold the same
  // curve.
  CurveFromControl();
  const int e = Selection();
  if (m_model.CurvePointMoved(e, step, percent) != 0)
    return Say(kError);
  if (e >= 1)
  {
    // The position of step within kSteps serves as the index of both the colour point and the
    // strip cell, so step has to be one of those values.
    const int j = static_cast<int>(std::find(std::begin(CManualInkModel::kSteps), std::end(CManualInkModel::kSteps), step) -
                                   std::begin(CManualInkModel::kSteps));
    ShowPoint(m_model.m_aPoints[e][j], j);
  }
}

void CManualInkMeasureDlg::OnCurveChanged()
{
  CurveFromControl();
  // The table is rebuilt after the points have been copied from the control, so that it follows
  // the curve as drawn.
  m_model.BuildLightnessLut();
}

void CManualInkMeasureDlg::OnThumbTrack(int position)
{
  m_nSlider = position;
  m_pWheel->m_nLightness = position;
  m_pReadout[3]->setText(QString::number(position));
}

void CManualInkMeasureDlg::OnPageUp()
{
  m_nSlider = CManualInkModel::PageUp(m_nSlider);
  m_pWheel->m_nLightness = m_nSlider;
  // actionTriggered is emitted before the slider applies its own page step, so a value set right
  // now would be overwritten. Queueing the call lets the model's value land last.
  QMetaObject::invokeMethod(this, [this] { m_pSlider->setValue(m_nSlider); }, Qt::QueuedConnection);
  m_pReadout[3]->setText(QString::number(m_nSlider));
  m_pWheel->update();
}

void CManualInkMeasureDlg::OnPageDown()
{
  m_nSlider = CManualInkModel::PageDown(m_nSlider);
  m_pWheel->m_nLightness = m_nSlider;
  QMetaObject::invokeMethod(this, [this] { m_pSlider->setValue(m_nSlider); }, Qt::QueuedConnection);
  m_pReadout[3]->setText(QString::number(m_nSlider));
  m_pWheel->update();
}

// Lists the inks that can serve as main ink for entry e. Candidates without an item in the ink
// list are skipped, and each added item carries its entry number, because the rows of the two
// lists need not match.
void CManualInkMeasureDlg::FillMainInks(int e)
{
  m_pMainInk->clear();
  for (int i : m_model.MainInkCandidates(e))
    if (const int row = m_pInks->findData(i); row >= 0)
      m_pMainInk->addItem(m_pInks->itemText(row), i);
  m_pMainInk->setCurrentIndex(m_pMainInk->count() > 0 ? 0 : -1);
}

// Switches between picking a colour on the wheel and deriving it from a main ink. The wheel and
// slider are available only in the first mode, the main ink and ratio only in the second.
void CManualInkMeasureDlg::SetLightInkMode(bool light)
{
  m_pMainInk->setEnabled(light);
  m_pRatio->setEnabled(light);
  m_pSlider->setEnabled(!light);
  m_pWheel->setEnabled(!light);
  m_pWheel->setVisible(!light);
  const int e = Selection();
  // The curve can be edited only for an ink that already has data. In light ink mode it is turned
  // off here and enabled again by OnLightInkChange() once the model accepts the settings.
  const bool curve = !light && e >= 1 && m_model.m_abHasData[e];
  m_pCurve->setEnabled(curve);
  m_pReset->setEnabled(curve);
}

void CManualInkMeasureDlg::OnLightInk()
{
  // Ticking the box computes nothing yet; the model is asked when a main ink is chosen or the
  // ratio is edited.
  SetLightInkMode(m_pLightInk->isChecked());
  if (m_pLightInk->isChecked())
    FillMainInks(Selection());
}

// Runs on each edit of the ratio as well as on a choice of main ink, so a problem is reported
// while the user is still typing.
void CManualInkMeasureDlg::OnLightInkChange()
{
  bool number = false;
  const int ratio = m_pRatio->text().toInt(&number);
  const int e = Selection();
  // 0 is the paper's entry, so it can stand for no main ink chosen.
  const int m = m_pMainInk->currentIndex() >= 0 ? m_pMainInk->currentData().toInt() : 0;
  // Empty or non-numeric text is passed as -1, which lies outside the 0 to 9999 named in the
  // message.
  const auto result = m_model.ApplyLightInk(e, m, number ? ratio : -1);
  if (result == CManualInkModel::LightInkResult::RatioOutOfRange)
    return Say(kRatioRange);
  if (result == CManualInkModel::LightInkResult::NoMainInk)
  {
    Say(kNoMainInk);
    m_pLightInk->setChecked(false);
    // setChecked() does not emit clicked, so the mode has to be switched back explicitly.
    SetLightInkMode(false);
    return;
  }
  CurveToControl();
  m_pCurve->setEnabled(true);
  m_pReset->setEnabled(true);
  for (int j = 0; j < 10; ++j)
    ShowPoint(m_model.m_aPoints[e][j], j);
}

// Brings the display to entry e. Without data the strip and swatch are blanked, while the slider
// and wheel keep their lightness.
void CManualInkMeasureDlg::ShowEntry(int e)
{
  if (!m_model.m_abHasData[e])
  {
    m_bStrip = false;
    m_pStrip->update();
    m_pSwatch->update();
    return;
  }
  if (e >= 1)
  {
    for (int j = 0; j < 10; ++j)
      ShowPoint(m_model.m_aPoints[e][j], j);
    // The order matters: the entry's points go into the model's curve first, then to the control,
    // and the lightness table is built from the loaded curve.
    m_model.LoadPointsIntoCurve(e);
    CurveToControl();
    m_model.BuildLightnessLut();
  }
  // An ink is shown by the colour picked for it, the paper by its first point. The -1 below keeps
  // the ten strip cells unchanged.
  const LabColor c = e >= 1 ? m_model.m_aPicked[e] : m_model.m_aPoints[0][0];
  ShowPoint(c, -1);
  m_nSlider = CManualInkModel::Round(c.L);
  // setValue() emits neither sliderMoved nor actionTriggered, so the lightness members have to be
  // updated here as well.
  m_pSlider->setValue(m_nSlider);
  m_pWheel->m_nLightness = m_nSlider;
  m_pWheel->update();
}

void CManualInkMeasureDlg::OnSelchangeInk()
{
  const int e = Selection();
  m_pLightInk->setEnabled(e >= 1);
  // An ink not marked as full ink is treated as a light ink, and its main ink and ratio are
  // restored below.
  const bool light = e >= 1 && !m_model.m_abFullInk[e];
  m_pLightInk->setChecked(light);
  SetLightInkMode(light);
  if (light)
  {
    FillMainInks(e);
    const int main = m_model.m_anMainInk[e];
    const int item = main >= 1 ? m_pMainInk->findData(main) : -1;
    // If the stored main ink is missing from the candidates, the first one is selected instead.
    m_pMainInk->setCurrentIndex(item >= 0 ? item : 0);
    m_pRatio->setText(QString::number(m_model.m_anRatio[e]));
  }
  ShowEntry(e);
}

void CManualInkMeasureDlg::OnReset()
{
  const int e = Selection();
  // The paper has no curve to reset.
  if (e < 1)
    return;
  m_model.ResetCurve(e);
  CurveToControl();
  for (int j = 0; j < 10; ++j)
    ShowPoint(m_model.m_aPoints[e][j], j);
}

void CManualInkMeasureDlg::OnSave()
{
  // The model calls back with an ink's name when it wants its data confirmed, and Yes returns
  // true. Of the results, only Failed is reported to the user.
  const auto result = m_model.Save([](const std::string& name) {
    return AfxMessageBox("Ink " + name + DialogText(kSuspect).toStdString(), MB_YESNO) == IDYES;
  });
  if (result == CManualInkModel::SaveResult::Failed)
    ShowErrorMessage(57356); // "The file could not be accessed."
}

// Loading takes two steps: this fills and shows the section list, and the data is read once a
// section is chosen.
void CManualInkMeasureDlg::OnLoad()
{
  const std::vector<std::string> sections = m_model.ListSections();
  if (sections.empty())
    return Say(kNoData);
  m_pSections->clear();
  for (const std::string& s : sections)
    m_pSections->addItem(QString::fromStdString(s));
  // The preselected first section can still be chosen, because activated fires even when the
  // current item is picked again.
  m_pSections->setCurrentIndex(0);
  m_pSections->show();
}

void CManualInkMeasureDlg::OnSelchangeSection()
{
  const bool read = m_model.LoadSection(m_pSections->currentText().toStdString());
  // The list is hidden whether or not the section could be read, so another attempt starts from
  // LOAD.
  m_pSections->hide();
  if (!read)
    Say(kFileError);
}

void CManualInkMeasureDlg::closeEvent(QCloseEvent* e)
{
  QDialog::closeEvent(e);
  PaintHost().PostToolCommand(745);
}

// Works on a copy of the caller's model, which must not be null. Any result other than IDOK drops
// the copy and leaves the caller's model unchanged.
int RunManualInkMeasureDlg(QWidget* parent, CManualInkModel* model)
{
  CManualInkMeasureDlg dialog(parent);
  dialog.m_model = *model;
  dialog.OnInitDialog();
  const int result = RunModalDialog(&dialog);
  if (result == IDOK)
    *model = dialog.m_model;
  return result;
}
