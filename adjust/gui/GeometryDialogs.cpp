/*
 * Provides the dialogs for rotating, zooming and enlarging a layer, with the two commands that
 * open the last two. The rotate dialog edits the settings of a live tool and is told of angle
 * changes through a callback. Zoom and enlarge each keep their own state: an edit updates the
 * state, helper functions work out the dependent values, and WriteControls shows the result again.
 * The m_bWriting flag marks that last step, so that handlers do not take it for user input. The
 * layer itself changes only after OK.
 */
#include "adjust/gui/GeometryDialogs.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace
{
namespace t
{
constexpr ADJUSTTEXT kRotateTitle{"Image Rotate", "图像旋转", "影像旋轉"};
constexpr ADJUSTTEXT kAngle{"Angle", "角度", "角度"};
constexpr ADJUSTTEXT kFor{"For", "用于", "用於"};
constexpr ADJUSTTEXT kRotate{"Rotate", "旋转", "旋轉"};
constexpr ADJUSTTEXT kHorr{"Horr Corr", "水平校正", "水平校正"};
constexpr ADJUSTTEXT kVert{"Vert Corr", "垂直校正", "垂直校正"};
constexpr ADJUSTTEXT kAntiAliasRotate{"Anti_Alias", "抗锯齿", "抗鋸齒"};
constexpr ADJUSTTEXT kAngleRange{"Please enter a number between -180 and 180.", "请输入 -180 到 180 之间的数。",
                                 "請輸入 -180 到 180 之間的數。"};
constexpr ADJUSTTEXT kZoomTitle{"Image Zoom", "图像缩放", "影像縮放"};
constexpr ADJUSTTEXT kOldSize{"Old Size:", "原尺寸:", "原尺寸:"};
constexpr ADJUSTTEXT kPixelsByPixels{"Pixels x Pixels", "像素 x 像素", "像素 x 像素"};
constexpr ADJUSTTEXT kZoomX{"Zoom  X:", "缩放 X:", "縮放 X:"};
constexpr ADJUSTTEXT kNewSizeX{"New Size   X:", "新尺寸 X:", "新尺寸 X:"};
constexpr ADJUSTTEXT kY{"Y:", "Y:", "Y:"};
constexpr ADJUSTTEXT kPixels{"Pixels", "像素", "像素"};
constexpr ADJUSTTEXT kAntiAliasZoom{"Anti-alias", "抗锯齿", "抗鋸齒"};
constexpr ADJUSTTEXT kOldResolution{"Old Resolution", "原分辨率", "原解析度"};
constexpr ADJUSTTEXT kNewResolution{"New Resolution", "新分辨率", "新解析度"};
constexpr ADJUSTTEXT kDpi{"DPI", "DPI", "DPI"};
constexpr ADJUSTTEXT kFixPrint{"Fix the print size", "保持打印尺寸", "保持列印尺寸"};
// The position in this array is the combo box index and is stored unchanged as nUnitX or nUnitY: 0
// Pixel, 1 mm, 2 Cm, 3 Inch. Reordering it would change the meaning of the stored units.
constexpr ADJUSTTEXT kUnits[4] = {{"Pixel", "像素", "像素"}, {"mm", "毫米", "毫米"}, {"Cm", "厘米", "公分"},
                                  {"Inch", "英寸", "英吋"}};
constexpr ADJUSTTEXT kResolutionRange{"Please enter an integer between 1 and 10000.",
                                      "请输入 1 到 10000 之间的整数。", "請輸入 1 到 10000 之間的整數。"};
constexpr ADJUSTTEXT kEnlargeTitle{"Image Enlarge", "扩大图像", "擴大影像"};
constexpr ADJUSTTEXT kNewSize{"New  Size X:", "新尺寸 X:", "新尺寸 X:"};
constexpr ADJUSTTEXT kRepeats{"Repeat's. X:", "倍数 X:", "倍數 X:"};
// The order is that of anMargin and abLocked in the enlarge state: 0 top, 1 left, 2 right, 3
// bottom.
constexpr ADJUSTTEXT kSides[4] = {{"Top ", "上 ", "上 "}, {"Left ", "左 ", "左 "}, {"Right ", "右 ", "右 "},
                                  {"Bottom ", "下 ", "下 "}};
constexpr ADJUSTTEXT kRepeat{"Repeat", "循环", "循環"};
constexpr ADJUSTTEXT kBoundary{"Boundary Color", "边界颜色", "邊界顏色"};
} // namespace t

constexpr int IDS_CHOOSE_LAYER = 68;    // "Please choose active layer"
constexpr int IDS_PARAMETER_ERROR = 91; // "Parameter Error"

QString Format(const char* format, double v)
{
  char buf[64];
  CLocaleSnprintf(buf, sizeof buf, format, v);
  return QString::fromLatin1(buf);
}

void ShowText(const ADJUSTTEXT& text)
{
  // The text goes to the message box as UTF-8, which keeps the Chinese versions intact.
  AfxMessageBox(AdjustText(text).toUtf8().constData(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// --- Image Rotate ------------------------------------------------------------------

CImageRotateDlg::CImageRotateDlg(CRotateTool& tool) : CAdjustDialog(tool, t::kRotateTitle)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(AdjustText(t::kAngle), this), 0, 0);
  m_pAngle = new QLineEdit(this);
  grid->addWidget(m_pAngle, 0, 1);
  auto* spin = new QVBoxLayout;
  spin->setSpacing(0);
  m_pSpinUp = new QToolButton(this);
  m_pSpinUp->setArrowType(Qt::UpArrow);
  m_pSpinDown = new QToolButton(this);
  m_pSpinDown->setArrowType(Qt::DownArrow);
  spin->addWidget(m_pSpinUp);
  spin->addWidget(m_pSpinDown);
  grid->addLayout(spin, 0, 2);
  auto* group = new QGroupBox(AdjustText(t::kFor), this);
  auto* radios = new QVBoxLayout(group);
  // The position is the mode number given to SetMode: 0 rotates, 1 corrects horizontally, 2
  // vertically.
  const ADJUSTTEXT* modes[3] = {&t::kRotate, &t::kHorr, &t::kVert};
  for (int k = 0; k < 3; ++k)
  {
    m_apMode[k] = new QRadioButton(AdjustText(*modes[k]), group);
    radios->addWidget(m_apMode[k]);
    // The clicked signal is used because setChecked does not emit it, so choosing the initial
    // radio button below leaves the tool's mode alone.
    connect(m_apMode[k], &QRadioButton::clicked, this, [this, k] {
      Tool().SetMode(k);
      ReadControls();
    });
  }
  grid->addWidget(group, 1, 0, 1, 3);
  m_pAntiAlias = new QCheckBox(AdjustText(t::kAntiAliasRotate), this);
  // Indices of a colour palette are no levels to interpolate between.
  m_pAntiAlias->setEnabled(Tool().CanAntiAlias());
  grid->addWidget(m_pAntiAlias, 2, 0, 1, 3);
  m_pRotate = new QPushButton(AdjustText(adjusttext::kOk), this);
  // A QPushButton in a dialog is an auto-default button and would be pressed by Enter; here Enter
  // only moves the focus.
  m_pRotate->setAutoDefault(false);
  grid->addWidget(m_pRotate, 3, 0, 1, 3);

  const ROTATESETTINGS& s = Tool().m_set;
  // The clamp protects the array index: a stored mode of 5 selects the last button. The setting
  // itself is not corrected.
  m_apMode[std::clamp(s.nMode, 0, 2)]->setChecked(true);
  m_pAntiAlias->setChecked(s.bAntiAlias && m_pAntiAlias->isEnabled());
  ShowAngle();
  // The callback captures this dialog, so it must not outlive it; the destructor clears it.
  Tool().m_onAngleChanged = [this] { ShowAngle(); };
  connect(m_pSpinUp, &QToolButton::clicked, this, [this] { OnSpin(1); });
  connect(m_pSpinDown, &QToolButton::clicked, this, [this] { OnSpin(-1); });
  // Fires on Enter and when the edit loses the focus. The tool hears of the angle only if it could
  // be read.
  connect(m_pAngle, &QLineEdit::editingFinished, this, [this] {
    if (ReadControls())
      Tool().OnAngleEdited();
  });
  connect(m_pRotate, &QPushButton::clicked, this, [this] { OnRotate(); });
}

CImageRotateDlg::~CImageRotateDlg()
{
  Tool().m_onAngleChanged = nullptr;
  // The base hides the dialog, which takes the focus from a focused angle
  // edit: its editingFinished must not reach this dialog, gone by then.
  disconnect(m_pAngle, nullptr, this, nullptr);
}

BOOL CImageRotateDlg::ReadControls()
{
  // The mode changes only through the tool, which hides the guide of the old
  // mode first.
  ROTATESETTINGS& s = Tool().m_set;
  // Stored before the angle is checked, so it takes effect even when the angle is refused. A
  // disabled box counts as off.
  s.bAntiAlias = m_pAntiAlias->isEnabled() && m_pAntiAlias->isChecked();
  double angle = 0;
  // On failure dAngle keeps its last good value and the focus returns to the edit. Callers go on
  // only when this method returns TRUE.
  if (!ParseRotateAngle(m_pAngle->text().toUtf8().constData(), &angle))
  {
    ShowText(t::kAngleRange);
    m_pAngle->setFocus();
    return FALSE;
  }
  s.dAngle = angle;
  return TRUE;
}

void CImageRotateDlg::ShowAngle()
{
  // Three decimals, padded to eight characters: 12.5 is shown as two spaces and 12.500.
  // ReadControls parses this same text again, so the parser has to accept the leading spaces.
  m_pAngle->setText(Format("%8.3f", Tool().m_set.dAngle));
}

void CImageRotateDlg::OnSpin(int delta)
{
  // A typed angle is taken over first, so the step starts from the number on show and not from an
  // older one.
  if (ReadControls())
    Tool().Spin(delta);
}

void CImageRotateDlg::OnRotate()
{
  if (ReadControls())
    Tool().Rotate();
}

void CImageRotateDlg::keyPressEvent(QKeyEvent* e)
{
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
  {
    focusNextChild(); // Enter moves on; the rotation has its own button
    return;
  }
  if (e->key() == Qt::Key_Escape)
  {
    // Esc ends the tool and does not merely hide its dialog.
    Tool().Cancel();
    return;
  }
  CAdjustDialog::keyPressEvent(e);
}

void CImageRotateDlg::closeEvent(QCloseEvent* e)
{
  // The event is refused so that Qt does not close the window by itself; what happens to the
  // dialog is left to the tool's Cancel.
  e->ignore();
  Tool().Cancel();
}

// --- Image Zoom --------------------------------------------------------------------

CImageZoomDlg::CImageZoomDlg(CTiledImage* layer, QWidget* parent)
  : QDialog(parent), m_pImage(layer), m_set(InitialZoomSettings(layer))
{
  setWindowTitle(AdjustText(t::kZoomTitle));
  auto* grid = new QGridLayout(this);
  char size[64];
  // The layer is dereferenced here, so it must not be null; RunImageZoomCommand checks that before
  // it creates the dialog.
  std::snprintf(size, sizeof size, "%6d x %6d ", layer->m_nWidth, layer->m_nHeight);
  grid->addWidget(new QLabel(AdjustText(t::kOldSize), this), 0, 0);
  m_pOldSize = new QLabel(QString::fromLatin1(size), this);
  grid->addWidget(m_pOldSize, 0, 1, 1, 2);
  grid->addWidget(new QLabel(AdjustText(t::kPixelsByPixels), this), 0, 3);
  for (int axis = 0; axis < 2; ++axis)
  {
    // The zoom edits take rows 1 and 2, the new sizes rows 3 and 4, X above Y in both pairs.
    const int row = 1 + axis;
    grid->addWidget(new QLabel(AdjustText(axis == 0 ? t::kZoomX : t::kY), this), row, 0);
    m_apZoom[axis] = new QLineEdit(this);
    m_apZoom[axis]->setMaxLength(30);
    grid->addWidget(m_apZoom[axis], row, 1);
    m_apUnit[axis] = new QComboBox(this);
    for (const ADJUSTTEXT& u : t::kUnits)
      m_apUnit[axis]->addItem(AdjustText(u));
    grid->addWidget(m_apUnit[axis], row, 2);
    grid->addWidget(new QLabel(AdjustText(axis == 0 ? t::kNewSizeX : t::kY), this), 3 + axis, 0);
    m_apNewSize[axis] = new QLineEdit(this);
    m_apNewSize[axis]->setReadOnly(true);
    grid->addWidget(m_apNewSize[axis], 3 + axis, 1);
    grid->addWidget(new QLabel(AdjustText(t::kPixels), this), 3 + axis, 2);
  }
  m_pAntiAlias = new QCheckBox(AdjustText(t::kAntiAliasZoom), this);
  m_pAntiAlias->setEnabled(CanInterpolateLayer(layer));
  grid->addWidget(m_pAntiAlias, 5, 0, 1, 2);
  grid->addWidget(new QLabel(AdjustText(t::kOldResolution), this), 6, 0);
  m_pOldDpi = new QLineEdit(this);
  m_pOldDpi->setReadOnly(true);
  grid->addWidget(m_pOldDpi, 6, 1);
  grid->addWidget(new QLabel(AdjustText(t::kDpi), this), 6, 2);
  grid->addWidget(new QLabel(AdjustText(t::kNewResolution), this), 7, 0);
  m_pNewDpi = new QLineEdit(this);
  grid->addWidget(m_pNewDpi, 7, 1);
  grid->addWidget(new QLabel(AdjustText(t::kDpi), this), 7, 2);
  m_pFixPrint = new QCheckBox(AdjustText(t::kFixPrint), this);
  grid->addWidget(m_pFixPrint, 8, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  m_pOk = new QPushButton(AdjustText(adjusttext::kOk), this);
  m_pOk->setDefault(true);
  auto* cancel = new QPushButton(AdjustText(adjusttext::kCancel), this);
  buttons->addWidget(m_pOk);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 9, 0, 1, 4);

  // Runs before the connections exist. UpdateEditStates must follow, because it reads the check
  // box that WriteControls has just set.
  WriteControls();
  UpdateEditStates();
  for (int axis = 0; axis < 2; ++axis)
  {
    // textEdited and activated report user actions only, so the texts and indices set by
    // WriteControls do not come back as edits.
    connect(m_apZoom[axis], &QLineEdit::textEdited, this, [this, axis] { OnZoomEdited(axis); });
    connect(m_apUnit[axis], &QComboBox::activated, this, [this, axis] { OnUnitChanged(axis); });
  }
  connect(m_pFixPrint, &QCheckBox::clicked, this, [this] { OnFixPrintSize(); });
  connect(m_pNewDpi, &QLineEdit::textEdited, this, [this] { OnNewResolution(); });
  connect(m_pAntiAlias, &QCheckBox::toggled, this, [this](bool on) { m_set.bAntiAlias = on; });
  connect(m_pOk, &QPushButton::clicked, this, [this] {
    bool ok = false;
    // The resolution is checked only on OK, since a number is often incomplete while being typed.
    // Empty text fails the conversion; 1 and 10000 are still accepted. Returning without accept()
    // keeps the dialog open.
    const int dpi = m_pNewDpi->text().trimmed().toInt(&ok);
    if (!ok || dpi < 1 || dpi > 10000)
    {
      ShowText(t::kResolutionRange);
      m_pNewDpi->setFocus();
      return;
    }
    m_set.nNewDpi = dpi;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CImageZoomDlg::WriteControls()
{
  m_bWriting = true;
  for (int axis = 0; axis < 2; ++axis)
  {
    const std::string& text = axis == 0 ? m_set.zoomX : m_set.zoomY;
    // The text is replaced only when it differs, because setText moves the cursor to the end and
    // would disturb someone typing in the middle.
    if (m_apZoom[axis]->text().toStdString() != text)
      m_apZoom[axis]->setText(QString::fromStdString(text));
    const int unit = axis == 0 ? m_set.nUnitX : m_set.nUnitY;
    m_apUnit[axis]->setCurrentIndex(unit);
    m_apNewSize[axis]->setText(QString::number(axis == 0 ? m_set.nNewWidth : m_set.nNewHeight));
  }
  m_pOldDpi->setText(QString::number(m_set.nOldDpi));
  // Compared as numbers, so an emptied field, which reads as 0, stays empty as long as the setting
  // is 0 and no "0" appears under the cursor.
  if (m_pNewDpi->text().toInt() != m_set.nNewDpi)
    m_pNewDpi->setText(QString::number(m_set.nNewDpi));
  m_pFixPrint->setChecked(m_set.bFixPrint);
  m_bWriting = false;
}

void CImageZoomDlg::UpdateEditStates()
{
  // Exactly one side can be edited. With the print size fixed, the resolution is typed and the
  // zoom follows; otherwise the zoom is typed and the resolution is locked.
  const bool fixed = m_pFixPrint->isChecked();
  for (QLineEdit* e : m_apZoom)
    e->setReadOnly(fixed);
  m_pNewDpi->setReadOnly(!fixed);
}

void CImageZoomDlg::paintEvent(QPaintEvent* e)
{
  UpdateEditStates();
  QDialog::paintEvent(e);
}

void CImageZoomDlg::OnZoomEdited(int axis)
{
  if (m_bWriting)
    return;
  // Both axes are read back, not just the edited one, so that ZoomTextEdited starts from what the
  // dialog shows. Its result decides whether OK is available.
  m_set.zoomX = m_apZoom[0]->text().toStdString();
  m_set.zoomY = m_apZoom[1]->text().toStdString();
  m_set.nUnitX = m_apUnit[0]->currentIndex();
  m_set.nUnitY = m_apUnit[1]->currentIndex();
  const BOOL ok = ZoomTextEdited(m_set, m_pImage, axis);
  WriteControls();
  m_pOk->setEnabled(ok);
}

void CImageZoomDlg::OnUnitChanged(int axis)
{
  // A new unit leaves the size in pixels as it is and only rewrites that axis's text. The index is
  // stored first, because the conversion uses it through the reference. The old resolution is the
  // basis.
  int& unit = axis == 0 ? m_set.nUnitX : m_set.nUnitY;
  unit = m_apUnit[axis]->currentIndex();
  (axis == 0 ? m_set.zoomX : m_set.zoomY) =
    ZoomUnitText(axis == 0 ? m_set.nNewWidth : m_set.nNewHeight, unit, m_set.nOldDpi);
  WriteControls();
}

void CImageZoomDlg::OnFixPrintSize()
{
  // Flag and resolution must be in m_set before ApplyFixedPrintSize computes from them. The edit
  // states come last, as they depend on the box.
  m_set.bFixPrint = m_pFixPrint->isChecked();
  m_set.nNewDpi = m_pNewDpi->text().toInt();
  ApplyFixedPrintSize(m_set, m_pImage);
  WriteControls();
  UpdateEditStates();
  update();
}

void CImageZoomDlg::OnNewResolution()
{
  // The resolution drives the size only while the print size is fixed. In the other case the OK
  // handler picks the number up.
  if (m_bWriting || !m_set.bFixPrint)
    return;
  m_set.nNewDpi = m_pNewDpi->text().toInt();
  ApplyFixedPrintSize(m_set, m_pImage);
  WriteControls();
}

void RunImageZoomCommand(QWidget* parent)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  CTiledImage* layer = g_paintContext.GetActiveImage(view);
  if (!layer)
  {
    // The dialog shows the old size of a layer; without one it has nothing.
    host.ShowMessage(IDS_CHOOSE_LAYER);
    return;
  }
  // Done only once a layer is known, so a command that ends in the message above leaves the
  // current tool running.
  g_paintContext.DeleteCurrentTool();
  // Only a parameter error leads to another round, and that round starts with a new dialog and
  // fresh settings from the layer. Success, cancelling and a memory error all end the command.
  for (;;)
  {
    CImageZoomDlg dlg(layer, parent);
    if (RunModalDialog(&dlg) != QDialog::Accepted)
      return;
    const int result = ZoomLayerInView(view, layer, dlg.m_set);
    if (result == ZOOM_FAILED)
      host.ShowMemoryError();
    if (result != ZOOM_PARAMETER_ERROR)
      return;
    host.ShowMessage(IDS_PARAMETER_ERROR);
  }
}

// --- Image Enlarge -----------------------------------------------------------------

QPixmap CImageEnlargeDlg::LockPicture()
{
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 64, 64), 2));
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 180 * 16 is
  // the upper half circle, the shackle. The two lines below extend it down to the body.
  p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
  p.drawLine(QPointF(4, 5.5), QPointF(4, 8));
  p.drawLine(QPointF(12, 5.5), QPointF(12, 8));
  p.fillRect(QRectF(2, 7, 12, 8), QColor(200, 160, 40));
  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.drawRect(QRectF(2.5, 7.5, 11, 7));
  p.fillRect(QRectF(7, 9, 2, 4), QColor(64, 64, 64));
  return pixmap;
}

CImageEnlargeDlg::CImageEnlargeDlg(COstrelView* view, CTiledImage* layer, QWidget* parent)
  : CPopupDialog(IDD, parent), m_pView(view), m_pImage(layer), m_state(InitialEnlargeState(layer))
{
  setWindowTitle(AdjustText(t::kEnlargeTitle));
  auto* grid = new QGridLayout(this);
  for (int axis = 0; axis < 2; ++axis)
  {
    // X uses columns 0 and 1, Y columns 2 and 3.
    grid->addWidget(new QLabel(AdjustText(axis == 0 ? t::kNewSize : t::kY), this), 0, 2 * axis);
    m_apNewSize[axis] = new QSpinBox(this);
    m_apNewSize[axis]->setRange(0, 32767);
    grid->addWidget(m_apNewSize[axis], 0, 2 * axis + 1);
    grid->addWidget(new QLabel(AdjustText(axis == 0 ? t::kRepeats : t::kY), this), 1, 2 * axis);
    m_apRatio[axis] = new QLineEdit(this);
    m_apRatio[axis]->setMaxLength(256);
    grid->addWidget(m_apRatio[axis], 1, 2 * axis + 1);
  }
  const QIcon lock(LockPicture());
  for (int side = 0; side < 4; ++side)
  {
    const int row = 2 + side;
    grid->addWidget(new QLabel(AdjustText(t::kSides[side]), this), row, 0);
    m_apMargin[side] = new QSpinBox(this);
    m_apMargin[side]->setRange(0, 32767);
    grid->addWidget(m_apMargin[side], row, 1);
    m_apLock[side] = new QToolButton(this);
    m_apLock[side]->setIcon(lock);
    grid->addWidget(m_apLock[side], row, 2);
  }
  m_pRepeat = new QCheckBox(AdjustText(t::kRepeat), this);
  grid->addWidget(m_pRepeat, 6, 0, 1, 2);
  m_pBoundary = new QLabel(AdjustText(t::kBoundary), this);
  grid->addWidget(m_pBoundary, 7, 0, 1, 2);
  m_pSwatch = new QFrame(this);
  m_pSwatch->setFrameShape(QFrame::Box);
  m_pSwatch->setFixedSize(40, 20);
  m_pSwatch->setAutoFillBackground(true);
  grid->addWidget(m_pSwatch, 7, 2);
  auto* ok = new QPushButton(AdjustText(adjusttext::kOk), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(AdjustText(adjusttext::kCancel), this);
  grid->addWidget(ok, 8, 1);
  grid->addWidget(cancel, 8, 3);

  // Fills the controls before the connections below are made, so the initial values do not count
  // as edits.
  WriteControls();
  for (int side = 0; side < 4; ++side)
  {
    // QSpinBox emits valueChanged for setValue too. Without the m_bWriting check, each number set
    // by WriteControls would be treated as a new edit and call WriteControls again.
    connect(m_apMargin[side], &QSpinBox::valueChanged, this, [this, side](int value) {
      if (!m_bWriting && m_pImage)
      {
        EnlargeMarginEdited(m_state, side, value);
        WriteControls();
      }
    });
    connect(m_apLock[side], &QToolButton::clicked, this, [this, side] {
      EnlargeToggleLock(m_state, side);
      WriteControls();
    });
  }
  for (int axis = 0; axis < 2; ++axis)
  {
    connect(m_apNewSize[axis], &QSpinBox::valueChanged, this, [this, axis](int value) {
      if (!m_bWriting && m_pImage)
      {
        EnlargeSizeEdited(m_state, axis, value);
        WriteControls();
      }
    });
    // No m_bWriting check is needed here, because textEdited stays silent when WriteControls sets
    // the text.
    connect(m_apRatio[axis], &QLineEdit::textEdited, this, [this, axis](const QString& text) {
      if (!m_pImage)
        return;
      EnlargeRatioEdited(m_state, axis, text.toStdString());
      WriteControls();
    });
  }
  connect(m_pRepeat, &QCheckBox::clicked, this, [this](bool on) {
    m_state.bRepeat = on;
    ShowBoundaryColor();
  });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  // Nothing has to be undone: the edits so far have changed only m_state, never the layer.
  connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
}

void CImageEnlargeDlg::WriteControls()
{
  m_bWriting = true;
  for (int axis = 0; axis < 2; ++axis)
  {
    // The spin box limits what it shows to 0 to 32767. A state of 40000 would appear as 32767, and
    // m_bWriting keeps that shortened number from being written back to the state.
    m_apNewSize[axis]->setValue(axis == 0 ? m_state.nNewWidth : m_state.nNewHeight);
    const QString ratio = QString::fromStdString(axis == 0 ? m_state.ratioX : m_state.ratioY);
    // Unchanged text is left alone to keep the cursor where the user is typing.
    if (m_apRatio[axis]->text() != ratio)
      m_apRatio[axis]->setText(ratio);
  }
  for (int side = 0; side < 4; ++side)
  {
    m_apMargin[side]->setValue(m_state.anMargin[side]);
    // A lock shows only through its disabled margin.
    m_apMargin[side]->setEnabled(!m_state.abLocked[side]);
  }
  m_pRepeat->setChecked(m_state.bRepeat);
  ShowBoundaryColor();
  m_bWriting = false;
}

void CImageEnlargeDlg::ShowBoundaryColor()
{
  // With Repeat on, the colour plays no part in the dialog, so its label and swatch disappear.
  m_pBoundary->setVisible(!m_state.bRepeat);
  m_pSwatch->setVisible(!m_state.bRepeat);
  const COLORREF c = AppState().m_crForeColor;
  // The swatch fills its background automatically from the palette's Window colour, so changing
  // that entry is enough to recolour it.
  QPalette palette = m_pSwatch->palette();
  palette.setColor(QPalette::Window, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  m_pSwatch->setPalette(palette);
  m_pSwatch->update();
}

void CImageEnlargeDlg::OnPaletteColor(int code, COLORREF, int)
{
  // The colour passed in is not used; the swatch reads the foreground colour from AppState again,
  // which must therefore be up to date before this call.
  if (code == 1)
    ShowBoundaryColor();
}

void CImageEnlargeDlg::OnOK()
{
  hide();
  // View and layer are the ones given when the dialog was created, even if another view is active
  // by now. Without a layer OK just hides the dialog.
  if (m_pImage)
    EnlargeLayerInView(m_pView, m_pImage, m_state);
}

void RunImageEnlargeCommand(QWidget* parent)
{
  g_paintContext.DeleteCurrentTool();
  COstrelView* view = PaintHost().GetActiveView();
  // The layer is passed on unchecked and may be null. The dialog then still opens, but its size,
  // ratio and margin handlers do nothing.
  auto* dlg = new CImageEnlargeDlg(view, g_paintContext.GetActiveImage(view), parent);
  // Modeless: the command returns at once, and the work happens later in the dialog's OnOK.
  dlg->show();
}
