/*
 * Separates a range of hue, saturation and lightness from the active layer into a new layer, using
 * a modeless dialog to set the range and a view tool to pick it from the image. The tool owns the
 * dialog, sends it the picked colours and passes it the view's bitmap for the preview. Both the
 * preview and the final separation read the dialog's m_values. A pick, a typed number, a preset or
 * the black plate box refreshes everything through ValuesChanged. Spins and mouse drags change
 * m_values through m_editor and start a timer, whose ticks repaint the view until the left button
 * is released.
 */
#include "separation/gui/RangeSeparateDlg.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "separation/SeparationCommon.h"
#include "separation/SpxPreset.h"
#include "separation/gui/HueRangeStrings.h"
#include "separation/gui/SeparationFrame.h"
#include "separation/gui/SeparationPages.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "tools/shapes/GetSeedColorTool.h"
#include "workbench/MyFileDialog.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QString Text(int id)
{
  return QString::fromStdString(LoadString(id));
}

// The editor areas in the dialog's client coordinates; each has a row of
// gain fields, number fields and spin buttons under it.
constexpr RECT kAreas[3] = {{20, 24, 380, 64}, {20, 114, 380, 154}, {20, 204, 380, 244}};

// Per axis: the spins of the low gain, low x, centre, high x and high gain,
// and the number fields of low, centre and high.
constexpr int kAxisSpins[3][5] = {
  {kSpinHueLowGain, kSpinHueLow, kSpinHueCentre, kSpinHueHigh, kSpinHueHighGain},
  {kSpinSatLowGain, kSpinSatLow, kSpinSatCentre, kSpinSatHigh, kSpinSatHighGain},
  {kSpinLightLowGain, kSpinLightLow, kSpinLightCentre, kSpinLightHigh, kSpinLightHighGain}};
// Low, centre and high for each axis in turn. m_pNumber, the numbers array in ShowTexts and the
// field argument of TypeValue share this order, so it can't be changed in one place alone.
constexpr int kNumberIds[9] = {1438, 1439, 1440, 1450, 1451, 1452, 1444, 1445, 1446};
// Low gain, then high gain for each axis, in the order of m_pGainText.
constexpr int kGainIds[6] = {1441, 1442, 1449, 1453, 1443, 1447};
constexpr UINT kLeftButton = 0x0001; // MK_LBUTTON
constexpr UINT kHitClient = 1;       // HTCLIENT

FILEDIALOGFILTERS SpxFilters()
{
  return {{LoadString(IDS_RANGE_SPX_FILTER), "*.spx"}};
}

} // namespace

// The box holds no value of its own: it shows only the arrows and hands each step to the callback.
// Without focus of its own, a click on an arrow leaves the focus, and a half-typed entry, in the
// number field.
CRangeSpin::CRangeSpin(int id, std::function<void(int, int)> onStep, QWidget* parent)
  : QAbstractSpinBox(parent), m_nId(id), m_onStep(std::move(onStep))
{
  setObjectName(QString::number(id));
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setFrame(false);
  lineEdit()->setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
}

// A positive count steps up and a negative one down. No limit is applied here, because the value
// lives in the dialog's m_values.
void CRangeSpin::stepBy(int steps)
{
  if (steps != 0 && m_onStep)
    m_onStep(m_nId, steps);
}

// Lays out three equal rows, one per axis, and ties the preview to the view that is active at this
// moment; activating another view later doesn't move it.
CRangeSeparateDlg::CRangeSeparateDlg(QWidget* parent) : QDialog(parent), m_pView(PaintHost().GetActiveView())
{
  setWindowTitle(Text(IDS_RANGE_CAPTION));
  // The view must keep taking the mouse while the dialog is open, or no colour could be picked.
  setModal(false);
  setFixedSize(400, 350);
  const int axisNames[3] = {IDS_RANGE_HUE, IDS_RANGE_SATURATION, IDS_RANGE_LIGHTNESS};
  const auto onSpin = [this](int id, int delta) { OnSpin(id, delta); };
  for (int a = 0; a < 3; ++a)
  {
    auto* label = new QLabel(Text(axisNames[a]), this);
    label->setGeometry(20, kAreas[a].top - 20, 160, 16);
    const int y = kAreas[a].bottom + 4;
    // Low gain, low, centre, high, high gain: a field with its spin beside it.
    const int xs[5] = {20, 100, 172, 244, 322};
    for (int k = 0; k < 5; ++k)
    {
      auto* spin = new CRangeSpin(kAxisSpins[a][k], onSpin, this);
      spin->setGeometry(xs[k] + 42, y, 16, 22);
      // Five spins per axis: the saturation centre (a = 1, k = 2) is entry 7.
      m_pSpins[a * 5 + k] = spin;
      if (k == 0 || k == 4)
      {
        // Two gains per axis: the high gain of lightness (a = 2, k = 4) is entry 5.
        QLabel*& gain = m_pGainText[a * 2 + (k == 4 ? 1 : 0)];
        gain = new QLabel(this);
        gain->setObjectName(QString::number(kGainIds[a * 2 + (k == 4 ? 1 : 0)]));
        gain->setGeometry(xs[k], y, 40, 22);
        gain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      else
      {
        // k runs from 1 to 3 here, hence the - 1: the high saturation (a = 1, k = 3) is field 5.
        QLineEdit*& number = m_pNumber[a * 3 + k - 1];
        number = new QLineEdit(this);
        number->setObjectName(QString::number(kNumberIds[a * 3 + k - 1]));
        // Any partial entry may stand while the user types: the value is
        // read on Enter or when the field loses the focus.
        number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,4}")), number));
        number->setAlignment(Qt::AlignRight);
        number->setGeometry(xs[k], y, 40, 22);
        // Copied into the handler by value, since a and k are gone by the time it runs.
        const int field = a * 3 + k - 1;
        connect(number, &QLineEdit::editingFinished, this, [this, field] { OnNumberTyped(field); });
      }
    }
  }
  m_pPreviewBox = new QCheckBox(Text(IDS_RANGE_PREVIEW), this);
  m_pGrayBox = new QCheckBox(Text(IDS_RANGE_GRAY_DISPLAY), this);
  m_pBlackBox = new QCheckBox(Text(IDS_RANGE_BLACK_PLATE), this);
  m_pPreviewBox->setGeometry(20, 280, 110, 20);
  m_pGrayBox->setGeometry(130, 280, 140, 20);
  m_pBlackBox->setGeometry(270, 280, 130, 20);
  const int names[4] = {IDS_RANGE_SAVE, IDS_RANGE_LOAD, IDS_RANGE_OK, IDS_RANGE_CANCEL};
  QPushButton* buttons[4];
  for (int i = 0; i < 4; ++i)
  {
    buttons[i] = new QPushButton(Text(names[i]), this);
    buttons[i]->setGeometry(20 + i * 92, 310, 84, 28);
    // Enter in a number field sets that number; it must not also run a
    // separation or close the dialog.
    buttons[i]->setAutoDefault(false);
  }
  // toggled also fires when code changes the box, so the setChecked(false) in ShowResult clears
  // m_bPreview through this handler.
  connect(m_pPreviewBox, &QCheckBox::toggled, this, [this](bool on) {
    m_bPreview = on;
    if (on)
      ShowSourceLayer();
    RepaintView();
  });
  connect(m_pGrayBox, &QCheckBox::toggled, this, [this](bool on) {
    m_bGrayDisplay = on;
    RepaintView();
  });
  connect(m_pBlackBox, &QCheckBox::toggled, this, [this](bool on) { OnBlackPlate(on); });
  connect(buttons[0], &QPushButton::clicked, this, [this] {
    CMyFileDialog dialog(FALSE, "spx", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, SpxFilters(), this);
    if (dialog.DoModal() == IDOK && !SavePreset(dialog.GetPathName()))
      ShowErrorMessage(IDS_FILE_BAD_DATA);
  });
  connect(buttons[1], &QPushButton::clicked, this, [this] {
    CMyFileDialog dialog(TRUE, "spx", nullptr, OFN_HIDEREADONLY, SpxFilters(), this);
    if (dialog.DoModal() == IDOK)
      LoadPreset(dialog.GetPathName());
  });
  connect(buttons[2], &QPushButton::clicked, this, [this] { OnOK(); });
  connect(buttons[3], &QPushButton::clicked, this, [this] { OnCancel(); });

  // Runs only between a press or spin step and the release of the left button. It limits view
  // repaints to one per tick, however fast the values change.
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(10);
  connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimerTick(); });
  // The editor needs its rectangles before ValuesChanged has it place the points.
  m_editor.SetAreas(kAreas[0], kAreas[1], kAreas[2]);
  ValuesChanged();
  // Moves must arrive without a button held, so that mouseMoveEvent can change the cursor over the
  // handles.
  setMouseTracking(true);
  // A left button released over any control ends the refresh too.
  for (QWidget* child : findChildren<QWidget*>())
    child->installEventFilter(this);
}

// The fields are deleted by the QWidget base, after this class's own members are gone, so their
// connections are cut here while the object is still whole.
CRangeSeparateDlg::~CRangeSeparateDlg()
{
  // A field losing the focus as the dialog goes must not reach it.
  for (QLineEdit* field : m_pNumber)
    field->disconnect(this);
}

// For values set outside the editor: it places the editor's points anew and drops all three
// strips, which paintEvent then rebuilds. Spins and drags skip it, because the editor made those
// changes itself.
void CRangeSeparateDlg::ValuesChanged()
{
  for (QImage& strip : m_strips)
    strip = QImage();
  m_editor.SetPositions(m_values);
  ShowTexts();
  update();
  RepaintView();
}

void CRangeSeparateDlg::ShowTexts()
{
  // Maps the display order, low and high per axis, to the entries of m_dGain.
  const int gains[6] = {kGainHueLow, kGainHueHigh, kGainSatLow, kGainSatHigh, kGainLightLow, kGainLightHigh};
  for (int i = 0; i < 6; ++i)
    m_pGainText[i]->setText(QString::fromStdString(CHslRangeEditor::GainText(m_values.m_dGain[gains[i]])));
  const RANGESEPARATION& v = m_values;
  const int numbers[9] = {v.m_nHueLow, v.m_nHueCenter, v.m_nHueHigh,    v.m_nSatLow,  v.m_nSatCenter,
                          v.m_nSatHigh, v.m_nLightLow, v.m_nLightCenter, v.m_nLightHigh};
  for (int i = 0; i < 9; ++i)
  {
    // A field the user is typing in keeps the entry until it is finished.
    QLineEdit* field = m_pNumber[i];
    // Typing sets the modified flag and setText clears it, so a field that merely has the focus is
    // still updated.
    if (!(field->hasFocus() && field->isModified()))
      field->setText(QString::number(numbers[i]));
  }
}

void CRangeSeparateDlg::OnNumberTyped(int field)
{
  QLineEdit* edit = m_pNumber[field];
  // Enter leaves the focus in the field, and ShowTexts would then skip it as still being typed in.
  // Clearing the flag first lets the accepted or restored value appear.
  edit->setModified(false);
  bool ok = false;
  // An empty entry or a lone minus sign passes the validator but fails here, which brings back the
  // old number.
  const int value = edit->text().toInt(&ok);
  // The field then shows the value that holds: the one typed, or its
  // nearest bound, or the old one for an empty entry.
  if (ok && CHslRangeEditor::TypeValue(field, value, m_values))
    ValuesChanged();
  else
    ShowTexts();
}

CRangeSpin* CRangeSeparateDlg::Spin(int id) const
{
  for (CRangeSpin* spin : m_pSpins)
    if (spin->Id() == id)
      return spin;
  return nullptr;
}

// Updates the texts and the dialog at once but leaves the view to the timer, since repainting it
// on every step of a held arrow would be slow.
void CRangeSeparateDlg::OnSpin(int id, int delta)
{
  // The hue centre moves the strips' colours with it.
  if (m_editor.Spin(id, delta, m_values) && id == kSpinHueCentre)
    for (QImage& strip : m_strips)
      strip = QImage();
  // Starting a running QTimer begins its interval again, so steps closer than 10 ms would keep
  // putting the tick off.
  if (!m_pTimer->isActive())
    m_pTimer->start();
  ShowTexts();
  update();
}

// The last repaint shows the final values even if no tick came after the last change.
void CRangeSeparateDlg::OnButtonReleased()
{
  m_pTimer->stop();
  update();
  RepaintView();
}

// Sees releases over the child controls; those over the bare dialog arrive in mouseReleaseEvent.
// The event is passed on, so buttons and boxes still get their clicks.
bool CRangeSeparateDlg::eventFilter(QObject* watched, QEvent* event)
{
  // Only a release that ends a running refresh repaints the view: every
  // other release would repaint it a second time for nothing.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      m_pTimer->isActive())
    OnButtonReleased();
  return QDialog::eventFilter(watched, event);
}

// The tool calls this on mouse moves and once more on release, often with the same colour.
// Comparing the values before and after saves rebuilding the strips and repainting the view when
// nothing changed.
void CRangeSeparateDlg::OnPickedColor(COLORREF colour)
{
  const RANGESEPARATION before = m_values;
  m_plate.Pick(m_values, colour);
  if (!(before == m_values))
    ValuesChanged();
}

void CRangeSeparateDlg::OnBlackPlate(bool on)
{
  m_plate.Set(m_values, on ? TRUE : FALSE);
  ValuesChanged();
}

// Adds the layer but leaves the dialog open for further separations. Returns TRUE only if a layer
// was added; without a view, a document or an image of 8 or 24 bits nothing happens.
BOOL CRangeSeparateDlg::OnOK()
{
  COstrelView* view = SeparationView(FALSE);
  CTiledImage* src = view ? g_paintContext.GetActiveImage(view) : nullptr;
  COstrelDoc* doc = view ? view->GetDocument() : nullptr;
  if (!src || !doc || (src->m_nBits != 8 && src->m_nBits != 24))
    return FALSE;
  BOOL added = FALSE;
  RunCommand([&] {
    auto layer = SeparateRange(*src, m_values);
    if (!layer)
      return;
    // The document takes over the layer, hence release().
    doc->AddLayer(layer.release(), FALSE);
    added = TRUE;
  });
  if (added)
    ShowResult(view, doc->m_nLayerCount - 1);
  return added;
}

// The new layer stays inactive, so that the next separation reads the same
// source, but the view shows it alone: the plate just made, not the source
// under a preview (which would recolour the plate itself, so it goes off).
void CRangeSeparateDlg::ShowResult(COstrelView* view, int index)
{
  // Must come before the plate is shown, or the preview would still be on when the view draws it.
  m_pPreviewBox->setChecked(false);
  CPaintHost& host = PaintHost();
  host.SetVisibleLayerList(view, {index});
  Workbench().RefreshLayersPanel(CWorkbench::PanelShow::Show);
  host.InvalidateView(view, nullptr, TRUE);
}

// The preview recolours the source: a view that hides the active layer
// (after OK it shows the last plate) shows it alone again.
void CRangeSeparateDlg::ShowSourceLayer()
{
  CPaintHost& host = PaintHost();
  COstrelView* view = m_pView;
  // The view may have been closed since the dialog opened, so it is checked before its document is
  // asked for.
  COstrelDoc* doc = view && host.IsViewWindow(view) ? host.GetViewDocument(view) : nullptr;
  const int active = doc ? host.GetActiveLayerIndex(doc) : -1;
  // If the active layer is already visible, the list stays as the user set it, even with other
  // layers showing.
  if (active < 0 || host.IsLayerVisible(view, active))
    return;
  host.SetVisibleLayerList(view, {active});
  Workbench().RefreshLayersPanel(CWorkbench::PanelShow::Keep);
}

void CRangeSeparateDlg::OnCancel()
{
  // The deletion below is delayed, so the dialog is hidden now and its timer stopped. The delayed
  // call captures nothing from the dialog.
  hide();
  m_pTimer->stop();
  // The tool owns this dialog: it goes once the handler has returned.
  QTimer::singleShot(0, [] { g_paintContext.DeleteCurrentTool(); });
}

// Escape and the window's close box end up here. QDialog's own version would only hide the dialog
// and leave the tool current.
void CRangeSeparateDlg::reject()
{
  OnCancel();
}

BOOL CRangeSeparateDlg::SavePreset(const std::string& path)
{
  return SaveSpxPreset(path, m_values);
}

BOOL CRangeSeparateDlg::LoadPreset(const std::string& path)
{
  const SpxLoad result = LoadSpxPreset(path, &m_values);
  if (result != SpxLoad::Loaded)
    ShowErrorMessage(IDS_FILE_BAD_DATA);
  // Runs after a failed load too, so that the display matches whatever m_values holds by then.
  ValuesChanged();
  return result == SpxLoad::Loaded;
}

// Works on the bitmap passed in for drawing, and only for the view the dialog was opened on.
void CRangeSeparateDlg::RenderPreview(COstrelView* view, BITMAPINFO* info, BYTE* bits)
{
  if (m_bPreview && info && view == m_pView)
    RangePreview(m_values, m_bGrayDisplay, info->bmiHeader, info->bmiColors, bits);
}

void CRangeSeparateDlg::RepaintView()
{
  CPaintHost& host = PaintHost();
  if (m_pView && host.IsViewWindow(m_pView))
    host.InvalidateView(m_pView, nullptr, TRUE);
}

void CRangeSeparateDlg::OnTimerTick()
{
  // A tick with nothing new to show costs no repaint, so holding the button still is cheap.
  if (!m_editor.Tick())
    return;
  update();
  ++m_nRefreshes;
  RepaintView();
}

void CRangeSeparateDlg::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const HSLRANGEAREA* areas = m_editor.m_areas;
  for (int a = 0; a < 3; ++a)
  {
    const RECT& r = areas[a].rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    QImage& strip = m_strips[a];
    // Strips are cached because each column needs a colour conversion; a null image marks one to
    // rebuild. A 360 x 40 area gives a 366 x 46 image with a grey border of 3 pixels.
    if (strip.isNull())
    {
      strip = QImage(w + 6, h + 6, QImage::Format_RGB32);
      strip.fill(qRgb(192, 192, 192));
      for (int i = 0; i < w; ++i)
      {
        int hue = m_values.m_nHueCenter, sat = m_values.m_nSatCenter, light = 0;
        if (a == kHslHue)
        {
          // The centre hue sits in the middle of the strip. With w = 360 and centre 30, column 0
          // gives -150, which wraps to 210, and column 180 gives 30.
          hue = static_cast<int>(std::lround(m_values.m_nHueCenter - 180 + i * 360.0 / w));
          hue = hue < 0 ? hue + 360 : hue >= 360 ? hue - 360 : hue;
          sat = 255;
          light = 128;
        }
        else if (a == kHslSat)
        {
          sat = static_cast<int>(std::lround(i * 255.0 / w));
          // Near black or white all saturations look alike, so the lightness is kept from 96 to
          // 196 to leave the strip readable.
          light = std::clamp(m_values.m_nLightCenter, 96, 196);
        }
        else
          light = static_cast<int>(std::lround(i * 255.0 / w));
        BYTE bgr[3];
        // The bytes come back as blue, green, red, hence the reversed order in qRgb.
        PageHslToBytes(hue, sat, light, bgr);
        for (int y = 3; y < h + 3; ++y)
          strip.setPixel(i + 3, y, qRgb(bgr[2], bgr[1], bgr[0]));
      }
    }
    p.drawImage(r.left - 3, r.top - 3, strip);
    const HSLRANGEAREA& e = areas[a];
    const auto lineColour = [&](LONG x) {
      if (a == kHslHue)
        return QColor(Qt::black);
      // Takes the strip's colour under the line. The + 3 skips the border, and the clamp keeps a
      // point outside the area within the image.
      const QRgb c = strip.pixel(std::clamp<int>(x - r.left + 3, 0, w + 5), h / 2 + 3);
      return RgbToGray(qRed(c), qGreen(c), qBlue(c)) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
    };
    p.setPen(Qt::black);
    const QPoint pts[3] = {{e.low.x, e.low.y}, {e.centre.x, e.centre.y}, {e.high.x, e.high.y}};
    p.drawPolyline(pts, 3);
    for (const QPoint& pt : pts)
    {
      p.setPen(lineColour(pt.x()));
      p.drawLine(pt.x(), r.top, pt.x(), r.bottom);
    }
    p.setPen(QColor(0, 0, 255));
    p.drawRect(pts[0].x() - 2, pts[0].y() - 2, 4, 4);
    p.drawRect(pts[2].x() - 2, pts[2].y() - 2, 4, 4);
    p.setPen(QColor(255, 0, 0));
    p.drawRect(pts[1].x() - 2, pts[1].y() - 2, 4, 4);
  }
}

void CRangeSeparateDlg::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return QDialog::mousePressEvent(event);
  const QPoint q = event->position().toPoint();
  // Fixes which handle the drag moves, so it has to precede Drag.
  m_editor.ChooseDragMode(POINT{q.x(), q.y()});
  if (!m_pTimer->isActive())
    m_pTimer->start();
  if (m_editor.Drag(POINT{q.x(), q.y()}, FALSE, m_values))
  {
    m_bCaptured = true;
    ShowTexts();
    update();
  }
}

void CRangeSeparateDlg::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint q = event->position().toPoint();
  // With no drag running, a move only sets the cursor. Returning here keeps ChooseDragMode from
  // changing the handle in the middle of a drag.
  if (!m_bCaptured)
  {
    int cursor = 0;
    m_editor.ChooseDragMode(POINT{q.x(), q.y()}, &cursor);
    setCursor(cursor == 1 ? Qt::SizeVerCursor : cursor == 2 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  if (m_editor.Drag(POINT{q.x(), q.y()}, TRUE, m_values))
  {
    ShowTexts();
    update();
  }
}

void CRangeSeparateDlg::mouseReleaseEvent(QMouseEvent* event)
{
  m_bCaptured = false;
  if (event->button() == Qt::LeftButton)
    OnButtonReleased();
}

CRangeSeparateTool::CRangeSeparateTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  m_pDialog = std::make_unique<CRangeSeparateDlg>(Workbench().MainWindow());
  m_pDialog->show();
}

// The tool can go in the middle of a pick, so the capture and the layer list are given back here
// as well.
CRangeSeparateTool::~CRangeSeparateTool()
{
  if (m_bDragging)
    PaintHost().ReleaseViewCapture(m_pView);
  RestoreLayers();
}

void CRangeSeparateTool::RenderPreview(COstrelView* view, CTiledImage*, BITMAPINFO* info, BYTE* bits, int, int, int,
                                       int)
{
  m_pDialog->RenderPreview(view, info, bits);
}

void CRangeSeparateTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  POINT client{x, y}, at{};
  g_paintContext.ClientToImage(&client, &at);
  // A press outside the pick area starts nothing: m_bDragging stays FALSE, and the release is then
  // ignored.
  if (!IsInSeedPickArea(*layer, at))
  {
    host.Beep(3000, 150);
    return;
  }
  m_ptDown = client;
  m_rcDrag = {x, y, x, y};
  host.DrawViewDragRect(m_pView, &m_rcDrag, nullptr);
  DWORD stored = 0;
  layer->GetPixelColor(&stored, at.x, at.y);
  // The stored pixel has red in the high byte and COLORREF has it in the low one: 0xFF8000 becomes
  // RGB(255, 128, 0), which is 0x0080FF.
  m_crLast = RGB((stored >> 16) & 0xFF, (stored >> 8) & 0xFF, stored & 0xFF); // stored pixel to COLORREF
  m_pDialog->OnPickedColor(m_crLast);
  host.SetViewCapture(m_pView);
  m_bDragging = TRUE;
  ShowActiveLayerOnly();
}

void CRangeSeparateTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!(flags & kLeftButton) || !host.HasViewCapture(m_pView))
    return;
  // Sorts the corners so that a drag may go any way: from (50, 40) to (30, 60) gives {30, 40, 50,
  // 60}.
  const RECT next = {std::min<LONG>(m_ptDown.x, x), std::min<LONG>(m_ptDown.y, y), std::max<LONG>(m_ptDown.x, x),
                     std::max<LONG>(m_ptDown.y, y)};
  host.DrawViewDragRect(m_pView, &next, &m_rcDrag);
  // Stored before the early returns below, because the next call needs the rectangle last drawn in
  // order to replace it.
  m_rcDrag = next;
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  POINT client{x, y}, at{};
  if (!layer)
    return;
  g_paintContext.ClientToImage(&client, &at);
  if (!IsInSeedPickArea(*layer, at))
    return;
  const POINT corners[2] = {{m_rcDrag.left, m_rcDrag.top}, {m_rcDrag.right, m_rcDrag.bottom}};
  POINT a{}, b{};
  g_paintContext.ClientToImage(&corners[0], &a);
  g_paintContext.ClientToImage(&corners[1], &b);
  COLORREF mean = 0;
  // If no mean can be formed, m_crLast keeps the last good colour, which the release then uses.
  if (!AverageLayerColor(*layer, a, b, &mean))
    return;
  m_crLast = mean;
  m_pDialog->OnPickedColor(m_crLast);
}

void CRangeSeparateTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!m_bDragging)
    return;
  // A null new rectangle only takes the old one away.
  host.DrawViewDragRect(m_pView, nullptr, &m_rcDrag);
  m_pDialog->OnPickedColor(m_crLast);
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  m_bDragging = FALSE;
  RestoreLayers();
}

void CRangeSeparateTool::OnViewDraw(int kind, COstrelView* view, CDC*)
{
  CPaintHost& host = PaintHost();
  // A redraw of the view wipes the drag rectangle, so it is drawn again while a pick lasts.
  if (kind == 1 && view == m_pView && m_bDragging)
    host.DrawViewDragRect(view, &m_rcDrag, nullptr);
  else if (kind == 2)
    host.InvalidateView(view, nullptr, TRUE);
}

BOOL CRangeSeparateTool::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  POINT client = host.GetViewCursorPos(m_pView), at{};
  if (hitTest == kHitClient && layer)
  {
    g_paintContext.ClientToImage(&client, &at);
    // The pick cursor shows exactly where OnLButtonDown would accept a press.
    if (IsInSeedPickArea(*layer, at))
    {
      host.SetResourceCursor(kPickCursor);
      return TRUE;
    }
  }
  return CPaintTool::OnSetCursor(wnd, hitTest, message);
}

// Only the active layer shows while a pick lasts, so the user sees the
// pixels that are averaged.
void CRangeSeparateTool::ShowActiveLayerOnly()
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  COstrelDoc* doc = view ? host.GetViewDocument(view) : nullptr;
  const int active = doc ? host.GetActiveLayerIndex(doc) : -1;
  // A second call before RestoreLayers would save the one-layer list over the user's own, so it
  // does nothing.
  if (active < 0 || m_bLayersReplaced)
    return;
  m_savedLayers = host.GetVisibleLayerList(view);
  m_pLayersView = view;
  host.SetVisibleLayerList(view, {active});
  host.InvalidateView(view, nullptr, TRUE);
  m_bLayersReplaced = TRUE;
}

// The list goes back into the view it was taken from, whichever view is
// active by now; a view closed meanwhile has nothing to restore.
void CRangeSeparateTool::RestoreLayers()
{
  CPaintHost& host = PaintHost();
  if (!m_bLayersReplaced)
    return;
  COstrelView* view = m_pLayersView;
  if (view && host.IsViewWindow(view) && host.GetViewDocument(view))
  {
    host.SetVisibleLayerList(view, m_savedLayers);
    host.InvalidateView(view, nullptr, TRUE);
  }
  // Cleared even if the view has gone, so that the next pick can save a list again.
  m_savedLayers.clear();
  m_pLayersView = nullptr;
  m_bLayersReplaced = FALSE;
}

// Both command ids create the same tool, and the tool arguments are not used.
void RegisterRangeSeparateTool()
{
  for (UINT id : {20008u, 745u})
    RegisterToolFactory(id, "CRangeSeparateTool",
                        [](TOOLARGS&) -> std::unique_ptr<CPaintTool> { return std::make_unique<CRangeSeparateTool>(); });
}
