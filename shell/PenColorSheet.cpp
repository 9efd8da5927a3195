/*
 * Lets the user edit the foreground or background colour through fields, sliders, a spectrum and a
 * swatch, inside a floating property window. CPenColorState holds the arithmetic and writes the
 * active colour into the CAppState shared with the rest of the program; CPenColor puts widgets
 * around it. An edit stores the colour and asks for a repaint, and paintEvent then brings values
 * and fields into step and tells the current tool. CPenColorSheet takes the colour page in or out
 * to suit the active layer and hosts the tool's page beside it. CPenColorFrame carries the sheet,
 * remembers its place and hides instead of closing.
 */
#include "shell/PenColorSheet.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "shell/OstrelApp.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr UINT IDR_COLOR_MODEL_MENU = 147;
constexpr UINT IDR_PEN_MENU = 140;
constexpr int IDS_MODEL = 61;

constexpr UINT kFieldIds[3] = {IDC_PENCOLOR_VALUE1, IDC_PENCOLOR_VALUE2, IDC_PENCOLOR_VALUE3};
constexpr UINT kBarIds[3] = {IDC_PENCOLOR_BAR1, IDC_PENCOLOR_BAR2, IDC_PENCOLOR_BAR3};
constexpr UINT kLabelIds[3] = {IDC_PENCOLOR_LABEL1, IDC_PENCOLOR_LABEL2, IDC_PENCOLOR_LABEL3};
// Dialog-unit rectangles of template 143 (x, y, width, height).
constexpr int kBarRects[3][4] = {{41, 3, 127, 11}, {41, 19, 127, 11}, {41, 35, 127, 11}};
constexpr int kLabelRects[3][4] = {{172, 5, 8, 8}, {172, 20, 8, 8}, {172, 35, 8, 8}};
constexpr int kFieldRects[3][4] = {{180, 2, 28, 12}, {180, 18, 28, 12}, {180, 34, 28, 12}};

// The page's and the sheet's own texts: English, Simplified Chinese,
// Traditional Chinese.
enum
{
  kColorPicker,
  kToolProperty,
  kTexts
};
// Rows follow the language number used in Text(), columns the enum above; a new text needs an enum
// value before kTexts and an entry in all three rows.
const char* const kPageTexts[3][kTexts] = {
  {"Color Picker", "Tool Property"},
  {"拾色器", "工具属性"},
  {"檢色器", "工具屬性"},
};

std::string Text(int which)
{
  int language = GetStringLanguage();
  // A language without a row here falls back to English.
  if (language < 0 || language > 2)
    language = 0;
  return kPageTexts[language][which];
}

int Mod256(int n)
{
  // The % of a negative number is negative or zero in C++, so 256 is added before the second %: -1
  // becomes 255, 300 becomes 44 and 256 becomes 0.
  return ((n % 256) + 256) % 256;
}

CPenColor::PopupMenuRunner& MenuRunner()
{
  // Made on first use and shared by all pages; while it is empty, RunPopupMenu opens the menu
  // itself.
  static CPenColor::PopupMenuRunner runner;
  return runner;
}

UINT RunPopupMenu(QMenu* menu, const QPoint& at)
{
  QAction* chosen = MenuRunner() ? MenuRunner()(menu, at) : menu->exec(at);
  // The command id travels in the action's data. A dismissed menu and a disabled item both give 0,
  // which callers take as no command.
  return chosen && chosen->isEnabled() ? chosen->data().toUInt() : 0;
}

// The Model button's picture (bitmap 151): three small channel ramps.
QIcon ModelBitmap()
{
  QImage img(16, 12, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int x = 0; x < 16; ++x)
  {
    // Sixteen columns reach from 0 to 255 in steps of 17. The ramps fill rows 1 to 3, 5 to 7 and 9
    // to 11, with a white row above each.
    const int v = x * 255 / 15;
    for (int y = 0; y < 3; ++y)
    {
      img.setPixel(x, y + 1, qRgb(v, 0, 0));
      img.setPixel(x, y + 5, qRgb(0, v, 0));
      img.setPixel(x, y + 9, qRgb(0, 0, v));
    }
  }
  return QIcon(QPixmap::fromImage(img));
}

} // namespace

// --- CPenColorState -----------------------------------------------------------------------------

COLORREF CPenColorState::GetActiveColor() const
{
  return m_bForeActive ? m_app.m_crForeColor : m_app.m_crBackColor;
}

void CPenColorState::SetActiveColor(COLORREF colour)
{
  (m_bForeActive ? m_app.m_crForeColor : m_app.m_crBackColor) = colour;
}

void CPenColorState::ValuesOf(COLORREF colour, int values[3]) const
{
  // The values are in the units of the current model, so they must be computed again whenever
  // m_nModel changes.
  if (m_nModel == PENCOLOR_HSB)
  {
    RgbToHsv(ColorRefToStored(colour), values);
    return;
  }
  values[0] = GetRValue(colour);
  values[1] = GetGValue(colour);
  values[2] = GetBValue(colour);
}

void CPenColorState::InitValues()
{
  // Takes red, green and blue whatever the model is; SetModel does the conversion when another one
  // is chosen.
  const COLORREF c = GetActiveColor();
  m_nValue[0] = GetRValue(c);
  m_nValue[1] = GetGValue(c);
  m_nValue[2] = GetBValue(c);
}

void CPenColorState::SetModel(int nModel)
{
  // The clamp relies on PENCOLOR_RGB being the lowest model number and PENCOLOR_HSB the highest.
  // The colour itself stays as it is; just its description in m_nValue changes.
  m_nModel = std::clamp(nModel, PENCOLOR_RGB, PENCOLOR_HSB);
  ValuesOf(GetActiveColor(), m_nValue);
}

int CPenColorState::GetValueMax(int k) const
{
  // Hue is counted in degrees, 0 to 359; the other channels use 0 to 255.
  return k == 0 && m_nModel == PENCOLOR_HSB ? 359 : 255;
}

BOOL CPenColorState::SyncValues()
{
  const COLORREF active = GetActiveColor();
  if (m_nModel != PENCOLOR_HSB)
    ValuesOf(active, m_nValue);
  // FALSE tells paintEvent to leave the fields alone, so a repaint for some other reason does not
  // wipe out an emptied or half-typed field.
  if (active == m_crLastShown)
    return FALSE;
  // In HSB the values are kept as typed (a grey keeps its hue), unless they
  // no longer describe the active colour: the other side became active, or
  // the colour was changed elsewhere.
  if (m_nModel == PENCOLOR_HSB && HsvToColorRef(m_nValue[0], m_nValue[1], m_nValue[2]) != active)
    ValuesOf(active, m_nValue);
  m_crLastShown = active;
  return TRUE;
}

BOOL CPenColorState::OnFieldChanged(int k, const std::string texts[3])
{
  // Field texts change no colour until the page has been painted once.
  if (!m_bPainted || k < 0 || k > 2)
    return FALSE;
  if (m_nModel == PENCOLOR_HSB)
  {
    // HSB needs all three channels to make a colour, so all the fields are read, and one without a
    // number keeps its present value.
    int v[3] = {m_nValue[0], m_nValue[1], m_nValue[2]};
    for (int i = 0; i < 3; ++i)
      ParseIntText(texts[i], &v[i]);
    // Hue stops at its ends while the other two wrap round: 400 typed as hue becomes 359, 300
    // typed as saturation becomes 44.
    m_nValue[0] = std::clamp(v[0], 0, 359);
    m_nValue[1] = Mod256(v[1]);
    m_nValue[2] = Mod256(v[2]);
    SetActiveColor(HsvToColorRef(m_nValue[0], m_nValue[1], m_nValue[2]));
    return TRUE;
  }
  int n = 0;
  if (!ParseIntText(texts[k], &n))
    return FALSE;
  // Just the edited channel comes from its field. Typing 300 for red over RGB(10, 20, 30) gives
  // RGB(44, 20, 30), even if another field is half typed.
  int rgb[3];
  ValuesOf(GetActiveColor(), rgb);
  rgb[k] = Mod256(n);
  SetActiveColor(RGB(rgb[0], rgb[1], rgb[2]));
  // OnFieldEdited compares these values with the typed texts to find a number that was corrected.
  ValuesOf(GetActiveColor(), m_nValue);
  return TRUE;
}

BOOL CPenColorState::OnSliderChanged(int value, UINT nID)
{
  // The position of the id in kBarIds is also the channel number, so the order of that table has
  // to match m_nValue.
  const auto it = std::find(std::begin(kBarIds), std::end(kBarIds), nID);
  if (it == std::end(kBarIds))
    return FALSE;
  // The other two channels are those of the active colour as it is now.
  if (m_nModel != PENCOLOR_HSB)
    ValuesOf(GetActiveColor(), m_nValue);
  // In HSB the other two values stay as they were, so dragging brightness down to black and up
  // again does not lose the hue.
  m_nValue[it - std::begin(kBarIds)] = value;
  SetActiveColor(m_nModel == PENCOLOR_HSB ? HsvToColorRef(m_nValue[0], m_nValue[1], m_nValue[2])
                                           : RGB(m_nValue[0], m_nValue[1], m_nValue[2]));
  return TRUE;
}

void CPenColorState::OnSpectrumPicked(COLORREF colour)
{
  SetActiveColor(colour & 0xFFFFFF);
  ValuesOf(GetActiveColor(), m_nValue);
}

void CPenColorState::OnViewColorPicked(COLORREF colourAndSide, int index)
{
  const COLORREF colour = colourAndSide & 0xFFFFFF;
  // The top bit names the side: 0x800000FF puts 0x0000FF, pure red, into the background, and
  // 0x000000FF puts it into the foreground.
  if (colourAndSide & 0x80000000)
  {
    m_app.m_crBackColor = colour;
    m_app.m_nBackIndex = index;
  }
  else
  {
    m_app.m_crForeColor = colour;
    m_app.m_nForeIndex = index;
  }
  // The values describe the active side, which need not be the side just written.
  ValuesOf(GetActiveColor(), m_nValue);
}

void CPenColorState::NotifyTool(CPaintTool* tool)
{
  // Without a tool the palette index stays as it is. Otherwise it becomes -1 before the tool hears
  // of the colour, as a colour mixed here is no palette entry.
  if (!tool)
    return;
  (m_bForeActive ? m_app.m_nForeIndex : m_app.m_nBackIndex) = -1;
  tool->OnNotify(m_bForeActive ? TOOL_NOTIFY_FORE_COLOR : TOOL_NOTIFY_BACK_COLOR, static_cast<int>(GetActiveColor()),
                 -1);
}

double CPenColorState::BarStep(int k, int w) const
{
  // How much of the channel one pixel stands for: a bar 128 pixels wide gives 2.0, or 2.8125 for
  // hue. A width of 0 counts as 1 to avoid dividing by zero.
  return (k == 0 && m_nModel == PENCOLOR_HSB ? 360.0 : 256.0) / std::max(w, 1);
}

int CPenColorState::BarMarkerX(int k, int w) const
{
  int value = m_nValue[k];
  // In the RGB models the marker follows the active colour itself, so it is right even when
  // m_nValue has not caught up.
  if (m_nModel != PENCOLOR_HSB)
  {
    int rgb[3];
    ValuesOf(GetActiveColor(), rgb);
    value = rgb[k];
  }
  // The inverse of BarColorAt: value 200 on a bar of 128 pixels puts the marker at x = 100, the
  // column whose ramp colour stands for 200.
  return static_cast<int>(value / BarStep(k, w));
}

COLORREF CPenColorState::BarColorAt(int k, int x, int w) const
{
  // For x from 0 to w - 1 this stays below 256, or below 360 for hue, so it fits its channel.
  const int v = static_cast<int>(x * BarStep(k, w));
  switch (m_nModel)
  {
  // Here the other two channels keep their current values, so a column shows the colour that
  // picking it would give; the plain RGB model below ramps one channel from black.
  case PENCOLOR_RGB_PLUS:
  {
    int rgb[3];
    ValuesOf(GetActiveColor(), rgb);
    rgb[k] = v;
    return RGB(rgb[0], rgb[1], rgb[2]);
  }
  case PENCOLOR_HSB:
    // Hue is drawn at full saturation and brightness, and saturation at full brightness, so those
    // ramps stay readable when the active colour is dark or grey.
    if (k == 0)
      return HsvToColorRef(v, 255, 255);
    if (k == 1)
      return HsvToColorRef(m_nValue[0], v, 255);
    return HsvToColorRef(m_nValue[0], m_nValue[1], v);
  default:
  {
    int rgb[3] = {0, 0, 0};
    rgb[k] = v;
    return RGB(rgb[0], rgb[1], rgb[2]);
  }
  }
}

// --- CSpinEdit ----------------------------------------------------------------------------------

CSpinEdit::CSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
}

void CSpinEdit::SetRange(int min, int max)
{
  m_nMin = min;
  m_nMax = max;
}

void CSpinEdit::stepBy(int steps)
{
  int pos = m_nMin;
  ParseIntText(text().toStdString(), &pos);
  // The typed number is brought into range before the step is added. With a range of 0 to 255, 300
  // stepped down by one gives 254; clamping just the sum would give 255.
  pos = std::clamp(std::clamp(pos, m_nMin, m_nMax) + steps, m_nMin, m_nMax);
  // Setting the text raises textChanged, so the arrows reach the page by the same path as typing.
  lineEdit()->setText(QString::number(pos));
}

QValidator::State CSpinEdit::validate(QString&, int&) const
{
  // Any text is accepted, so half-typed and oversized numbers reach OnFieldChanged, which does the
  // correcting.
  return QValidator::Acceptable;
}

// --- CPenColor ----------------------------------------------------------------------------------

CPenColor::PopupMenuRunner CPenColor::SetPopupMenuRunner(PopupMenuRunner runner)
{
  // Hands back the runner used before, so the caller can put it back later.
  return std::exchange(MenuRunner(), std::move(runner));
}

CPenColor::CPenColor() : CPropertyPage(IDD_PENCOLOR, Text(kColorPicker)), CPenColorState(AppState())
{
  setFixedSize(DialogRect(0, 0, 210, 66).size());

  m_btnModel = new QPushButton(QString::fromStdString(LoadString(IDS_MODEL)), this);
  m_btnModel->setGeometry(DialogRect(3, 1, 32, 15));
  m_btnModel->setIcon(ModelBitmap());
  m_btnModel->setIconSize(QSize(12, 9));
  m_btnModel->setToolTip(QString::fromStdString(LoadString(IDS_MODEL)));
  SetDlgItemID(m_btnModel, IDC_PENCOLOR_MODEL);
  connect(m_btnModel, &QPushButton::clicked, this, [this] { OnModelButton(); });

  static const char* const kLabels[3] = {"R", "G", "B"};
  for (int k = 0; k < 3; ++k)
  {
    m_rcBars[k] = DialogRect(kBarRects[k][0], kBarRects[k][1], kBarRects[k][2], kBarRects[k][3]);
    m_aLabels[k] = new QLabel(kLabels[k], this);
    m_aLabels[k]->setGeometry(DialogRect(kLabelRects[k][0], kLabelRects[k][1], kLabelRects[k][2], kLabelRects[k][3]));
    SetDlgItemID(m_aLabels[k], kLabelIds[k]);
    m_aFields[k] = new CSpinEdit(this);
    m_aFields[k]->setGeometry(DialogRect(kFieldRects[k][0], kFieldRects[k][1], kFieldRects[k][2], kFieldRects[k][3]));
    SetDlgItemID(m_aFields[k], kFieldIds[k]);
    // Connected before OnInitDialog fills the fields; m_bWritingFields keeps that first filling
    // from being taken for typing.
    connect(m_aFields[k]->Edit(), &QLineEdit::textChanged, this, [this, k] { OnFieldEdited(k); });
  }
  // Comes last because it fills the fields and places the sliders in the rectangles set above.
  OnInitDialog();
}

CPenColor::~CPenColor() = default;

void CPenColor::OnInitDialog()
{
  // Must come before the sliders and fields, which take their first positions from m_nValue.
  InitValues();
  for (int k = 0; k < 3; ++k)
  {
    m_aFields[k]->SetRange(0, 255);
    m_aSliders[k].Create(m_rcBars[k], this, kBarIds[k]);
    m_aSliders[k].SetRange(0, 255);
    m_aSliders[k].SetPos(m_nValue[k]);
  }
  m_wndSpectrum.Create(DialogRect(3, 50, 204, 13), this, IDC_PENCOLOR_SPECTRUM);
  m_wndSwatch.Create(DialogRect(3, 18, 32, 28), this, IDC_PENCOLOR_SWATCH);
  m_wndSwatch.SetForeColor(m_app.m_crForeColor);
  m_wndSwatch.SetBackColor(m_app.m_crBackColor);
  m_wndSwatch.SetForeActive(TRUE);
  UpdateFields();
}

void CPenColor::UpdateData(BOOL bSaveAndValidate)
{
  // Writing a field raises textChanged, and OnFieldEdited ignores it while this flag is set. The
  // old value is put back at the end, not false, so that a nested call does not lift the guard of
  // the outer one.
  const bool writing = std::exchange(m_bWritingFields, true);
  CWidgetDataExchange dx(this, bSaveAndValidate);
  for (int k = 0; k < 3; ++k)
  {
    // A field that holds no number keeps the member: leaving the page is
    // not the place to complain about a half-typed value.
    if (bSaveAndValidate)
      ParseIntText(dx.GetDlgItemText(static_cast<int>(kFieldIds[k])), &m_nValue[k]);
    else
      DDX_Text(&dx, static_cast<int>(kFieldIds[k]), m_nValue[k]);
    DDV_IntRangeOrDefault(&dx, &m_nValue[k], 0, 359, static_cast<int>(kFieldIds[k]), 255);
  }
  m_bWritingFields = writing;
}

void CPenColor::UpdateFields()
{
  UpdateData(FALSE);
}

void CPenColor::OnFieldEdited(int k)
{
  if (m_bWritingFields)
    return;
  // All three texts are passed on because OnFieldChanged needs them all in HSB.
  std::string texts[3];
  for (int i = 0; i < 3; ++i)
    texts[i] = m_aFields[i]->text().toStdString();
  if (!OnFieldChanged(k, texts))
    return;
  // A number the page corrected (300 red is 44) shows corrected at once.
  for (int i = 0; i < 3; ++i)
  {
    // Starting from the current value means a field without a number does not count as corrected
    // and is left as typed.
    int typed = m_nValue[i];
    if (ParseIntText(texts[i], &typed) && typed != m_nValue[i])
    {
      UpdateFields();
      break;
    }
  }
  m_wndSwatch.update();
  update();
}

void CPenColor::OnModelCommand(UINT nID)
{
  // An id other than the two named here selects plain RGB.
  const int model = nID == ID_COLORMODEL_HSB ? PENCOLOR_HSB : nID == ID_COLORMODEL_RGB_PLUS ? PENCOLOR_RGB_PLUS : PENCOLOR_RGB;
  SetModel(model);
  static const char* const kRgb[3] = {"R", "G", "B"};
  static const char* const kHsb[3] = {"H", "S", "B"};
  for (int k = 0; k < 3; ++k)
    m_aLabels[k]->setText(model == PENCOLOR_HSB ? kHsb[k] : kRgb[k]);
  m_btnModel->setText(QString::fromStdString(LoadString(IDS_MODEL)));
  // Channel 0 is the one whose limit depends on the model. The range is set before the position,
  // so a hue of 300 already lies inside it.
  m_aFields[0]->SetRange(0, GetValueMax(0));
  m_aSliders[0].SetRange(0, GetValueMax(0));
  m_aSliders[0].SetPos(m_nValue[0]);
  UpdateFields();
  update();
}

void CPenColor::OnModelButton()
{
  QMenu* menu = MakePopupMenu(IDR_COLOR_MODEL_MENU, this);
  const UINT nID = RunPopupMenu(menu, m_btnModel->mapToGlobal(QPoint(0, 0)));
  delete menu;
  // This also drops the 0 that a dismissed menu returns.
  if (nID == ID_COLORMODEL_RGB || nID == ID_COLORMODEL_RGB_PLUS || nID == ID_COLORMODEL_HSB)
    OnModelCommand(nID);
}

void CPenColor::OnSwatchSideChanged(BOOL bForeActive)
{
  // Changing sides needs no refill here: the repaint calls SyncValues, which sees a different
  // active colour and has the fields rewritten.
  m_bForeActive = bForeActive != FALSE;
  update();
}

void CPenColor::OnValueSliderChanged(int value, UINT nID)
{
  // FALSE means the id belongs to none of the three bars, and nothing has changed.
  if (!OnSliderChanged(value, nID))
    return;
  m_wndSwatch.update();
  update();
  UpdateFields();
}

void CPenColor::OnColorPicked(COLORREF colour, int)
{
  OnSpectrumPicked(colour);
  UpdateFields();
  m_wndSwatch.update();
  update();
}

void CPenColor::OnViewColorPicked(COLORREF colourAndSide, int index)
{
  // The base class stores colour and index for the side given; what follows brings the widgets
  // into step.
  CPenColorState::OnViewColorPicked(colourAndSide, index);
  UpdateFields();
  m_wndSwatch.update();
  update();
}

void CPenColor::OnKillActive()
{
  // Leaving the page reads the fields into m_nValue and does not set the active colour.
  UpdateData(TRUE);
}

void CPenColor::DrawBar(QPainter& p, int k) const
{
  const QRect& rc = m_rcBars[k];
  const int w = rc.width(), h = rc.height();
  // For a bar 22 pixels high, half is 11 and quarter 5: the ramp fills rows 0 to 10 and the marker
  // rows 11 to 16.
  const int half = h / 2, quarter = half / 2;
  p.save();
  p.translate(rc.topLeft());
  // The lower half, a little wider than the bar so that a marker at either
  // end is cleared whole.
  p.setPen(m_crPageBack);
  p.setBrush(m_crPageBack);
  // An outlined rectangle covers one pixel more than its width and height, hence the - 1 on both.
  p.drawRect(-quarter, half, w + 2 * quarter - 1, h - half - 1);
  const int x0 = BarMarkerX(k, w);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // The tip touches the lower edge of the ramp at the current value, and the base spreads below
  // it.
  const QPoint marker[3] = {{x0, half}, {x0 - quarter, half + quarter}, {x0 + quarter, half + quarter}};
  p.drawPolygon(marker, 3);
  if (half > 0 && w > 0)
  {
    // The colour is worked out once for a column and copied down its rows. An empty bar skips
    // this, as it has no pixels to set.
    QImage ramp(w, half, QImage::Format_RGB32);
    for (int x = 0; x < w; ++x)
    {
      const QRgb c = ColorRefToQRgb(BarColorAt(k, x, w));
      for (int y = 0; y < half; ++y)
        ramp.setPixel(x, y, c);
    }
    p.drawImage(0, 0, ramp);
  }
  p.restore();
}

void CPenColor::paintEvent(QPaintEvent*)
{
  m_bPainted = TRUE;
  // The page colour is kept between paints and read again after changeEvent reports a new palette.
  if (m_bNeedPageBack)
  {
    m_crPageBack = palette().color(QPalette::Window);
    m_bNeedPageBack = FALSE;
  }
  // The Model button got its picture when it was made: setting it again
  // here would repaint the button, and through it the page, for ever.
  if (SyncValues())
    UpdateFields();
  QPainter p(this);
  for (int k = 0; k < 3; ++k)
    DrawBar(p, k);
  p.end();
  // The edit handlers just ask for a repaint, so the tool learns of a new colour here, and several
  // quick changes can reach it as one. The painter is ended first, so the tool does not run while
  // the page is still being painted.
  NotifyTool(g_paintContext.m_pTool);
}

void CPenColor::mousePressEvent(QMouseEvent* e)
{
  if (e->button() != Qt::RightButton)
    return;
  // Menu 140 belongs to the main window, which runs its command.
  auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  QMenu* menu = MakePopupMenu(IDR_PEN_MENU, this);
  if (frame)
    frame->UpdateMenu(menu);
  const UINT nID = RunPopupMenu(menu, e->globalPosition().toPoint());
  delete menu;
  // The id was copied out of the menu, so the command can run after the menu is gone. Without a
  // main frame the menu still opens but its choice is dropped.
  if (frame && nID)
    frame->SendCommand(nID);
}

void CPenColor::changeEvent(QEvent* e)
{
  // The page ground is taken again when the style's colours change.
  if (e->type() == QEvent::PaletteChange)
    m_bNeedPageBack = TRUE;
  CPropertyPage::changeEvent(e);
}

// --- CPenColorSheet -----------------------------------------------------------------------------

CPenColorSheet::CPenColorSheet(const std::string& caption, QWidget* parent, UINT iSelectPage)
  : CPropertySheet(caption, parent, iSelectPage)
{
  // The sheet owns this page for its whole life, so taking it out for one layer and putting it
  // back for another uses the same object with its state.
  m_pColorPage = std::make_unique<CPenColor>();
  AddPage(m_pColorPage.get());
  m_bColorPageIn = TRUE;
  m_pToolPage = nullptr;
  if (COstrelApp* app = App())
    app->m_pPenColorSheet = this;
  // Paired with the removal in the destructor, without which the observer list would keep a
  // pointer to a dead sheet.
  AddDesignObserver(this);
}

CPenColorSheet::~CPenColorSheet()
{
  RemoveDesignObserver(this);
  // Cleared just when it still points here, so a sheet registered later is not lost.
  if (COstrelApp* app = App(); app && app->m_pPenColorSheet == this)
    app->m_pPenColorSheet = nullptr;
}

LONG CPenColorSheet::SendMessage(UINT message, CToolPage* page)
{
  // The page argument matters to the two tool page messages alone; other messages are ignored.
  switch (message)
  {
  case WM_ACTIVE_IMAGE_CHANGED: OnActiveImageChanged(); break;
  case WM_ADD_TOOL_PAGE: OnAddToolPage(page); break;
  case WM_REMOVE_TOOL_PAGE: OnRemoveToolPage(page); break;
  default: break;
  }
  return 0;
}

void CPenColorSheet::OnActiveImageChanged()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  // With no active image the pages stay as they are.
  if (!image)
    return;
  // The colour page is for layers of 24 bits; any other depth takes it out. m_bColorPageIn keeps
  // it from being added or removed twice.
  if (image->m_nBits == 24)
  {
    if (!m_bColorPageIn)
    {
      AddPage(m_pColorPage.get());
      m_bColorPageIn = TRUE;
    }
    return;
  }
  if (m_bColorPageIn)
  {
    RemovePage(m_pColorPage.get());
    m_bColorPageIn = FALSE;
  }
  HideFrameWhenEmpty();
}

void CPenColorSheet::OnAddToolPage(CToolPage* page)
{
  m_pToolPage = page;
  // CToolPage is not itself a property page here, so the cast finds out whether this one can go
  // into the sheet.
  if (auto* pp = dynamic_cast<CPropertyPage*>(page))
  {
    AddPage(pp);
    SetActivePage(pp);
  }
}

void CPenColorSheet::OnRemoveToolPage(CToolPage* page)
{
  if (!page)
    return;
  RemovePage(dynamic_cast<CPropertyPage*>(page));
  m_pToolPage = nullptr;
  HideFrameWhenEmpty();
}

void CPenColorSheet::HideFrameWhenEmpty()
{
  // Normally the parent is the frame, so the whole window goes and no empty one is left; a sheet
  // without a parent hides itself.
  if (GetPageCount() == 0)
    (parentWidget() ? parentWidget() : this)->hide();
}

// --- CPenColorFrame -----------------------------------------------------------------------------

POINT PlacePenColorFrame(int x, int y, int screenHeight, int frameHeight)
{
  // A stored place outside the limits moves to the left or bottom edge: with a screen height of
  // 768 and a frame height of 200, (700, 900) becomes (0, 568).
  if (x < 0 || x >= 640)
    x = 0;
  if (y < 0 || y >= screenHeight)
    y = screenHeight - frameHeight;
  return POINT{x, y};
}

CPenColorFrame::CPenColorFrame(QWidget* owner)
  : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), CWnd(this)
{
}

BOOL CPenColorFrame::Create(const std::string& caption)
{
  setWindowTitle(QString::fromStdString(caption));
  try
  {
    m_pSheet = new CPenColorSheet(Text(kToolProperty), this, 0);
  }
  catch (const std::bad_alloc&)
  {
    m_pSheet = nullptr;
    // On FALSE the caller still owns the frame and deletes it, as
    // CMainFrame::ShowToolPropertyFrame does.
    return FALSE;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pSheet);
  // The frame takes its size from the layout and follows the sheet as pages change; the user
  // cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Sizes the frame now, because height() is needed below to place it.
  adjustSize();

  // Before the window is mapped its decoration is not known: the style's
  // title bar height stands in for it.
  m_nCaptionHeight = std::max(geometry().top() - frameGeometry().top(), style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenHeight = screen ? screen->geometry().height() : 768;
  const POINT at = PlacePenColorFrame(static_cast<int>(GetProfileInt("PenColorFrame", "x", 100)),
                                      static_cast<int>(GetProfileInt("PenColorFrame", "y", 100)), screenHeight,
                                      height() + m_nCaptionHeight);
  move(at.x, at.y);
  // Until this is set, moveEvent stores nothing, so moves made while the frame is being built do
  // not overwrite the place in the profile.
  m_bPlaced = TRUE;
  return TRUE;
}

void CPenColorFrame::closeEvent(QCloseEvent* e)
{
  // The frame must outlive a close, because CMainFrame keeps its pointer and shows the same window
  // again.
  e->ignore();
  hide();
  CPaintTool* tool = g_paintContext.m_pTool;
  // Some tools live just as long as this window is open; for these, closing it ends the tool as
  // well.
  if (tool && tool->m_bEndWithPropertyWindow)
    g_paintContext.DeleteCurrentTool();
}

// The stored place is the frame's outer corner, which is where the next
// session puts it back.
void CPenColorFrame::moveEvent(QMoveEvent* e)
{
  QWidget::moveEvent(e);
  if (!m_bPlaced)
    return;
  WriteProfileInt("PenColorFrame", "x", pos().x());
  WriteProfileInt("PenColorFrame", "y", pos().y());
}
