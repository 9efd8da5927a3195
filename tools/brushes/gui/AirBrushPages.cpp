/*
 * Builds the air brush's two property pages on top of the settings that CAirBrushTool owns, and
 * wires up the template buttons and file chooser. Edits travel from a control's signal straight
 * into the tool's settings, while RefreshControls carries the settings back to the controls
 * without triggering those signals. On the template page most changes end in UpdatePage, which
 * shows the controls that apply, stores the curve, has the radial table rebuilt and then redraws
 * the preview. The pages hold references into the tool, so the tool has to outlive them.
 */
#include "tools/brushes/gui/AirBrushPages.h"

#include "imaging/CurveTrace.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tools/brushes/AirBrushTool.h"
#include "tools/brushes/gui/BrushText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <filesystem>

namespace
{
const BRUSHTEXT kDotsCaption = {"Airbrush", "喷笔", "噴筆"};
const BRUSHTEXT kTemplateCaption = {"Air Brush", "喷枪网点", "噴槍網點"};
const BRUSHTEXT kDensity = {"Density:", "密度:", "密度:"};
const BRUSHTEXT kLevels = {"Levels:", "层次:", "層次:"};
const BRUSHTEXT kShape = {"Shape(0-4):", "形状(0-4):", "形狀(0-4):"};
const BRUSHTEXT kChange = {"Change(0-2):", "变化(0-2):", "變化(0-2):"};
const BRUSHTEXT kSize = {"Size(1-):", "大小(1-):", "大小(1-):"};
// The order matters: entry i becomes radio button id i, and that id is what gets written to
// m_nMode.
const BRUSHTEXT kModes[3] = {{"Airbrush", "喷笔", "噴筆"}, {"Out", "外浓", "外濃"}, {"In", "内浓", "內濃"}};
const BRUSHTEXT kModeBox[2] = {{"Template Dots", "模板网点", "範本網點"}, {"Randomize Dots", "随机网点", "隨機網點"}};
const BRUSHTEXT kDensityPlain = {"Density", "密度", "密度"};
const BRUSHTEXT kSizeMin = {"Size Min", "最小尺寸", "最小尺寸"};
const BRUSHTEXT kSizeMax = {"Size Max", "最大尺寸", "最大尺寸"};
const BRUSHTEXT kCustom = {"Custom", "自定义", "自訂"};
const BRUSHTEXT kPositionFix = {"Position Fix", "位置固定", "位置固定"};
const BRUSHTEXT kEllipse = {"Ellipse", "椭圆", "橢圓"};
const BRUSHTEXT kSelect = {"Select Template", "选择模板", "選擇範本"};
const BRUSHTEXT kTemplate = {"Template", "模板", "範本"};
constexpr int kPreviewSide = 120;

// Being a function-local static, the chooser is constructed on first use, so it can be set even
// during static initialisation elsewhere. While it is empty, ChooseTemplateFile falls back to Qt's
// own dialog.
TemplateFileChooser& Chooser()
{
  static TemplateFileChooser chooser;
  return chooser;
}

// The label pointer is handed back through name only for callers that must hide the label together
// with its spin box.
QSpinBox* AddSpin(QWidget* page, QGridLayout* grid, int row, const QString& label, int lo, int hi, QLabel** name = nullptr)
{
  auto* text = new QLabel(label, page);
  auto* spin = new QSpinBox(page);
  spin->setRange(lo, hi);
  grid->addWidget(text, row, 0);
  grid->addWidget(spin, row, 1);
  if (name)
    *name = text;
  return spin;
}

// Signals are blocked so that showing a setting does not run the handler that writes settings. The
// spin box clamps to its range, so an out-of-range setting is displayed clamped while the stored
// value stays as it was.
void SetSpin(QSpinBox* spin, int v)
{
  const QSignalBlocker block(spin);
  spin->setValue(v);
}

void SetCheck(QCheckBox* box, bool on)
{
  const QSignalBlocker block(box);
  box->setChecked(on);
}

// Expects tightly packed rows of three bytes per pixel, top row first; 120 x 120 needs exactly
// 43200 bytes. A buffer of another size, such as an empty one, is not read at all and gives a
// plain grey picture.
QPixmap Picture(const std::vector<BYTE>& bgr, int w, int h)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(192, 192, 192));
  if (bgr.size() == static_cast<std::size_t>(w) * h * 3)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        // The bytes are in blue, green, red order, hence the reversed indices. With w = 120, pixel
        // (2, 1) starts at byte (120 + 2) * 3 = 366.
        const BYTE* p = bgr.data() + (static_cast<std::size_t>(y) * w + x) * 3;
        image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
      }
  return QPixmap::fromImage(image);
}
} // namespace

// Passing an empty function brings the built-in dialog back.
void SetTemplateFileChooser(TemplateFileChooser chooser)
{
  Chooser() = std::move(chooser);
}

QString TemplateFileFilters()
{
  return QStringLiteral("PCX Files (*.pcx);;BMP Files (*.bmp);;TIFF Files (*.tif);;All Type (*.pcx *.bmp *.tif)");
}

std::string ChooseTemplateFile(const QString& title, const std::string& folder, QWidget* parent)
{
  if (Chooser())
    return Chooser()(title, folder, parent);
  // Qt preselects a filter only if this text equals one of the entries in TemplateFileFilters, so
  // the two strings must be changed together. A cancelled dialog returns a null string, which
  // becomes "".
  QString all = QStringLiteral("All Type (*.pcx *.bmp *.tif)");
  return QFileDialog::getOpenFileName(parent, title, QString::fromStdString(folder), TemplateFileFilters(), &all)
    .toStdString();
}

void ConnectTemplateButtons(QWidget* page, const TEMPLATEBUTTONS& buttons, const TEMPLATEACTIONS& actions)
{
  // The lambdas copy the actions, because the caller passes a temporary that is gone once this
  // function returns. Using the page as context object drops the connections when the page is
  // destroyed.
  QObject::connect(buttons.load, &QPushButton::clicked, page, [page, actions] {
    const std::string stored = actions.stored();
    std::string folder = stored.empty() ? std::string() : std::filesystem::path(stored).parent_path().string();
    // The parent path is empty both when nothing is stored and when the stored name has no folder
    // part. "art/dots.pcx" starts in "art", a bare "dots.pcx" in the current folder.
    if (folder.empty())
      folder = std::filesystem::current_path().string();
    const std::string path = ChooseTemplateFile(QString::fromStdString(LoadString(actions.titleId)), folder, page);
    // Cancelling skips the update as well, so neither the tool nor the page changes.
    if (path.empty())
      return;
    actions.choose(path);
    actions.update();
  });
  QObject::connect(buttons.larger, &QPushButton::clicked, page, [actions] {
    actions.zoom(1);
    actions.update();
  });
  QObject::connect(buttons.smaller, &QPushButton::clicked, page, [actions] {
    actions.zoom(-1);
    actions.update();
  });
  QObject::connect(buttons.invert, &QPushButton::clicked, page, [actions] {
    actions.invert();
    actions.update();
  });
}

QComboBox* MakeAirModeBox(QWidget* page, CAirBrushTool& tool, int index)
{
  auto* box = new QComboBox(page);
  for (const BRUSHTEXT& t : kModeBox)
    box->addItem(BrushText(t));
  // The index is set before the signal is connected. Otherwise filling the box or preselecting the
  // entry would already call ChooseMode and swap the page while it is still being constructed.
  box->setCurrentIndex(index);
  // The tool is made again with the other page: nothing of this page may be
  // touched afterwards.
  QObject::connect(box, &QComboBox::currentIndexChanged, page, [&tool](int i) { tool.ChooseMode(i); });
  return box;
}

// --- Randomize Dots ------------------------------------------------------------------------

CCmdAirBrush300Dlg::CCmdAirBrush300Dlg(CAirBrushTool& tool)
    : CPropertyPage(IDD, BrushText(kDotsCaption).toStdString()), m_tool(tool)
{
  // The handlers below capture this reference to the tool's own settings, not a copy, so it stays
  // valid after the constructor returns for as long as the tool lives.
  AIRDOTSETTINGS& s = tool.m_dots;
  auto* grid = new QGridLayout(this);
  m_pDensity = AddSpin(this, grid, 0, BrushText(kDensity), 1, 4);
  m_pLevels = AddSpin(this, grid, 1, BrushText(kLevels), 1, 100);
  m_pShape = AddSpin(this, grid, 2, BrushText(kShape), 0, 4);
  m_pChange = AddSpin(this, grid, 3, BrushText(kChange), 0, 2);
  m_pSize = AddSpin(this, grid, 4, BrushText(kSize), 1, 100);
  auto* modes = new QButtonGroup(this);
  auto* row = new QHBoxLayout;
  for (int i = 0; i < 3; ++i)
  {
    m_pMode[i] = new QRadioButton(BrushText(kModes[i]), this);
    modes->addButton(m_pMode[i], i);
    row->addWidget(m_pMode[i]);
  }
  grid->addLayout(row, 5, 0, 1, 2);
  m_pModeBox = MakeAirModeBox(this, tool, 1);
  grid->addWidget(m_pModeBox, 6, 0, 1, 2);
  grid->setRowStretch(7, 1);
  // The handlers are connected only after this call. AddSpin's setRange already moves a new spin
  // box from 0 to a lower limit of 1, and an earlier connection would write that 1 over the tool's
  // setting.
  RefreshControls();
  connect(m_pDensity, &QSpinBox::valueChanged, this, [&s](int v) { s.m_nDensity = v; });
  connect(m_pLevels, &QSpinBox::valueChanged, this, [&s](int v) { s.m_nLevels = v; });
  connect(m_pShape, &QSpinBox::valueChanged, this, [&s](int v) { s.m_nShape = v; });
  connect(m_pChange, &QSpinBox::valueChanged, this, [&s](int v) { s.m_nChange = v; });
  connect(m_pSize, &QSpinBox::valueChanged, this, [&s](int v) { s.m_nSize = v; });
  // idClicked reports user clicks only, so the setChecked in RefreshControls needs no signal
  // blocker.
  connect(modes, &QButtonGroup::idClicked, this, [&s](int id) { s.m_nMode = id; });
}

void CCmdAirBrush300Dlg::RefreshControls()
{
  const AIRDOTSETTINGS& s = m_tool.m_dots;
  SetSpin(m_pDensity, s.m_nDensity);
  SetSpin(m_pLevels, s.m_nLevels);
  SetSpin(m_pShape, s.m_nShape);
  SetSpin(m_pChange, s.m_nChange);
  SetSpin(m_pSize, s.m_nSize);
  // A mode outside 0..2 leaves the radio buttons as they are instead of indexing past the array.
  if (s.m_nMode >= 0 && s.m_nMode < 3)
    m_pMode[s.m_nMode]->setChecked(true);
}

// --- Template Dots -------------------------------------------------------------------------

CCmdAirBrushProperty::CCmdAirBrushProperty(CAirBrushTool& tool)
    : CPropertyPage(IDD, BrushText(kTemplateCaption).toStdString()), m_tool(tool)
{
  AIRTEMPLATESETTINGS& s = tool.m_template;
  auto* grid = new QGridLayout(this);
  m_pDensity = AddSpin(this, grid, 0, BrushText(kDensityPlain), 1, 10, &m_pDensityLabel);
  m_pSizeMin = AddSpin(this, grid, 1, BrushText(kSizeMin), 1, 20, &m_pMinLabel);
  m_pSizeMax = AddSpin(this, grid, 2, BrushText(kSizeMax), 1, 20, &m_pMaxLabel);
  m_pCustom = new QCheckBox(BrushText(kCustom), this);
  m_pPositionFix = new QCheckBox(BrushText(kPositionFix), this);
  m_pEllipse = new QCheckBox(BrushText(kEllipse), this);
  grid->addWidget(m_pCustom, 3, 0);
  grid->addWidget(m_pPositionFix, 3, 1);
  grid->addWidget(m_pEllipse, 4, 0);
  m_pSelect = new QPushButton(BrushText(kSelect), this);
  grid->addWidget(m_pSelect, 4, 1);
  auto* buttons = new QHBoxLayout;
  m_pLarger = new QPushButton(BrushText(kTemplate) + QStringLiteral(" +"), this);
  m_pSmaller = new QPushButton(BrushText(kTemplate) + QStringLiteral(" -"), this);
  m_pInvert = new QPushButton(BrushText(kTemplate) + QStringLiteral(" ~"), this);
  for (QPushButton* b : {m_pLarger, m_pSmaller, m_pInvert})
    buttons->addWidget(b);
  grid->addLayout(buttons, 5, 0, 1, 2);
  m_pCurve = new CCurveCtrl(TraceCurve, this);
  m_pCurve->setFixedSize(kPreviewSide, kPreviewSide);
  // The stored curve and the control count y from opposite edges of a 0..100 scale, so a stored
  // height of 30 is handed over as 70. StoreCurve applies the same flip again, which makes the
  // round trip lossless.
  std::vector<POINT> editor = CBrushCurve(s.m_strCurve).Points();
  for (POINT& p : editor)
    p.y = 100 - p.y;
  m_pCurve->SetPoints(editor.data(), static_cast<int>(editor.size()));
  m_pPreview = new QLabel(this);
  m_pPreview->setFixedSize(kPreviewSide, kPreviewSide);
  grid->addWidget(m_pCurve, 6, 0);
  grid->addWidget(m_pPreview, 6, 1);
  m_pModeBox = MakeAirModeBox(this, tool, 0);
  grid->addWidget(m_pModeBox, 7, 0, 1, 2);
  grid->setRowStretch(8, 1);
  RefreshControls();

  // m_bInit stays true until the constructor's last statement, so spin box changes during set-up
  // never reach SizesChanged.
  const auto edited = [this] {
    if (!m_bInit)
      SizesChanged();
  };
  connect(m_pDensity, &QSpinBox::valueChanged, this, edited);
  connect(m_pSizeMin, &QSpinBox::valueChanged, this, edited);
  connect(m_pSizeMax, &QSpinBox::valueChanged, this, edited);
  connect(m_pCustom, &QCheckBox::toggled, this, [this](bool on) {
    m_tool.SetCustom(on);
    UpdatePage();
  });
  connect(m_pPositionFix, &QCheckBox::toggled, this, [&s](bool on) { s.m_bPositionFix = on; });
  connect(m_pEllipse, &QCheckBox::toggled, this, [this](bool on) {
    // ToggleEllipse flips the tool's flag rather than setting it, so it is called only when the
    // box and the tool disagree. The mask is then built only if the ellipse ended up on.
    if (on != (m_tool.m_bEllipse != FALSE))
      m_tool.ToggleEllipse();
    if (m_tool.m_bEllipse)
      m_tool.BuildEllipseMask();
  });
  ConnectTemplateButtons(this, {m_pSelect, m_pLarger, m_pSmaller, m_pInvert},
                         {13, [&s] { return s.m_strFile; }, [this](const std::string& path) { m_tool.SelectTemplate(path); },
                          [this](int step) { m_tool.ZoomTemplate(step); }, [this] { m_tool.ToggleInvert(); },
                          [this] { UpdatePage(); }});
  UpdatePage();
  m_bInit = false;
}

CCmdAirBrushProperty::~CCmdAirBrushProperty()
{
  // The curve control is a child widget and is deleted by the QWidget base destructor, which runs
  // after this body, so its points can still be read here.
  StoreCurve();
}

void CCmdAirBrushProperty::RefreshControls()
{
  const AIRTEMPLATESETTINGS& s = m_tool.m_template;
  // The upper limit has to move before the value is set. If the maximum grew from 8 to 12 and the
  // minimum to 10, a limit still at 8 would clamp the minimum to 8.
  m_pSizeMin->setRange(1, std::max(s.m_nSizeMax, 1));
  SetSpin(m_pDensity, s.m_nDensity);
  SetSpin(m_pSizeMax, s.m_nSizeMax);
  SetSpin(m_pSizeMin, s.m_nSizeMin);
  SetCheck(m_pCustom, s.m_bCustom);
  SetCheck(m_pPositionFix, s.m_bPositionFix);
  SetCheck(m_pEllipse, m_tool.m_bEllipse);
}

void CCmdAirBrushProperty::SizesChanged()
{
  AIRTEMPLATESETTINGS& s = m_tool.m_template;
  s.m_nDensity = m_pDensity->value();
  // The maximum never drops below the minimum: with a minimum of 8, turning the maximum down to 5
  // gives max(5, 8) = 8. Both results stay within 1..20.
  s.m_nSizeMax = std::min(std::max(m_pSizeMax->value(), m_pSizeMin->value()), 20);
  s.m_nSizeMin = std::max(std::min(m_pSizeMin->value(), s.m_nSizeMax), 1);
  // Puts the corrected values back into the controls, so the 5 the user dialled shows as 8 again.
  RefreshControls();
  m_tool.RebuildSand();
  UpdatePage();
}

void CCmdAirBrushProperty::StoreCurve()
{
  POINT points[16];
  int n = 0;
  m_pCurve->GetPoints(points, &n);
  std::vector<POINT> upward(points, points + n);
  for (POINT& p : upward)
    p.y = 100 - p.y;
  // Going through CBrushCurve gives the text the same form the constructor parses when the page is
  // built next time.
  CBrushCurve curve;
  curve.SetPoints(upward);
  m_tool.m_template.m_strCurve = curve.Text();
  WriteProfileString("AirBrush", "GrayScale1", m_tool.m_template.m_strCurve.c_str());
}

void CCmdAirBrushProperty::OnCurveMouse(int, int)
{
  // The mouse position is not needed, since the whole curve is read back from the control. It is
  // stored before the table is rebuilt, the same order UpdatePage uses.
  StoreCurve();
  m_tool.RebuildRadialTable();
}

void CCmdAirBrushProperty::UpdatePage()
{
  const AIRTEMPLATESETTINGS& s = m_tool.m_template;
  const bool custom = s.m_bCustom != FALSE;
  for (QWidget* w : std::initializer_list<QWidget*>{m_pDensity, m_pSizeMin, m_pSizeMax, m_pDensityLabel, m_pMinLabel, m_pMaxLabel})
    w->setVisible(!custom);
  m_pSelect->setVisible(custom);
  m_pCurve->setVisible(custom);
  // Each button disappears at its end of a symmetric range. If the limit were 4, "larger" would
  // hide at 4, and "smaller" at -4, because -4 is below 1 - 4 = -3.
  m_pLarger->setVisible(custom && s.m_nZoom < BRUSH_TEMPLATE_MAX_STEP);
  m_pSmaller->setVisible(custom && s.m_nZoom >= 1 - BRUSH_TEMPLATE_MAX_STEP);
  m_pInvert->setVisible(custom);
  StoreCurve();
  m_tool.RebuildRadialTable();
  m_pPreview->setPixmap(Picture(m_tool.TexturePreview(kPreviewSide, kPreviewSide), kPreviewSide, kPreviewSide));
}
