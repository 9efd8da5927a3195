/*
 * Runs the crop of a selected image or repeat group with two windows: a canvas where the rectangle
 * is drawn and a dialog where it is typed. CCropSession, a child of the view, owns both and
 * connects their callbacks. A finished drag fills the dialog's fields, and typing moves the
 * rectangle on the canvas. Between them values pass through centimetres, the fields showing the
 * program's unit and the canvas using client pixels. The main window is disabled from Open until
 * Close, and only Ok changes the layout.
 */
#include "jobs/gui/CropDlg.h"

#include "jobs/JobCrop.h"
#include "jobs/MarginDialogRules.h"
#include "jobs/gui/CropCanvas.h"
#include "jobs/gui/JobsGui.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const DIALOGTEXT kTitle = {"Crop", "裁剪", "裁切"};
const DIALOGTEXT kLabels[4] = {{"X:", "X:", "X:"}, {"Y:", "Y:", "Y:"}, {"Width:", "宽度:", "寬度:"},
                               {"Height:", "高度:", "高度:"}};

// The repeat group's records drawn into its box: each printed part of the
// shared image where it stands in the group.
QImage GroupPicture(const CJobLayout& layout, const QImage& whole, const JOBBOUNDS& box)
{
  const double gw = box.right - box.left, gh = box.bottom - box.top;
  // About the image's own resolution across the box.
  const double scale = whole.isNull() || !(gw > 0) ? 1 : std::min(4.0, std::max(0.05, whole.width() / gw));
  // An image 800 pixels wide over a box 400 wide gives a scale of 2; over a box 100 wide it would
  // give 8 and is held at 4. The lower limits keep the picture at one pixel or more each way.
  const QSize size(std::max(1, static_cast<int>(std::lround(gw * scale))),
                   std::max(1, static_cast<int>(std::lround(gh * scale))));
  QImage out(size, QImage::Format_RGB32);
  out.fill(Qt::white);
  const CPlacedImage* g = layout.m_pSelGroup;
  if (!g || whole.isNull())
    return out;
  QPainter painter(&out);
  for (const CPlacedImage* r = layout.m_pImages; r; r = r->m_pNext)
  {
    if (r->m_nGroup != g->m_nGroup || r->IsMark())
      continue;
    // The extent the whole image stands for in this record: the crop size if it is cropped, the
    // base size otherwise.
    const double ow = r->IsCropped() ? r->m_dCropWidth : r->m_dBaseWidth;
    const double oh = r->IsCropped() ? r->m_dCropHeight : r->m_dBaseHeight;
    if (!(ow > 0 && oh > 0))
      continue;
    double ox = 0, oy = 0;
    GetPrintedPartOffset(r, &ox, &oy);
    // The printed part as a share of that extent, in image pixels. With ox = 5, ow = 20, a printed
    // width of 10 and an image 1000 pixels wide, the source starts at 250 and is 500 wide.
    QRectF src(ox / ow * whole.width(), oy / oh * whole.height(), r->m_dWidth / ow * whole.width(),
               r->m_dHeight / oh * whole.height());
    src = src.intersected(QRectF(whole.rect()));
    // Records stand in layout coordinates, so the box's corner is taken off before scaling.
    const QRectF dst((r->m_dX - box.left) * scale, (r->m_dY - box.top) * scale, r->m_dWidth * scale,
                     r->m_dHeight * scale);
    painter.drawImage(dst, whole, src);
  }
  return out;
}

} // namespace

// --- The dialog ---------------------------------------------------------------------------------

CCropDlg::CCropDlg(int nUnits) : QDialog(nullptr, Qt::Window), m_nUnits(nUnits)
{
  setWindowTitle(DialogText(kTitle));
  const int ids[4] = {IDC_X, IDC_Y, IDC_WIDTH, IDC_HEIGHT};
  // Pointers to the members let one loop create all four edits; the order must match ids and
  // kLabels.
  QLineEdit** edits[4] = {&m_pX, &m_pY, &m_pWidth, &m_pHeight};
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i)
  {
    *edits[i] = Tag(new QLineEdit(this), ids[i]);
    auto* unit = new QLabel(LayoutUnitText(nUnits), this);
    SetDlgItemID(unit, IDC_UNIT_FIRST + i);
    // Two fields to a row, three grid columns to a field: Height, i = 3, goes to row 1 with its
    // label, edit and unit in columns 3, 4 and 5.
    const int row = i / 2, col = (i % 2) * 3;
    grid->addWidget(new QLabel(DialogText(kLabels[i]), this), row, col);
    grid->addWidget(*edits[i], row, col + 1);
    grid->addWidget(unit, row, col + 2);
  }
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  SetDlgItemID(ok, IDC_OK);
  SetDlgItemID(cancel, IDCANCEL);
  ok->setDefault(true);
  // Both slots are virtual, so the clicks reach the overrides below.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(buttons);
  // textEdited reports the user's typing but not setText, so values written by ShowBox or
  // ShowPosition do not come back here as input.
  for (QLineEdit* e : {m_pX, m_pY})
    connect(e, &QLineEdit::textEdited, this, [this] {
      if (m_onPositionTyped)
        m_onPositionTyped();
    });
  for (QLineEdit* e : {m_pWidth, m_pHeight})
    connect(e, &QLineEdit::textEdited, this, [this] {
      if (m_onSizeTyped)
        m_onSizeTyped();
    });
}

CCropDlg::~CCropDlg()
{
  // The child controls outlive this class's members and are destroyed by the base destructor.
  DisconnectControls(this);
}

void CCropDlg::ShowBox(const JOBCROPBOX& shown)
{
  ShowPosition(shown.x, shown.y);
  m_pWidth->setText(RealFieldText(shown.width));
  m_pHeight->setText(RealFieldText(shown.height));
}

void CCropDlg::ShowPosition(double x, double y)
{
  m_pX->setText(RealFieldText(x));
  m_pY->setText(RealFieldText(y));
}

BOOL CCropDlg::ReadBox(JOBCROPBOX* shown) const
{
  const std::pair<const QLineEdit*, double*> fields[] = {
    {m_pX, &shown->x}, {m_pY, &shown->y}, {m_pWidth, &shown->width}, {m_pHeight, &shown->height}};
  // Fails without a message, as half-typed text is normal while the user edits. Fields before the
  // bad one are already written by then, so the box may be used only after TRUE.
  for (const auto& [edit, value] : fields)
    if (!ParseRealText(edit->text().toStdString(), value))
      return FALSE;
  return TRUE;
}

void CCropDlg::accept()
{
  JOBCROPBOX shown;
  // This pass is there to report a field that can't be read; the session reads the values again
  // itself.
  for (QLineEdit* e : {m_pX, m_pY, m_pWidth, m_pHeight})
  {
    double v = 0;
    if (!ReadRealField(e, &v))
      return;
  }
  // QDialog::accept is not called, because the session may keep the dialog open when the crop
  // changes nothing.
  if (m_onOk)
    m_onOk();
}

void CCropDlg::reject()
{
  if (m_onCancel)
    m_onCancel();
}

void CCropDlg::closeEvent(QCloseEvent* e)
{
  // The close box acts as Cancel, so the session also hides the canvas and frees the main window.
  e->ignore();
  reject();
}

// --- The session --------------------------------------------------------------------------------

CCropSession::CCropSession(CPrintInterfaceView* view) : QObject(view), m_pView(view)
{
  // CropSessionOf finds the session by this name, which keeps it to one for each view.
  setObjectName(QStringLiteral("CropSession"));
}

CCropSession::~CCropSession()
{
  // If the view is destroyed during a crop, the main window would otherwise stay disabled.
  GiveBackMainWindow();
}

CCropSession* CropSessionOf(CPrintInterfaceView& view)
{
  if (auto* s = view.findChild<CCropSession*>(QStringLiteral("CropSession"), Qt::FindDirectChildrenOnly))
    return s;
  return new CCropSession(&view);
}

void CCropSession::Open()
{
  CJobLayout& layout = m_pView->m_layout;
  double widthCm = 0, heightCm = 0;
  JOBCROPBOX start;
  // Repeating the command while the windows are up does nothing. GetCropFrame also supplies the
  // frame size and the crop to start from.
  if (m_bOpen || !layout.GetCropFrame(&widthCm, &heightCm, &start))
    return;
  const int units = LayoutUnits();
  // The canvas is made once and reused, while the dialog is made anew at each opening because its
  // unit is fixed in the constructor.
  if (!m_pCanvas)
  {
    m_pCanvas = std::make_unique<CCropCanvas>();
    m_pCanvas->m_onRelease = [this](const RECT& rc) { OnCanvasRelease(rc); };
    m_pCanvas->m_onClose = [this] { Close(); };
  }
  m_pDlg = std::make_unique<CCropDlg>(units);
  m_pDlg->m_nDpi = layout.m_nCanvasDpi;
  m_pDlg->m_onPositionTyped = [this] { OnPositionTyped(); };
  m_pDlg->m_onSizeTyped = [this] { OnSizeTyped(); };
  m_pDlg->m_onOk = [this] { Ok(); };
  m_pDlg->m_onCancel = [this] { Close(); };

  // The record whose image the canvas shows: the single image, or the
  // group's selected record.
  CPlacedImage* r = layout.m_pSelImage ? layout.m_pSelImage : layout.m_pSelGroup;
  const QImage whole = CropPictureOf(r->m_pImage.get());
  QImage picture = whole;
  // A group has no single image to show, so its printed parts are put together into one picture.
  if (!layout.m_pSelImage)
  {
    JOBBOUNDS box;
    layout.GetBlockBounds(layout.m_pSelGroup, &box, FALSE);
    picture = GroupPicture(layout, whole, box);
  }
  m_pCanvas->setWindowTitle(r->m_pszFileName ? QFileInfo(QString::fromStdString(*r->m_pszFileName)).fileName()
                                             : QString());

  // The canvas size from the work area, centred, the dialog below it.
  QScreen* screen = m_pView->screen() ? m_pView->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  // What the window frame adds around the client area, so that the canvas fits the work area with
  // its borders.
  const int fw = m_pCanvas->frameGeometry().width() - m_pCanvas->width();
  const int fh = m_pCanvas->frameGeometry().height() - m_pCanvas->height();
  const SIZE client = JobCropCanvasClientSize(widthCm, heightCm, work.width(), work.height(), std::max(fw, 0),
                                              std::max(fh, 0));
  m_pCanvas->resize(client.cx, client.cy);
  // Must come before SetCropRect below, since it clears the rectangle. Only a single image keeps
  // its aspect when resized.
  m_pCanvas->SetPicture(picture, widthCm, heightCm, layout.m_pSelImage != nullptr);
  m_pCanvas->move(work.center() - QPoint(client.cx / 2, client.cy / 2));

  // Taken after the resize, because the conversion to pixels depends on the canvas's actual size.
  const JOBCROPCANVAS c = m_pCanvas->Geometry();
  JOBCROPBOX shown;
  // A width of zero means there is no crop to start from, so the canvas opens without a rectangle.
  if (start.width > 0)
  {
    m_pCanvas->SetCropRect(JobCropRectFromBox(c, start));
    shown = {JobCropShown(start.x, units), JobCropShown(start.y, units), JobCropShown(start.width, units),
             JobCropShown(start.height, units)};
  }
  else
    m_pCanvas->SetCropRect({});
  m_pDlg->ShowBox(shown);

  m_pMainWindow = m_pView->window();
  // Both windows are shown without a modal loop, so disabling the main window is what keeps the
  // layout from being edited meanwhile.
  if (m_pMainWindow)
    m_pMainWindow->setEnabled(false);
  m_bOpen = true;
  m_pCanvas->show();
  m_pDlg->show();
  m_pDlg->adjustSize();
  const QRect frame = m_pCanvas->frameGeometry();
  // Placed after show and adjustSize, when the frame sizes used here are settled.
  m_pDlg->move(frame.center().x() - m_pDlg->frameGeometry().width() / 2, frame.bottom() + 1);
}

void CCropSession::OnCanvasRelease(const RECT& rc)
{
  m_pDlg->ShowBox(JobCropShownBox(m_pCanvas->Geometry(), rc, m_pDlg->m_nUnits));
}

void CCropSession::OnPositionTyped()
{
  JOBCROPBOX shown;
  // While any field is unreadable the rectangle stays where it was.
  if (!m_pDlg->ReadBox(&shown))
    return;
  const JOBCROPCANVAS c = m_pCanvas->Geometry();
  const JOBCROPBOX cm = JobCropBoxFromShown(shown, m_pDlg->m_nUnits);
  bool pushed = false;
  const RECT rc = JobCropTypedPosition(c, m_pCanvas->GetCropRect(), cm.x, cm.y, &pushed);
  m_pCanvas->SetCropRect(rc);
  // A position inside the frame stays as typed: writing back its pixel-rounded
  // value at every keystroke would turn "2" into "1.98" under the caret.
  if (!pushed)
    return;
  const int units = m_pDlg->m_nUnits;
  // Pixels back to centimetres and then to the shown unit: left = 100 on a canvas 400 pixels wide
  // standing for 20 cm is 5 cm. A canvas without extent gives 0 instead of a division by zero.
  m_pDlg->ShowPosition(JobCropShown(c.cx > 0 ? rc.left * c.dWidthCm / c.cx : 0, units),
                       JobCropShown(c.cy > 0 ? rc.top * c.dHeightCm / c.cy : 0, units));
}

void CCropSession::OnSizeTyped()
{
  JOBCROPBOX shown;
  if (!m_pDlg->ReadBox(&shown))
    return;
  const JOBCROPCANVAS c = m_pCanvas->Geometry();
  const JOBCROPBOX cm = JobCropBoxFromShown(shown, m_pDlg->m_nUnits);
  // Kept for the comparison below, which tells whether fitting the new size moved the corner.
  const RECT before = m_pCanvas->GetCropRect();
  const RECT rc = JobCropTypedSize(c, before, cm.width, cm.height);
  m_pCanvas->SetCropRect(rc);
  // The typed width and height stay as typed; a moved corner is written back.
  if (rc.left != before.left || rc.top != before.top)
  {
    const int units = m_pDlg->m_nUnits;
    m_pDlg->ShowPosition(JobCropShown(c.cx > 0 ? rc.left * c.dWidthCm / c.cx : 0, units),
                         JobCropShown(c.cy > 0 ? rc.top * c.dHeightCm / c.cy : 0, units));
  }
}

void CCropSession::Ok()
{
  JOBCROPBOX shown;
  if (!m_bOpen || !m_pDlg->ReadBox(&shown))
    return;
  const JOBCROPBOX box = JobCropBoxFromShown(shown, m_pDlg->m_nUnits);
  // A box that leaves no picture changes nothing; the windows stay so that
  // it can be drawn again instead of closing as if the image were cut.
  BOOL cut = FALSE;
  // cut stays FALSE unless OnCrop ran and reported a change.
  RunCommand([&] { cut = m_pView->m_layout.OnCrop(box); });
  if (!cut)
    return;
  // The main window is enabled again before the view scrolls to the result and repaints.
  Close();
  m_pView->UpdateScrollSizes();
  m_pView->ScrollToSelection();
  m_pView->Invalidate(TRUE);
}

void CCropSession::Close()
{
  if (m_pCanvas)
    m_pCanvas->hide();
  // Hidden, not deleted: this can run inside a click handler of the dialog itself. The next Open
  // replaces the object.
  if (m_pDlg)
    m_pDlg->hide();
  m_bOpen = false;
  GiveBackMainWindow();
}

void CCropSession::GiveBackMainWindow()
{
  if (m_pMainWindow)
    m_pMainWindow->setEnabled(true);
  // Clearing the pointer makes a second call harmless, as when the destructor follows Close.
  m_pMainWindow = nullptr;
}

void RunCrop(CPrintInterfaceView& view)
{
  RunCommand([&] { CropSessionOf(view)->Open(); });
}
