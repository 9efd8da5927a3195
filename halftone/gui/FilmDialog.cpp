/*
 * Runs the two film dialogs, Trans and Raster, over one CTransDlg model that holds the fields and
 * does the work. Build() makes the controls; OnInitDialog() is called later, once the document
 * source is set, and loads the settings. A typical handler changes the model and calls
 * Recompute(), which computes the sizes, writes the model into the controls and refreshes the
 * enabled states. The strips paint from the model and pass clicks back to the dialog. OnRun()
 * collects the controls, readies the screen for Raster and closes the dialog only when the run
 * finishes.
 */
#include "halftone/gui/FilmDialog.h"

#include "halftone/FilmCatalogue.h"
#include "halftone/FilmControls.h"
#include "halftone/FilmStrings.h"
#include "halftone/gui/ScreenParamDlg.h"
#include "halftone/gui/TransMoreDlg.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"
#include "workbench/Workbench.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

const DIALOGTEXT kTrans = {"Trans", "分色菲林", "分色菲林"};
const DIALOGTEXT kRaster = {"Raster", "加网菲林", "加網菲林"};
const DIALOGTEXT kSourceFile = {"Source File", "源文件", "來源檔案"};
const DIALOGTEXT kDestFile = {"Dest File", "目标文件", "目標檔案"};
const DIALOGTEXT kBrowse = {"Browse...", "浏览...", "瀏覽..."};
const DIALOGTEXT kColors = {"Colors : ", "颜色 : ", "顏色 : "};
const DIALOGTEXT kExpand = {"Expand/Reduct", "扩缩", "擴縮"};
const DIALOGTEXT kPixel = {"pixel", "像素", "像素"};
const DIALOGTEXT kOperate = {"Operate", "方式", "方式"};
const DIALOGTEXT kSingle = {"Single", "单个", "單個"};
const DIALOGTEXT kRepeat = {"Repeat", "接回", "接回"};
const DIALOGTEXT kRepeatMask = {"Repeat With Mask", "带遮罩接回", "帶遮罩接回"};
const DIALOGTEXT kLeftRight = {"Left-Right", "左右", "左右"};
const DIALOGTEXT kTopDown = {"Top-Down", "上下", "上下"};
const DIALOGTEXT kPicture = {"Picture", "图像", "圖像"};
const DIALOGTEXT kWhite = {"White", "白", "白"};
const DIALOGTEXT kBlack = {"Black", "黑", "黑"};
const DIALOGTEXT kSmooth = {"Smooth", "平滑", "平滑"};
const DIALOGTEXT kTimes = {"Times", "次数", "次數"};
const DIALOGTEXT kPictureSize = {"Picture Size", "图像尺寸", "圖像尺寸"};
const DIALOGTEXT kFinalSize = {"Final Size", "最终尺寸", "最終尺寸"};
const DIALOGTEXT kResizeX = {"X Resize", "X 缩放", "X 縮放"};
const DIALOGTEXT kResizeY = {"Y Resize", "Y 缩放", "Y 縮放"};
const DIALOGTEXT kEqual = {"Equal Ratio", "等比例", "等比例"};
const DIALOGTEXT kZoom = {"Zoom", "放大", "放大"};
const DIALOGTEXT kCross = {"Cross", "十字线", "十字線"};
const DIALOGTEXT kNone = {"None", "无", "無"};
const DIALOGTEXT kDefault = {"Default", "默认", "預設"};
const DIALOGTEXT kRozid = {"Rozid", "Rozid", "Rozid"};
const DIALOGTEXT kSpecial = {"Special Mode", "特殊方式", "特殊方式"};
const DIALOGTEXT kSelf = {"Self-Define", "自定义", "自訂"};
const DIALOGTEXT kBigSmall = {"Big Small", "大小十字", "大小十字"};
const DIALOGTEXT kCentral = {"central cross", "中心十字", "中心十字"};
const DIALOGTEXT kCentralRaster = {"Central Cross", "中心十字", "中心十字"};
const DIALOGTEXT kTradeMark = {"Trade Mark", "商标", "商標"};
const DIALOGTEXT kColorLabel = {"Color Label", "颜色标签", "顏色標籤"};
const DIALOGTEXT kCoverage = {"Coverage", "覆盖率", "覆蓋率"};
const DIALOGTEXT kHints = {"Hints:", "提示:", "提示:"};
const DIALOGTEXT kMore = {"More...", "更多...", "更多..."};
const DIALOGTEXT kReset = {"Reset", "重置", "重設"};
const DIALOGTEXT kScreen = {"Screen", "加网", "加網"};
const DIALOGTEXT kSetParameter = {"Set Parameter", "设置参数", "設定參數"};
const DIALOGTEXT kBlackness = {"Blackness", "黑度", "黑度"};
const DIALOGTEXT kRepeatOk = {"Repeat Ok", "接回对齐", "接回對齊"};
const DIALOGTEXT kSelectSource = {"Select Source File", "选择源文件", "選擇來源檔案"};
const DIALOGTEXT kSelectDest = {"Select Dest File", "选择目标文件", "選擇目標檔案"};

constexpr const char* kInvalidScreen = "invalid screen parameter";

// Shared by both dialogs. When set, it answers the source and the destination Browse buttons in
// place of the file dialog.
CFilmDialog::FilmPathChooser g_chooser;

// Returns the chosen path, or an empty string on cancel. For a source it also remembers the chosen
// filter, in the model and in the profile section of the dialog in use, so Trans and Raster keep
// separate choices.
std::string ChoosePath(CFilmDialog* dialog, bool source)
{
  CTransDlg& m = dialog->Model();
  FILEDIALOGFILTERS filters;
  if (!source)
    filters = NamedFilters({{IDS_FILTER_TIF, "*.tif"}});
  else if (dialog->IsRaster())
    filters = NamedFilters({{IDS_FILTER_PCX, "*.pcx"}, {IDS_FILTER_ALL_TYPES, "*.pcx"}});
  else
    filters = NamedFilters({{IDS_FILTER_PCX, "*.pcx"}, {IDS_FILTER_TIF, "*.tif"}, {IDS_FILTER_ALL_TYPES, "*.pcx;*.tif"}});
  // No source is ever read from a .zuf file, so the list has none; the
  // stored index still counts the entry it once had first (that one now
  // shows every type).
  const int count = static_cast<int>(filters.size());
  // Filter positions count from 1. With a count of 3, a stored 0 or 1 gives 3, 2 gives 1, 3 gives
  // 2, and 4 or more gives 3.
  const auto shownIndex = [count](int stored) { return stored <= 1 ? count : std::min(stored - 1, count); };
  CMyFileDialog file(source ? TRUE : FALSE, source ? nullptr : "tif", nullptr,
                     source ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY : OFN_HIDEREADONLY, filters,
                     dialog);
  file.setWindowTitle(DialogText(source ? kSelectSource : kSelectDest));
  file.setDirectory(QString::fromStdString(g_paintContext.m_strAppDir));
  if (source)
    file.m_nFilterIndex = shownIndex(m.m_nOpenSourceFileType);
  if (file.DoModal() != IDOK)
    return {};
  if (source)
  {
    // The inverse of shownIndex: choosing filter 2 stores 3, which is shown as 2 the next time.
    m.m_nOpenSourceFileType = file.m_nFilterIndex + 1;
    WriteProfileInt(dialog->IsRaster() ? "Screen" : "Trans", "OpenSourceFileType", m.m_nOpenSourceFileType);
  }
  return file.GetPathName();
}

QString Mm(double v)
{
  return QString::number(v, 'f', 2);
}

// The value becomes the button's id within its group, so idClicked() delivers a mode constant such
// as FILM_REPEAT and not the dialog id.
QRadioButton* Radio(QWidget* parent, int id, const DIALOGTEXT& text, QButtonGroup* group, int value)
{
  auto* radio = Tag(new QRadioButton(DialogText(text), parent), id);
  group->addButton(radio, value);
  return radio;
}

} // namespace

// --- Strips ---------------------------------------------------------------------------------------

CFilmStrip::CFilmStrip(CFilmDialog* dialog, bool expand) : QWidget(dialog), m_pDialog(dialog), m_bExpand(expand)
{
  setMinimumSize(20 * 20, 22);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Draws straight from the model, so a change becomes visible only after update(). An inactive
// strip shows just its empty grid. An active one shows either a numbered chip per colour, framed
// by its state, or the amounts that are not zero.
void CFilmStrip::paintEvent(QPaintEvent*)
{
  const CTransDlg& m = m_pDialog->Model();
  const bool raster = m_pDialog->IsRaster();
  const bool active = FilmStripsActive(m, raster);
  // The expansion strip also needs its check box to be lit. With the box off, its numbers stay
  // readable but are drawn in pale grey.
  const bool lit = m_bExpand ? active && m.m_bExpandReduct : active;
  QPainter p(this);
  // drawRect() with a one-pixel pen reaches one pixel beyond the rectangle's width and height, so
  // shrinking it keeps the right and bottom lines inside the widget.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  const int left = r.left(), width = r.width(), top = r.top(), bottom = r.bottom();
  p.setPen(QPen(lit ? QColor(30, 30, 30) : QColor(176, 176, 176), 1));
  p.drawRect(r);
  for (int i = 1; i < FILM_STRIP_CELLS; ++i)
  {
    const int x = left + i * width / FILM_STRIP_CELLS;
    p.drawLine(x, top, x, bottom);
  }
  if (!active)
    return;
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  p.setFont(font);
  const CTiledImage* s = m.GetSource();
  const int count = m.ColorCount();
  for (int i = 0; i < count; ++i)
  {
    // The same formula as for the grid lines, so chips and numbers stay inside their cells at
    // whatever width the strip has.
    const int x0 = left + i * width / FILM_STRIP_CELLS, x1 = left + (i + 1) * width / FILM_STRIP_CELLS;
    char text[8];
    if (m_bExpand)
    {
      if (m.m_anExpand[i] == 0)
        continue;
      p.setPen(lit ? QColor(20, 20, 20) : QColor(160, 160, 160));
      std::snprintf(text, sizeof text, "%3d", m.m_anExpand[i]);
      p.drawText(QRect(x0 + 1, top + 1, x1 - x0 - 1, bottom - top - 1), Qt::AlignLeft | Qt::AlignTop, text);
      continue;
    }
    // The first index of the colour's range stands for the whole range and is clamped to 0..255
    // before the lookup. Without a palette the chip is black.
    const RGBQUAD c = s->m_pPalette ? s->m_pPalette[std::clamp(s->m_aSepRange[i].first, 0, 255)] : RGBQUAD{};
    const int state = m.m_anColorState[i];
    // State 1 gets a red frame, -1 a green one, and other values the neutral grey.
    const QColor frame = state == 1 ? QColor(255, 0, 0) : state == -1 ? QColor(0, 255, 0) : QColor(194, 194, 194);
    const QRect chip(QPoint(x0 + 3, top + 3), QPoint(x1 - 2, bottom - 2));
    p.setPen(QPen(frame, 2));
    p.setBrush(QColor(c.rgbRed, c.rgbGreen, c.rgbBlue));
    p.drawRect(chip);
    p.setBrush(Qt::NoBrush);
    // A marked chip gets a thin grey line inside its frame, which sets the red or green apart from
    // a fill of similar colour.
    if (state != 0)
    {
      p.setPen(QPen(QColor(194, 194, 194), 1));
      p.drawRect(QRect(QPoint(x0 + 5, top + 5), QPoint(x1 - 4, bottom - 4)));
    }
    // Weighs the channels by 30, 59 and 11 percent to pick a readable number colour. Pure red
    // gives 76, so its number is white; pure green gives 150, so its number is black.
    const int gray = (c.rgbRed * 30 + c.rgbGreen * 59 + c.rgbBlue * 11) / 100;
    p.setPen(gray < 128 ? Qt::white : Qt::black);
    // Colours are numbered from 1 on screen. From 10 on, the text starts three pixels further left
    // so that two digits fit.
    std::snprintf(text, sizeof text, i + 1 > 9 ? "%2d" : "%1d", i + 1);
    p.drawText(QPoint(x0 + (i + 1 > 9 ? 2 : 5), top + 4 + p.fontMetrics().ascent()), text);
  }
}

void CFilmStrip::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(event);
  // 0 and width() - 1 are the left edge and the width that paintEvent() divides into cells. The
  // two must change together, or clicks would land beside the drawn cells.
  m_pDialog->OnStripDown(m_bExpand, FilmStripCell(event->position().toPoint().x(), 0, width() - 1));
}

void CFilmStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
  // The window system delivers press, release, double-click, release: the
  // double-click adds its own rule to the first press's, on the colour
  // strip only (QWidget's own would take it for a second press).
  if (event->button() != Qt::LeftButton)
    return QWidget::mouseDoubleClickEvent(event);
  if (!m_bExpand)
    m_pDialog->OnStripDoubleClick(FilmStripCell(event->position().toPoint().x(), 0, width() - 1));
}

// --- The dialog -------------------------------------------------------------------------------------

CFilmDialog::FilmPathChooser CFilmDialog::SetFilmPathChooser(FilmPathChooser chooser)
{
  // The old chooser is moved out before the new one takes its place, so the caller can restore it
  // later.
  FilmPathChooser old = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return old;
}

// Only creates the controls, for which Build() needs m_bRaster already set. They show no settings
// until OnInitDialog() has run.
CFilmDialog::CFilmDialog(std::unique_ptr<CTransDlg> model, bool raster, QWidget* parent)
  : QDialog(parent), m_pModel(std::move(model)), m_bRaster(raster)
{
  setWindowTitle(DialogText(raster ? kRaster : kTrans));
  SetDlgItemID(this, raster ? 259 : 251);
  Build();
}

CFilmDialog::~CFilmDialog() = default;

CTransDialog::CTransDialog(QWidget* parent) : CFilmDialog(std::make_unique<CTransDlg>(), false, parent) {}

CRasterDialog::CRasterDialog(QWidget* parent) : CFilmDialog(std::make_unique<CRasterDlg>(), true, parent)
{
  // The screening is kept in the paint context and made here only if there is none yet. The model
  // points to the same object, so what a run does to its matrix also reaches the RIP preview.
  CPaintContext& pc = g_paintContext;
  if (!pc.m_pScreening)
    pc.m_pScreening = CreateRipPreviewScreening();
  Raster().m_pScreen = pc.m_pScreening;
}

QWidget* CFilmDialog::Item(int id) const
{
  return GetDlgItem(this, id);
}

QLineEdit* CFilmDialog::Edit(int id) const
{
  return qobject_cast<QLineEdit*>(Item(id));
}

// Covers check boxes, radio buttons and push buttons alike. The result is null for a control that
// this variant does not have, such as IDC_SMOOTH in Raster.
QAbstractButton* CFilmDialog::Button(int id) const
{
  return qobject_cast<QAbstractButton*>(Item(id));
}

// Builds both variants. Raster alone gets the blackness row, Repeat Ok and Set Parameter; Trans
// alone gets Smooth, Zoom and Coverage. Code that looks controls up by id has to allow for the
// ones its variant lacks.
void CFilmDialog::Build()
{
  const auto button = [this](int id, const DIALOGTEXT& text, auto handler) {
    QPushButton* b = MakeIdButton(this, id, text);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  // Connected to clicked() and not to toggled(), because UpdateData(FALSE) sets the boxes by code.
  // With toggled(), each Recompute() could set off the handlers again.
  const auto check = [this](int id, const DIALOGTEXT& text, auto handler) {
    auto* c = Tag(new QCheckBox(DialogText(text), this), id);
    connect(c, &QCheckBox::clicked, this, handler);
    return c;
  };
  // Runs the handler on Enter or when the field is left, not at each keystroke, so half-typed
  // numbers and paths are not judged.
  const auto leave = [this](QLineEdit* edit, auto handler) {
    connect(edit, &QLineEdit::editingFinished, this, handler);
    return edit;
  };

  // Files.
  auto* files = new QGridLayout;
  files->addWidget(check(IDC_SOURCE_CHECK, kSourceFile, [this] { OnSourceCheck(); }), 0, 0);
  auto* source = leave(Tag(new QLineEdit(this), IDC_SOURCE_PATH), [this] { OnSourcePathLeft(); });
  source->setMinimumWidth(300);
  files->addWidget(source, 0, 1);
  files->addWidget(button(IDC_SOURCE_BROWSE, kBrowse, [this] { OnSourceBrowse(); }), 0, 2);
  files->addWidget(check(IDC_DEST_CHECK, kDestFile, [this] { OnDestCheck(); }), 1, 0);
  files->addWidget(leave(Tag(new QLineEdit(this), IDC_DEST_PATH), [this] { OnDestPathLeft(); }), 1, 1);
  files->addWidget(button(IDC_DEST_BROWSE, kBrowse, [this] { OnDestBrowse(); }), 1, 2);

  // Colours.
  auto* colors = new QGridLayout;
  m_pColorsLabel = new QLabel(DialogText(kColors), this);
  colors->addWidget(m_pColorsLabel, 0, 0);
  m_pColorStrip = Tag(new CFilmStrip(this, false), IDC_COLOR_STRIP);
  colors->addWidget(m_pColorStrip, 0, 1, 1, 4);
  colors->addWidget(check(IDC_EXPAND_REDUCT, kExpand, [this] {
                      m_pModel->m_bExpandReduct = Button(IDC_EXPAND_REDUCT)->isChecked();
                      Refresh();
                    }),
                    1, 0);
  m_pExpandStrip = Tag(new CFilmStrip(this, true), IDC_EXPAND_STRIP);
  colors->addWidget(m_pExpandStrip, 1, 1, 1, 4);
  auto* expandRow = new QHBoxLayout;
  expandRow->addWidget(MakeIdEdit(this, IDC_EXPAND_EDIT));
  auto* spin = Tag(new QSpinBox(this), IDC_EXPAND_SPIN);
  spin->setRange(-20, 20);
  // Leaves room for little more than the arrows; the value itself is shown in the edit to the
  // left.
  spin->setFixedWidth(22);
  // Only the edit's text changes here. The amount is picked up when a cell of the expansion strip
  // is clicked or when the dialog saves.
  connect(spin, &QSpinBox::valueChanged, this, [this](int v) { Edit(IDC_EXPAND_EDIT)->setText(QString::number(v)); });
  expandRow->addWidget(spin);
  expandRow->addWidget(Tag(new QLabel(DialogText(kPixel), this), IDC_PIXEL));
  expandRow->addStretch();
  colors->addLayout(expandRow, 2, 1, 1, 4);
  if (m_bRaster)
  {
    auto* blackRow = new QHBoxLayout;
    blackRow->addWidget(Tag(new QLabel(DialogText(kBlackness), this), IDC_BLACKNESS_LABEL));
    blackRow->addWidget(MakeIdEdit(this, IDC_BLACKNESS));
    blackRow->addWidget(Tag(new QLabel(QStringLiteral("% "), this), IDC_PERCENT));
    blackRow->addStretch();
    colors->addLayout(blackRow, 2, 0);
  }
  m_pCaption = Tag(new QLabel(this), IDC_CAPTION);
  m_pCaption->setFrameShape(QFrame::StyledPanel);
  m_pCaption->setMinimumHeight(22);
  colors->addWidget(m_pCaption, 3, 0, 1, 5);

  // Operate mode and masking.
  auto* operate = new QGroupBox(DialogText(kOperate), this);
  auto* ol = new QVBoxLayout(operate);
  auto* modes = new QButtonGroup(this);
  ol->addWidget(Radio(operate, IDC_SINGLE, kSingle, modes, FILM_SINGLE));
  ol->addWidget(Radio(operate, IDC_REPEAT, kRepeat, modes, FILM_REPEAT));
  ol->addWidget(Radio(operate, IDC_REPEAT_MASK, kRepeatMask, modes, FILM_REPEAT_MASK));
  connect(modes, &QButtonGroup::idClicked, this, [this](int mode) { OnOperateMode(mode); });
  // Builds one masking box. Each box has its own button group, so a choice for left-right does not
  // clear the one for top-down.
  const auto maskGroup = [this](const DIALOGTEXT& title, int picture, int white, int black) {
    auto* box = new QGroupBox(DialogText(title), this);
    auto* bl = new QHBoxLayout(box);
    auto* group = new QButtonGroup(this);
    bl->addWidget(Radio(box, picture, kPicture, group, MASK_PICTURE));
    bl->addWidget(Radio(box, white, kWhite, group, MASK_WHITE));
    bl->addWidget(Radio(box, black, kBlack, group, MASK_BLACK));
    // The clicked id is not needed, since OnMaskMode() reads both boxes again from their buttons.
    connect(group, &QButtonGroup::idClicked, this, [this] { OnMaskMode(); });
    return box;
  };
  m_pLRGroup = maskGroup(kLeftRight, IDC_LR_PICTURE, IDC_LR_WHITE, IDC_LR_BLACK);
  m_pTDGroup = maskGroup(kTopDown, IDC_TD_PICTURE, IDC_TD_WHITE, IDC_TD_BLACK);
  auto* left = new QVBoxLayout;
  left->addWidget(operate);
  left->addWidget(m_pLRGroup);
  left->addWidget(m_pTDGroup);
  left->addStretch();

  // Sizes.
  auto* sizes = new QGridLayout;
  sizes->addWidget(new QLabel(DialogText(kTimes), this), 0, 1);
  sizes->addWidget(new QLabel(DialogText(kPictureSize), this), 0, 2);
  sizes->addWidget(new QLabel(DialogText(kFinalSize), this), 0, 3);
  sizes->addWidget(new QLabel(QStringLiteral("X"), this), 1, 0);
  sizes->addWidget(new QLabel(QStringLiteral("Y"), this), 2, 0);
  sizes->addWidget(leave(MakeIdEdit(this, IDC_TIMES_X), [this] { OnTimesLeft(); }), 1, 1);
  sizes->addWidget(leave(MakeIdEdit(this, IDC_TIMES_Y), [this] { OnTimesLeft(); }), 2, 1);
  sizes->addWidget(leave(MakeIdEdit(this, IDC_PICTURE_X), [this] { OnPictureSizeLeft(); }), 1, 2);
  sizes->addWidget(leave(MakeIdEdit(this, IDC_PICTURE_Y), [this] { OnPictureSizeLeft(); }), 2, 2);
  sizes->addWidget(MakeIdEdit(this, IDC_FINAL_X, true), 1, 3);
  sizes->addWidget(MakeIdEdit(this, IDC_FINAL_Y, true), 2, 3);
  sizes->addWidget(new QLabel(QStringLiteral("mm"), this), 1, 4);
  sizes->addWidget(new QLabel(QStringLiteral("mm"), this), 2, 4);
  // The argument tells OnResize() which of the three boxes was clicked, which the states of the
  // boxes alone would not show.
  sizes->addWidget(check(IDC_RESIZE_X, kResizeX, [this] { OnResize(0); }), 3, 1);
  sizes->addWidget(check(IDC_RESIZE_Y, kResizeY, [this] { OnResize(1); }), 3, 2);
  sizes->addWidget(check(IDC_EQUAL_RATIO, kEqual, [this] { OnResize(2); }), 3, 3);
  auto* options = new QHBoxLayout;
  if (!m_bRaster)
  {
    options->addWidget(check(IDC_SMOOTH, kSmooth, [this] {
      m_pModel->m_bSmooth = Button(IDC_SMOOTH)->isChecked();
      Recompute();
    }));
    options->addWidget(new QLabel(DialogText(kZoom), this));
    options->addWidget(leave(MakeIdEdit(this, IDC_ZOOM), [this] {
      CWidgetDataExchange dx(this, TRUE);
      // An entry outside 1 to 8 ends here, without a recomputation.
      if (dx.Int(IDC_ZOOM, m_pModel->m_nZoom, 1, 8))
        Recompute();
    }));
    auto* zoomSpin = Tag(new QSpinBox(this), IDC_ZOOM_SPIN);
    zoomSpin->setRange(1, 8);
    zoomSpin->setFixedWidth(22);
    connect(zoomSpin, &QSpinBox::valueChanged, this, [this](int v) {
      Edit(IDC_ZOOM)->setText(QString::number(v));
      // setText() does not emit this signal, so it is sent by hand to put the arrows' value
      // through the same check and recomputation as typed text. UpdateData() blocks the spin box's
      // signals, so the write-back does not come round again.
      emit Edit(IDC_ZOOM)->editingFinished();
    });
    options->addWidget(zoomSpin);
  }
  else
    options->addWidget(check(IDC_REPEAT_OK, kRepeatOk, [this] {
      Raster().m_bRepeatOk = Button(IDC_REPEAT_OK)->isChecked();
    }));
  options->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addLayout(sizes);
  middle->addLayout(options);
  auto* hints = new QHBoxLayout;
  hints->addWidget(new QLabel(DialogText(kHints), this));
  hints->addWidget(leave(Tag(new QLineEdit(this), IDC_HINTS), [this] { OnHintsLeft(); }));
  middle->addLayout(hints);
  middle->addStretch();

  // Marks.
  auto* cross = new QGroupBox(DialogText(kCross), this);
  auto* cl = new QVBoxLayout(cross);
  auto* crosses = new QButtonGroup(this);
  cl->addWidget(Radio(cross, IDC_CROSS_NONE, kNone, crosses, CROSS_NONE));
  cl->addWidget(Radio(cross, IDC_CROSS_DEFAULT, kDefault, crosses, CROSS_DEFAULT));
  cl->addWidget(Radio(cross, IDC_CROSS_ROZID, kRozid, crosses, CROSS_ROZID));
  cl->addWidget(Radio(cross, SpecialId(), kSpecial, crosses, CROSS_SPECIAL));
  cl->addWidget(Radio(cross, IDC_CROSS_SELF, kSelf, crosses, CROSS_SELF));
  cl->addWidget(Radio(cross, IDC_CROSS_BIG_SMALL, kBigSmall, crosses, CROSS_BIG_SMALL));
  // The group's ids are the CROSS_ constants themselves, so the clicked id can be stored as the
  // mode without a translation.
  connect(crosses, &QButtonGroup::idClicked, this, [this](int mode) {
    m_pModel->m_nCrossMode = mode;
    OnCrossOrLabel();
  });
  auto* central = Tag(new QCheckBox(DialogText(m_bRaster ? kCentralRaster : kCentral), cross), CentralCrossId());
  // Only stored: unlike the trade mark and the colour label, this box starts no recomputation.
  connect(central, &QCheckBox::clicked, this, [this] { m_pModel->m_bCentralCross = Button(CentralCrossId())->isChecked(); });
  cl->addWidget(central);
  auto* right = new QVBoxLayout;
  right->addWidget(cross);
  right->addWidget(check(IDC_TRADE_MARK, kTradeMark, [this] {
    m_pModel->m_bTradeMark = Button(IDC_TRADE_MARK)->isChecked();
    Recompute();
  }));
  right->addWidget(check(IDC_COLOR_LABEL, kColorLabel, [this] {
    m_pModel->m_bColorLabel = Button(IDC_COLOR_LABEL)->isChecked();
    OnCrossOrLabel();
  }));
  if (!m_bRaster)
    right->addWidget(check(IDC_COVERAGE, kCoverage, [this] { OnCoverage(); }));
  right->addStretch();

  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addLayout(middle, 1);
  body->addLayout(right);

  // Buttons.
  auto* buttons = new QHBoxLayout;
  if (m_bRaster)
    buttons->addWidget(button(IDC_SET_PARAMETER, kSetParameter, [this] { OnSetParameter(); }));
  buttons->addWidget(button(IDC_MORE, kMore, [this] { OnMore(); }));
  buttons->addWidget(button(IDC_RESET, kReset, [this] { OnReset(); }));
  buttons->addStretch();
  buttons->addWidget(button(RunId(), m_bRaster ? kScreen : kTrans, [this] { OnRun(); }));
  buttons->addWidget(button(IDCANCEL, kDialogCancel, [this] { reject(); }));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addLayout(colors);
  layout->addLayout(body);
  layout->addLayout(buttons);
}

void CFilmDialog::OnInitDialog()
{
  CTransDlg& m = *m_pModel;
  // The defaults come first and the stored settings go over them; the other order would throw the
  // settings away.
  m.ResetFields();
  m.LoadSettings();
  if (m_bRaster)
    Raster().m_bRepeatOk = FALSE; // starts cleared whatever the last run kept
  if (m.m_bSourceFile && !m.m_strSourceFile.empty())
    LoadSource(m.m_strSourceFile);
  m.m_strHints = QString::fromStdString(m.m_strHints).trimmed().toStdString();
  m.RenderTexts();
  // The coverage text belongs to Trans alone. It is measured after the settings are loaded, since
  // they decide whether it is wanted, and before the sizes are computed.
  if (!m_bRaster)
    MeasureCoverage();
  // The answer is kept in m_marks for Refresh(), which applies it only once m_bMarksChecked is
  // set. Both are therefore set before Recompute(), whose last step is Refresh().
  const FILMMARKSTATES marks = SettleMissingMarks(m, m_bRaster);
  m_marks = {marks.bTradeMark, marks.bCrossModes, marks.bBigSmall};
  m_bMarksChecked = true;
  Recompute();
}

void CFilmDialog::LoadSource(const std::string& path)
{
  CTransDlg& m = *m_pModel;
  const bool done = RunCommand([&] { m.LoadSourceFile(path); });
  // Forgets the path when its load failed and no source is held. OnSourcePathLeft() ignores a path
  // equal to the stored one, so keeping it would stop the user from trying the same file again.
  if (!done && m.m_strSourceFile == path && !m.GetSource())
    m.m_strSourceFile.clear();
}

// The common end of the handlers that affect the layout. It writes the model over the controls, so
// text that a handler wants to keep must be taken into the model before this call.
void CFilmDialog::Recompute()
{
  CTransDlg& m = *m_pModel;
  // The mask modes are settled before the size is computed, and the controls are written after it;
  // otherwise they would show the modes and sizes of the previous state.
  SettleMaskModes(m);
  if (m_bRaster)
    Raster().ComputeRasterSize();
  else
    m.ComputeFilmSize();
  UpdateData(FALSE);
  Refresh();
}

// Writes the size fields alone, so OnTimesLeft() can tidy them without a full recomputation.
void CFilmDialog::ShowSizes()
{
  const CTransDlg& m = *m_pModel;
  Edit(IDC_TIMES_X)->setText(RealFieldText(m.m_dTimesX));
  Edit(IDC_TIMES_Y)->setText(RealFieldText(m.m_dTimesY));
  Edit(IDC_PICTURE_X)->setText(Mm(m.m_Geo.pictureMmX));
  Edit(IDC_PICTURE_Y)->setText(Mm(m.m_Geo.pictureMmY));
  Edit(IDC_FINAL_X)->setText(Mm(m.m_dFinalMmX));
  Edit(IDC_FINAL_Y)->setText(Mm(m.m_dFinalMmY));
}

void CFilmDialog::TakeChecks()
{
  CTransDlg& m = *m_pModel;
  // A control that this variant lacks reads as FALSE. That is why Smooth and Coverage are taken
  // for Trans only: without the test, Raster would clear them in its model.
  const auto on = [this](int id) { return Button(id) && Button(id)->isChecked() ? TRUE : FALSE; };
  m.m_bSourceFile = on(IDC_SOURCE_CHECK);
  m.m_bDestFile = on(IDC_DEST_CHECK);
  m.m_bExpandReduct = on(IDC_EXPAND_REDUCT);
  m.m_bResizeX = on(IDC_RESIZE_X);
  m.m_bResizeY = on(IDC_RESIZE_Y);
  m.m_bEqualResize = on(IDC_EQUAL_RATIO);
  m.m_bCentralCross = on(CentralCrossId());
  m.m_bTradeMark = on(IDC_TRADE_MARK);
  m.m_bColorLabel = on(IDC_COLOR_LABEL);
  if (!m_bRaster)
  {
    m.m_bSmooth = on(IDC_SMOOTH);
    m.m_bCoverage = on(IDC_COVERAGE);
  }
  else
    Raster().m_bRepeatOk = on(IDC_REPEAT_OK);
  // The position of the checked button in the list becomes the value: with IDC_REPEAT_MASK
  // checked, the mode is 2. The lists must therefore follow the order of the tables in
  // UpdateData(). With none checked, the value stays as it was.
  const auto radio = [&](std::initializer_list<int> ids, int& value) {
    int v = 0;
    for (int id : ids)
    {
      if (on(id))
        value = v;
      ++v;
    }
  };
  radio({IDC_SINGLE, IDC_REPEAT, IDC_REPEAT_MASK}, m.m_nOperateMode);
  radio({IDC_LR_PICTURE, IDC_LR_WHITE, IDC_LR_BLACK}, m.m_nMaskModeLR);
  radio({IDC_TD_PICTURE, IDC_TD_WHITE, IDC_TD_BLACK}, m.m_nMaskModeTD);
  radio({IDC_CROSS_NONE, IDC_CROSS_DEFAULT, IDC_CROSS_ROZID, SpecialId(), IDC_CROSS_SELF, IDC_CROSS_BIG_SMALL},
        m.m_nCrossMode);
}

// Saving returns FALSE at the first field that is rejected. The checks, paths and hints are in the
// model by then, so a failed save can leave it partly updated.
BOOL CFilmDialog::UpdateData(BOOL bSave)
{
  CTransDlg& m = *m_pModel;
  CWidgetDataExchange dx(this, bSave);
  if (bSave)
  {
    TakeChecks();
    m.m_strSourceFile = Edit(IDC_SOURCE_PATH)->text().toStdString();
    m.m_strDestFile = Edit(IDC_DEST_PATH)->text().toStdString();
    m.m_strHints = Edit(IDC_HINTS)->text().trimmed().toStdString();
    if (!dx.Real(IDC_TIMES_X, m.m_dTimesX, 1, 0) || !dx.Real(IDC_TIMES_Y, m.m_dTimesY, 1, 0))
      return FALSE;
  }
  else
  {
    // Skips ids that this variant has no button for, so Smooth and Coverage can be listed without
    // a test.
    const auto set = [this](int id, BOOL v) {
      if (QAbstractButton* b = Button(id))
        b->setChecked(v != 0);
    };
    set(IDC_SOURCE_CHECK, m.m_bSourceFile);
    set(IDC_DEST_CHECK, m.m_bDestFile);
    set(IDC_EXPAND_REDUCT, m.m_bExpandReduct);
    set(IDC_RESIZE_X, m.m_bResizeX);
    set(IDC_RESIZE_Y, m.m_bResizeY);
    set(IDC_EQUAL_RATIO, m.m_bEqualResize);
    set(CentralCrossId(), m.m_bCentralCross);
    set(IDC_TRADE_MARK, m.m_bTradeMark);
    set(IDC_COLOR_LABEL, m.m_bColorLabel);
    set(IDC_SMOOTH, m.m_bSmooth);
    set(IDC_COVERAGE, m.m_bCoverage);
    if (m_bRaster)
      set(IDC_REPEAT_OK, Raster().m_bRepeatOk);
    // The modes index these tables directly, so the order must match the lists in TakeChecks().
    // The clamps keep a stored value from reaching past the end: a cross mode of 7 selects entry
    // 5, Big Small.
    const int operate[] = {IDC_SINGLE, IDC_REPEAT, IDC_REPEAT_MASK};
    const int lr[] = {IDC_LR_PICTURE, IDC_LR_WHITE, IDC_LR_BLACK};
    const int td[] = {IDC_TD_PICTURE, IDC_TD_WHITE, IDC_TD_BLACK};
    const int cross[] = {IDC_CROSS_NONE, IDC_CROSS_DEFAULT, IDC_CROSS_ROZID, SpecialId(), IDC_CROSS_SELF, IDC_CROSS_BIG_SMALL};
    set(operate[std::clamp(m.m_nOperateMode, 0, 2)], TRUE);
    set(lr[std::clamp(m.m_nMaskModeLR, 0, 2)], TRUE);
    set(td[std::clamp(m.m_nMaskModeTD, 0, 2)], TRUE);
    set(cross[std::clamp(m.m_nCrossMode, 0, 5)], TRUE);
    Edit(IDC_SOURCE_PATH)->setText(QString::fromStdString(m.m_strSourceFile));
    Edit(IDC_DEST_PATH)->setText(QString::fromStdString(m.m_strDestFile));
    Edit(IDC_HINTS)->setText(QString::fromStdString(m.m_strHints));
    // The arrows step from the model's value, not from where they were left;
    // quietly, since their change writes the edit.
    const auto spin = [this](int id, int v) {
      if (auto* box = qobject_cast<QSpinBox*>(Item(id)))
      {
        const QSignalBlocker quiet(box);
        box->setValue(v);
      }
    };
    spin(IDC_EXPAND_SPIN, m.m_nExpandEdit);
    spin(IDC_ZOOM_SPIN, m.m_nZoom);
    ShowSizes();
  }
  // These fields go through the exchange in both directions, so they stand after the branch. Zoom
  // exists only in Trans and blackness only in Raster, and the tests keep the exchange away from
  // edits that were not made.
  if (!dx.Int(IDC_EXPAND_EDIT, m.m_nExpandEdit, -20, 20))
    return FALSE;
  if (!m_bRaster && !dx.Int(IDC_ZOOM, m.m_nZoom, 1, 8))
    return FALSE;
  if (m_bRaster && !dx.Int(IDC_BLACKNESS, Raster().m_nBlackness, 0, 100))
    return FALSE;
  return TRUE;
}

// Applies the enabled states that FilmControlStates() derives from the model, then the caption and
// the strips. It computes no sizes and writes no fields, so a handler that changes only what is
// available can call it alone.
void CFilmDialog::Refresh()
{
  CTransDlg& m = *m_pModel;
  const FILMCONTROLSTATES st = FilmControlStates(m, m_bRaster);
  // Ids without a widget are skipped, so the lists below can name the controls of both variants.
  const auto enable = [this](std::initializer_list<int> ids, bool on) {
    for (int id : ids)
      if (QWidget* w = Item(id))
        w->setEnabled(on);
  };
  enable({IDC_SOURCE_PATH, IDC_SOURCE_BROWSE}, st.bSourcePath);
  enable({IDC_DEST_PATH, IDC_DEST_BROWSE}, st.bDestPath);
  m_pColorsLabel->setEnabled(st.bColorGroup);
  enable({IDC_COLOR_STRIP, IDC_EXPAND_REDUCT}, st.bColorGroup);
  enable({IDC_BLACKNESS_LABEL, IDC_BLACKNESS, IDC_PERCENT}, st.bColorGroup);
  enable({IDC_EXPAND_EDIT, IDC_EXPAND_SPIN, IDC_EXPAND_STRIP, IDC_PIXEL}, st.bExpand);
  enable({IDC_TIMES_X, IDC_TIMES_Y}, st.bTimes);
  enable({IDC_PICTURE_X, IDC_PICTURE_Y}, st.bPictureSize);
  enable({IDC_FINAL_X, IDC_FINAL_Y}, st.bFinalSize);
  m_pLRGroup->setEnabled(st.bMaskGroups);
  m_pTDGroup->setEnabled(st.bMaskGroups);
  // Only White and Black are switched here. Picture is left out, so it stays available for as long
  // as its group is enabled.
  enable({IDC_LR_WHITE, IDC_LR_BLACK}, st.bMaskLR);
  enable({IDC_TD_WHITE, IDC_TD_BLACK}, st.bMaskTD);
  enable({CentralCrossId()}, st.bCentralCross);
  enable({IDC_MORE}, st.bMore);
  // Before the marks have been checked, m_marks holds no answer yet, and the mark controls are
  // left as they are.
  if (m_bMarksChecked)
  {
    enable({IDC_TRADE_MARK}, m_marks.bTradeMark);
    enable({IDC_CROSS_DEFAULT, IDC_CROSS_ROZID, SpecialId(), IDC_CROSS_SELF}, m_marks.bCrossModes);
    enable({IDC_CROSS_BIG_SMALL}, m_marks.bBigSmall);
  }
  if (m_bRaster)
    enable({IDC_REPEAT_OK}, RepeatOkEnabled(Raster().m_pScreen));
  m_pCaption->setText(QString::fromStdString(FilmSourceCaption(m.GetSource())));
  // The strips keep no copy of the colours or amounts, so they have to be repainted whenever the
  // model may have changed.
  m_pColorStrip->update();
  m_pExpandStrip->update();
}

// --- Handlers ---------------------------------------------------------------------------------------

void CFilmDialog::OnSourceCheck()
{
  CTransDlg& m = *m_pModel;
  m.m_bSourceFile = Button(IDC_SOURCE_CHECK)->isChecked();
  m.m_strSourceFile = Edit(IDC_SOURCE_PATH)->text().toStdString();
  // Loads only if the box is ticked, a path is given and no source is held, so switching the box
  // off and on does not read the file again.
  if (m.m_bSourceFile && !m.m_strSourceFile.empty() && !m.GetSource())
    LoadSource(m.m_strSourceFile);
  Recompute();
}

void CFilmDialog::OnDestCheck()
{
  m_pModel->m_bDestFile = Button(IDC_DEST_CHECK)->isChecked();
  // The destination takes no part in the size computation, so the enabled states are all that
  // needs renewing.
  Refresh();
}

void CFilmDialog::OnSourceBrowse()
{
  const std::string path = g_chooser ? g_chooser(this, true) : ChoosePath(this, true);
  // An empty path means that the choice was cancelled. Choosing the current file again is ignored
  // too, and so does not reload it.
  if (path.empty() || path == m_pModel->m_strSourceFile)
    return;
  Edit(IDC_SOURCE_PATH)->setText(QString::fromStdString(path));
  m_pModel->m_strSourceFile.clear();
  OnSourcePathLeft();
}

void CFilmDialog::OnDestBrowse()
{
  const std::string path = g_chooser ? g_chooser(this, false) : ChoosePath(this, false);
  if (path.empty())
    return;
  Edit(IDC_DEST_PATH)->setText(QString::fromStdString(path));
  // setText() alone does not emit editingFinished(), so the handler is called directly to add the
  // extension and store the path.
  OnDestPathLeft();
}

void CFilmDialog::OnSourcePathLeft()
{
  CTransDlg& m = *m_pModel;
  const std::string path = Edit(IDC_SOURCE_PATH)->text().toStdString();
  if (path == m.m_strSourceFile)
    return;
  // Stored before loading, because after a failure LoadSource() compares the stored path with the
  // one it tried before clearing it.
  m.m_strSourceFile = path;
  if (!path.empty())
    LoadSource(path);
  Recompute();
}

void CFilmDialog::OnDestPathLeft()
{
  QLineEdit* edit = Edit(IDC_DEST_PATH);
  std::string path = edit->text().toStdString();
  // An empty field stays empty; only a real name is given the extension.
  if (!path.empty())
    path = CFilmCatalogueDlg::WithTiffExtension(path);
  if (QString::fromStdString(path) != edit->text())
    edit->setText(QString::fromStdString(path));
  m_pModel->m_strDestFile = path;
}

void CFilmDialog::OnOperateMode(int mode)
{
  // The typed repeat counts are taken before the mode changes, since Recompute() will write the
  // model over the edits. The results are not tested, so the mode changes even when a count is
  // rejected.
  CWidgetDataExchange dx(this, TRUE);
  dx.Real(IDC_TIMES_X, m_pModel->m_dTimesX, 1, 0);
  dx.Real(IDC_TIMES_Y, m_pModel->m_dTimesY, 1, 0);
  m_pModel->SetOperateMode(mode);
  Recompute();
}

void CFilmDialog::OnTimesLeft()
{
  CTransDlg& m = *m_pModel;
  // Both counts are read into locals first, so a rejected Y leaves the model's X untouched as
  // well.
  double x = m.m_dTimesX, y = m.m_dTimesY;
  CWidgetDataExchange dx(this, TRUE);
  if (!dx.Real(IDC_TIMES_X, x, 1, 0) || !dx.Real(IDC_TIMES_Y, y, 1, 0))
    return;
  // Rounding comes before the comparison, so a difference beyond the fifth decimal is no change:
  // 1.000001 counts as 1.
  CPaintContext::RoundToDecimals(&x, 5);
  CPaintContext::RoundToDecimals(&y, 5);
  const bool changed = x != m.m_dTimesX || y != m.m_dTimesY;
  m.m_dTimesX = x;
  m.m_dTimesY = y;
  // Even without a change the typed text can differ in form from the stored number, so the fields
  // are rewritten from the model. The full recomputation is saved for a real change.
  if (changed)
    Recompute();
  else
    ShowSizes();
}

void CFilmDialog::OnPictureSizeLeft()
{
  CTransDlg& m = *m_pModel;
  double x = m.m_Geo.pictureMmX, y = m.m_Geo.pictureMmY;
  CWidgetDataExchange dx(this, TRUE);
  if (!dx.Real(IDC_PICTURE_X, x, 1, 0) || !dx.Real(IDC_PICTURE_Y, y, 1, 0))
    return;
  if (x == m.m_Geo.pictureMmX && y == m.m_Geo.pictureMmY)
    return;
  // The millimetres are not stored here. The model derives its own size from them, and Recompute()
  // shows the result.
  m.SizeFromMillimetres(x, y);
  Recompute();
}

void CFilmDialog::OnResize(int which)
{
  CTransDlg& m = *m_pModel;
  m.m_bResizeX = Button(IDC_RESIZE_X)->isChecked();
  m.m_bResizeY = Button(IDC_RESIZE_Y)->isChecked();
  m.m_bEqualResize = Button(IDC_EQUAL_RATIO)->isChecked();
  // Works on the model after all three boxes have been copied into it. Recompute() then brings the
  // boxes into line with whatever was adjusted.
  ApplyResizeCheck(m, which);
  Recompute();
}

void CFilmDialog::OnCrossOrLabel()
{
  Recompute();
}

void CFilmDialog::OnMaskMode()
{
  // Reads all checks and radio buttons, so the two masking boxes can share this handler.
  TakeChecks();
  Recompute();
}

void CFilmDialog::MeasureCoverage()
{
  CTransDlg& m = *m_pModel;
  if (!m.m_bCoverage)
    return;
  // Measured with the widest value it can show; off when it cannot be drawn.
  const int kept = m.m_nCoverage;
  m.m_nCoverage = 888;
  m.RenderCoverageText();
  // The real coverage goes back once the text has been measured, so 888 is not mistaken for a
  // result.
  m.m_nCoverage = kept;
}

void CFilmDialog::OnCoverage()
{
  m_pModel->m_bCoverage = Button(IDC_COVERAGE)->isChecked();
  // Measured before Recompute(), so that if the text turns out not to be drawable, the box is
  // shown unticked and the size is computed without it.
  MeasureCoverage();
  Recompute();
}

void CFilmDialog::OnHintsLeft()
{
  CTransDlg& m = *m_pModel;
  // Compared after trimming, so spaces added at either end neither render the texts again nor
  // recompute the size.
  const std::string text = Edit(IDC_HINTS)->text().trimmed().toStdString();
  if (text == m.m_strHints)
    return;
  m.m_strHints = text;
  m.RenderTexts();
  Recompute();
}

void CFilmDialog::OnMore()
{
  // The other dialog works on this same model, so the current checks must be in it first.
  // Recompute() follows however that dialog was closed.
  TakeChecks();
  RunTransMoreDlg(this, *m_pModel);
  Recompute();
}

void CFilmDialog::OnReset()
{
  // The stored settings are not read again, so the dialog shows the model's defaults and not the
  // values it opened with.
  m_pModel->ResetFields();
  Recompute();
}

void CFilmDialog::OnSetParameter()
{
  CPaintContext& pc = g_paintContext;
  RunScreenParamDlg(this, m_pModel->GetSource());
  // Raster Parameter's OK put its screen in the paint context.
  Raster().m_pScreen = pc.m_pScreening;
  Recompute();
}

// Works in stages: take the controls, ready the screen for Raster, run the model, give the preview
// its matrix back, then close or stay open. The cleanup stands on both ways out that follow the
// screen's preparation.
void CFilmDialog::OnRun()
{
  if (!UpdateData(TRUE))
    return;
  CTransDlg& m = *m_pModel;
  // A sand screen is made at the film's size for the run; the RIP preview
  // shares the screening, so it gets its own matrix back however the run
  // ends.
  CScreening* sand = nullptr;
  // Does nothing unless a sand screen was taken, so it can be called on each way out without a
  // test. It has its own RunCommand(), so a failure while restoring is handled apart from the
  // run's.
  const auto givePreviewBack = [&sand] {
    if (sand)
      RunCommand([&] { sand->Generate(0); });
  };
  if (m_bRaster)
  {
    CScreening* screen = Raster().m_pScreen;
    // Becomes true only at the end of the command below, so an error in Generate() leaves it false
    // and the run stops with the message.
    bool usable = false;
    RunCommand([&] {
      if (screen && screen->m_nMethod == CScreening::METHOD_SAND)
        sand = screen;
      // A sand screen is generated even when its matrix is ready, because that matrix was made for
      // another size. Other screens are generated only if they have none.
      if (screen && (sand || !screen->m_bMatrixReady))
        screen->Generate(1);
      // A matrix marked ready but without width or height is refused too.
      usable = screen && screen->m_bMatrixReady && screen->m_nMatrixWidth > 0 && screen->m_nMatrixHeight > 0;
    });
    if (!usable)
    {
      // Generate(1) may already have replaced the preview's matrix, so it is restored on this
      // early exit as well.
      givePreviewBack();
      AfxMessageBox(kInvalidScreen);
      return;
    }
  }
  // Stays false when the run throws or does not complete, and the dialog then remains open with
  // its fields.
  bool finished = false;
  RunCommand([&] {
    // The question and the opening of the result are passed in as callbacks, so the model can ask
    // and deliver without knowing the dialog. An answer other than Yes counts as a refusal.
    const auto ask = [] { return AfxMessageBox(IDS_FILM_OVERWRITE, MB_YESNO) == IDYES; };
    // Ownership of the finished image moves to the workbench here; the result tells the model
    // whether it was opened.
    const auto newImage = [](std::unique_ptr<CTiledImage> image) {
      return Workbench().OpenImageAsDesign(std::move(image)) != FALSE;
    };
    finished = m.Run(ask, newImage);
  });
  // Done before the result is looked at, so success and failure both leave the preview with its
  // own matrix.
  givePreviewBack();
  if (finished)
    accept();
  else
    Recompute();
}

void CFilmDialog::OnStripDown(bool expand, int cell)
{
  CTransDlg& m = *m_pModel;
  bool changed = false;
  if (expand)
  {
    // The edit is read directly and without an exchange, so an amount just typed or stepped
    // applies to this click, and text that is no number brings up no message box.
    int value = m.m_nExpandEdit;
    ParseIntText(Edit(IDC_EXPAND_EDIT)->text().toStdString(), &value);
    changed = ExpandCellDown(m, cell, value, m_bRaster);
  }
  else
    changed = ColorChipDown(m, cell, m_bRaster);
  // Repaints only the strip that was clicked, and only if the model reports a change.
  if (changed)
    (expand ? m_pExpandStrip : m_pColorStrip)->update();
}

void CFilmDialog::OnStripDoubleClick(int cell)
{
  if (ColorChipDoubleClick(*m_pModel, cell, m_bRaster))
    m_pColorStrip->update();
}

int RunTransDialog(QWidget* parent, CTiledImage* activeLayer)
{
  CTransDialog dialog(parent);
  // The source is set before OnInitDialog(), which works out the caption, the strips and the sizes
  // from it. Calling them the other way round would show the dialog as if no layer were open.
  dialog.Model().SetDocumentSource(activeLayer);
  dialog.OnInitDialog();
  return RunModalDialog(&dialog);
}

int RunRasterDialog(QWidget* parent, CTiledImage* activeLayer)
{
  CRasterDialog dialog(parent);
  dialog.Raster().SetDocumentSource(activeLayer);
  // By now the constructor has given the model its screen, on which the state of Repeat Ok
  // depends.
  dialog.OnInitDialog();
  return RunModalDialog(&dialog);
}
