/*
 * Builds and runs the modal dialog that collects the files, layout methods and options of a tie
 * arrangement and then starts it. The constructor creates the widgets and tags them with control
 * ids, through which the handlers find them again. The data lives in m_model: UpdateData moves
 * file names, hints, solid colours and check boxes either way, while ReadMethodEdits and
 * ShowMethodEdits do so for the one layout method being edited. List handlers change the model
 * first, then refresh the view with FillList and SetControlStates, because the widgets do not
 * follow the model by themselves.
 */
#include "patterns/gui/TieArrangeDialog.h"

#include "imaging/PaintContext.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Tie  Arrangement", "纹板排列", "紋板排列"};
const DIALOGTEXT kPictureFile = {"Picture File : ", "图案文件 : ", "圖案檔案 : "};
const DIALOGTEXT kDestFile = {"Dest File : ", "目标文件 : ", "目標檔案 : "};
const DIALOGTEXT kPatternFile = {"Pattern File :", "纹板文件 :", "紋板檔案 :"};
const DIALOGTEXT kBrowse = {"Browse...", "浏览...", "瀏覽..."};
const DIALOGTEXT kLayoutMethod = {"Layout Method", "排列方法", "排列方法"};
const DIALOGTEXT kColorNo = {"Color No. ", "颜色号 ", "顏色號 "};
const DIALOGTEXT kAngle = {"Angle", "角度", "角度"};
const DIALOGTEXT kPicturePoint = {"Picture (X, Y)", "图案 (X, Y)", "圖案 (X, Y)"};
const DIALOGTEXT kPatternPoint = {"Pattern (X, Y)", "纹板 (X, Y)", "紋板 (X, Y)"};
const DIALOGTEXT kAdd = {"Add", "添加", "新增"};
const DIALOGTEXT kRemove = {"Remove", "删除", "刪除"};
const DIALOGTEXT kReset = {"Reset", "清空", "清空"};
const DIALOGTEXT kSave = {"Save...", "保存...", "儲存..."};
const DIALOGTEXT kLoad = {"Load...", "载入...", "載入..."};
const DIALOGTEXT kRepeat = {"Repeat", "重复", "重複"};
const DIALOGTEXT kSolidColor = {"Solid Color No. ", "实色号 ", "實色號 "};
const DIALOGTEXT kTradeMark = {"Trade Mark", "商标", "商標"};
const DIALOGTEXT kCross = {"Cross", "十字线", "十字線"};
const DIALOGTEXT kCoverage = {"Coverage", "覆盖率", "覆蓋率"};
const DIALOGTEXT kInnerCross = {"Inner Cross", "内十字线", "內十字線"};
const DIALOGTEXT kSmooth = {"Smoothly shrink", "平滑缩小", "平滑縮小"};
const DIALOGTEXT kHints = {"Hints :", "提示 :", "提示 :"};
const DIALOGTEXT kArrange = {"Arrange", "排列", "排列"};
const DIALOGTEXT kSelectPicture = {"Select Picture File", "选择图案文件", "選擇圖案檔案"};
const DIALOGTEXT kSelectDest = {"Select Dest File", "选择目标文件", "選擇目標檔案"};
const DIALOGTEXT kSelectPattern = {"Select Pattern File", "选择纹板文件", "選擇紋板檔案"};
const DIALOGTEXT kSelectMethod = {"Select Tie Method File", "选择纹板方法文件", "選擇紋板方法檔案"};

// These are display names; the matching pattern goes separately into each request, so a changed
// extension has to be changed in both places.
const char* const kTifFilter = "TIFF Files (*.tif)";
const char* const kPcxFilter = "PCX Files (*.pcx)";
// The method files' filter keeps the name it always had.
const char* const kTieFilter = "TIFF Files (*.tie)";

// Empty at the start, in which case ChooseFile opens the real file dialog. It is shared by every
// instance of the dialog.
CTieArrangeDialog::TieFileChooser g_chooser;

QString Utf8(const std::string& text)
{
  return QString::fromStdString(text);
}

} // namespace

// Hands back the previous chooser so the caller can restore it later. Passing an empty one brings
// back the file dialog.
CTieArrangeDialog::TieFileChooser CTieArrangeDialog::SetTieFileChooser(TieFileChooser chooser)
{
  TieFileChooser old = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return old;
}

// The order matters: a control must be created and tagged before Button() or Edit() can find it,
// and OnInitDialog comes last because it touches nearly all of them.
CTieArrangeDialog::CTieArrangeDialog(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  SetDlgItemID(this, IDD);
  auto button = [this](const DIALOGTEXT& text, int id) {
    auto* b = Tag(new QPushButton(DialogText(text), this), id);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them.
    b->setAutoDefault(false);
    return b;
  };

  auto* files = new QGridLayout;
  // Each browse button is wired with the id of its edit, not its own, so OnBrowse and OnFileEdited
  // tell the three files apart by the same id.
  const struct
  {
    const DIALOGTEXT* label;
    int edit;
    int browse;
  } rows[] = {{&kPictureFile, IDC_PICTURE_FILE, IDC_BROWSE_PICTURE},
              {&kDestFile, IDC_DEST_FILE, IDC_BROWSE_DEST},
              {&kPatternFile, IDC_PATTERN_FILE, IDC_BROWSE_PATTERN}};
  for (int i = 0; i < 3; ++i)
  {
    files->addWidget(new QLabel(DialogText(*rows[i].label), this), i, 0);
    auto* edit = Tag(new QLineEdit(this), rows[i].edit);
    edit->setMinimumWidth(300);
    files->addWidget(edit, i, 1);
    auto* browse = button(kBrowse, rows[i].browse);
    files->addWidget(browse, i, 2);
    // Copied into a local because the handlers run long after the rows array is gone.
    const int id = rows[i].edit;
    connect(edit, &QLineEdit::editingFinished, this, [this, id] { OnFileEdited(id); });
    connect(browse, &QPushButton::clicked, this, [this, id] { OnBrowse(id); });
  }

  auto* group = new QGroupBox(DialogText(kLayoutMethod), this);
  auto* method = new QGridLayout(group);
  m_pColorNo = Tag(new QSpinBox(group), IDC_COLOR_NO);
  // Set before the signal is connected: raising the initial 0 to 1 emits valueChanged, and the
  // handler would call SetControlStates while most controls do not exist yet.
  m_pColorNo->setRange(1, 50);
  connect(m_pColorNo, &QSpinBox::valueChanged, this, [this](int value) {
    m_model.m_method.nColorNo = value;
    SetControlStates();
  });
  auto number = [group](int id) {
    auto* e = Tag(new QLineEdit(group), id);
    e->setMaximumWidth(80);
    return e;
  };
  method->addWidget(new QLabel(DialogText(kColorNo), group), 0, 0);
  method->addWidget(m_pColorNo, 0, 1);
  method->addWidget(new QLabel(DialogText(kAngle), group), 0, 2);
  method->addWidget(number(IDC_ANGLE), 0, 3);
  const struct
  {
    const DIALOGTEXT* label;
    int x, y;
  } points[] = {{&kPicturePoint, IDC_PICTURE_X, IDC_PICTURE_Y}, {&kPatternPoint, IDC_PATTERN_X, IDC_PATTERN_Y}};
  for (int i = 0; i < 2; ++i)
  {
    method->addWidget(new QLabel(DialogText(*points[i].label), group), 1 + i, 0);
    auto* pair = new QHBoxLayout;
    pair->addWidget(number(points[i].x));
    pair->addWidget(new QLabel(QStringLiteral(","), group));
    pair->addWidget(number(points[i].y));
    pair->addStretch();
    method->addLayout(pair, 1 + i, 1, 1, 3);
  }
  auto* listButtons = new QVBoxLayout;
  const std::pair<const DIALOGTEXT*, int> listActions[] = {
    {&kAdd, IDC_ADD}, {&kRemove, IDC_REMOVE}, {&kReset, IDC_RESET}, {&kSave, IDC_SAVE}, {&kLoad, IDC_LOAD}};
  for (const auto& [text, id] : listActions)
    listButtons->addWidget(button(*text, id));
  listButtons->addStretch();
  connect(Button(IDC_ADD), &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(Button(IDC_REMOVE), &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(Button(IDC_RESET), &QPushButton::clicked, this, [this] { OnReset(); });
  connect(Button(IDC_SAVE), &QPushButton::clicked, this, [this] { OnSave(); });
  connect(Button(IDC_LOAD), &QPushButton::clicked, this, [this] { OnLoad(); });
  method->addLayout(listButtons, 0, 4, 4, 1);
  m_pList = Tag(new QListWidget(group), IDC_METHOD_LIST);
  m_pList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_pList->setMinimumHeight(140);
  // Wide enough for a line with the longest numbers.
  const QString widest = Utf8(FormatTieMethodLine({50, -180, -99999, -99999, -99999, -99999}));
  m_pList->setMinimumWidth(QFontMetrics(m_pList->font()).horizontalAdvance(widest) + 32);
  // The row is -1 when nothing is current, and m_nSelected uses the same convention. FillList
  // blocks this signal while it rebuilds the list.
  connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) {
    m_model.m_nSelected = row;
    SetControlStates();
  });
  method->addWidget(m_pList, 3, 0, 1, 4);

  auto* checks = new QGridLayout;
  const std::pair<const DIALOGTEXT*, int> boxes[] = {{&kRepeat, IDC_REPEAT},     {&kTradeMark, IDC_TRADE_MARK},
                                                     {&kCross, IDC_CROSS},       {&kCoverage, IDC_COVERAGE},
                                                     {&kInnerCross, IDC_INNER_CROSS}, {&kSmooth, IDC_SMOOTH}};
  int at = 0;
  for (const auto& [text, id] : boxes)
  {
    // Fills three columns row by row: Coverage, with at = 3, lands in row 1, column 0.
    checks->addWidget(Tag(new QCheckBox(DialogText(*text), this), id), at / 3, at % 3);
    ++at;
  }
  auto* solid = new QHBoxLayout;
  solid->addWidget(new QLabel(DialogText(kSolidColor), this));
  auto* solidEdit = Tag(new QLineEdit(this), IDC_SOLID_COLOR);
  connect(solidEdit, &QLineEdit::editingFinished, this, [this] { OnSolidColorEdited(); });
  solid->addWidget(solidEdit);
  solid->addWidget(new QLabel(DialogText(kHints), this));
  solid->addWidget(Tag(new QLineEdit(this), IDC_HINTS), 1);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* arrange = button(kArrange, IDC_ARRANGE);
  auto* cancel = button(kDialogCancel, IDCANCEL);
  actions->addWidget(arrange);
  actions->addWidget(cancel);
  connect(arrange, &QPushButton::clicked, this, [this] { OnArrange(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addWidget(group);
  layout->addLayout(checks);
  layout->addLayout(solid);
  layout->addLayout(actions);

  // Enter moves to the next control instead of pressing a button.
  for (QWidget* w : findChildren<QWidget*>())
  {
    // The search is recursive, so it also reaches the edits inside the group box.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w))
      w->installEventFilter(this);
  }
  OnInitDialog();
}

// Returning true consumes the key, so neither the edit nor the dialog sees Enter. The edit then
// reports editingFinished through the loss of focus, which is what runs OnFileEdited and
// OnSolidColorEdited.
bool CTieArrangeDialog::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress)
  {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
    {
      // Leaving the edit finishes it (extensions, solid colours).
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Gives null when the id belongs to another kind of widget. Callers use the result unchecked, so
// pass ids tagged on a QLineEdit; the same holds for Check and Button with their types.
QLineEdit* CTieArrangeDialog::Edit(int id) const
{
  return qobject_cast<QLineEdit*>(GetDlgItem(this, id));
}

QCheckBox* CTieArrangeDialog::Check(int id) const
{
  return qobject_cast<QCheckBox*>(GetDlgItem(this, id));
}

QPushButton* CTieArrangeDialog::Button(int id) const
{
  return qobject_cast<QPushButton*>(GetDlgItem(this, id));
}

// The model is completed before it is shown. SetControlStates has to be last: it may clear boxes
// that UpdateData has just checked, and it depends on the selection that FillList may have reset.
void CTieArrangeDialog::OnInitDialog()
{
  CTieArrangeDlg::LoadMarkImages();
  m_model.LoadSettings();
  m_model.ApplyMarkAvailability();
  UpdateData(FALSE);
  ShowMethodEdits();
  FillList();
  SetControlStates();
}

// TRUE reads the controls into the model, FALSE shows the model. The two directions are not
// symmetric: reading includes the method edits, showing leaves them to ShowMethodEdits. When a
// method number cannot be read the result is FALSE, but the texts and checks are already in the
// model by then.
BOOL CTieArrangeDialog::UpdateData(BOOL bSave)
{
  const std::pair<int, std::string*> texts[] = {{IDC_PICTURE_FILE, &m_model.m_strPictureFile},
                                                {IDC_DEST_FILE, &m_model.m_strDestFile},
                                                {IDC_PATTERN_FILE, &m_model.m_strPatternFile},
                                                {IDC_HINTS, &m_model.m_strHints}};
  for (const auto& [id, text] : texts)
  {
    if (bSave)
      *text = Edit(id)->text().toStdString();
    else
      Edit(id)->setText(Utf8(*text));
  }
  if (bSave)
    m_model.SetSolidColorText(Edit(IDC_SOLID_COLOR)->text().toStdString());
  // Runs in both directions, so after reading, the edit shows the text as the model holds it
  // rather than as it was typed.
  Edit(IDC_SOLID_COLOR)->setText(Utf8(m_model.m_strSolidColor));
  const std::pair<int, BOOL*> checks[] = {{IDC_REPEAT, &m_model.m_bRepeat},     {IDC_TRADE_MARK, &m_model.m_bTradeMark},
                                          {IDC_CROSS, &m_model.m_bCross},       {IDC_COVERAGE, &m_model.m_bCoverage},
                                          {IDC_INNER_CROSS, &m_model.m_bCrossInner}, {IDC_SMOOTH, &m_model.m_bSmooth}};
  for (const auto& [id, value] : checks)
  {
    if (bSave)
      *value = Check(id)->isChecked() ? TRUE : FALSE;
    else
      Check(id)->setChecked(*value != FALSE);
  }
  return bSave ? ReadMethodEdits() : TRUE;
}

// The fields are read in order and the first failure ends the chain. If the picture Y is not a
// number, for example, the pattern X and Y keep their former values in the model, while the colour
// number has already been taken over.
BOOL CTieArrangeDialog::ReadMethodEdits()
{
  TieLayoutMethod& m = m_model.m_method;
  m.nColorNo = m_pColorNo->value();
  CWidgetDataExchange dx(this, TRUE);
  const bool read = dx.Real(IDC_ANGLE, m.dAngle) && dx.Int(IDC_PICTURE_X, m.nFromX) &&
                    dx.Int(IDC_PICTURE_Y, m.nFromY) && dx.Int(IDC_PATTERN_X, m.nToX) && dx.Int(IDC_PATTERN_Y, m.nToY);
  return read ? TRUE : FALSE;
}

void CTieArrangeDialog::ShowMethodEdits()
{
  const TieLayoutMethod& m = m_model.m_method;
  // Otherwise setValue would run the valueChanged handler, and with it SetControlStates, before
  // the other edits are filled.
  const QSignalBlocker block(m_pColorNo);
  m_pColorNo->setValue(m.nColorNo);
  Edit(IDC_ANGLE)->setText(RealFieldText(m.dAngle));
  Edit(IDC_PICTURE_X)->setText(QString::number(m.nFromX));
  Edit(IDC_PICTURE_Y)->setText(QString::number(m.nFromY));
  Edit(IDC_PATTERN_X)->setText(QString::number(m.nToX));
  Edit(IDC_PATTERN_Y)->setText(QString::number(m.nToY));
  // The spin box limits its value to 1..50, so a colour number of 0 in the model is shown as 1.
  // With the signal blocked, the limited value has to be copied back by hand.
  m_model.m_method.nColorNo = m_pColorNo->value();
}

void CTieArrangeDialog::FillList()
{
  // Clearing and refilling can change the current row, and the connected handler would then
  // overwrite m_nSelected before it is used below.
  const QSignalBlocker block(m_pList);
  m_pList->clear();
  for (const TieLayoutMethod& m : m_model.m_list.Methods())
    m_pList->addItem(Utf8(FormatTieMethodLine(m)));
  // An index past the end is dropped: with three methods, 3 becomes -1, which leaves no row
  // selected.
  if (m_model.m_nSelected >= m_model.m_list.GetCount())
    m_model.m_nSelected = -1;
  m_pList->setCurrentRow(m_model.m_nSelected);
}

// Takes the enabled states from the model and applies them to the controls. Call it after each
// change to the list, the selection or the edited method.
void CTieArrangeDialog::SetControlStates()
{
  const TIECONTROLSTATES s = m_model.GetControlStates();
  for (int id : {IDC_ANGLE, IDC_PICTURE_X, IDC_PICTURE_Y, IDC_PATTERN_X, IDC_PATTERN_Y})
    Edit(id)->setEnabled(s.bMethodEdits);
  m_pColorNo->setEnabled(s.bMethodEdits);
  Button(IDC_ADD)->setEnabled(s.bAdd);
  Button(IDC_REMOVE)->setEnabled(s.bRemove);
  Button(IDC_RESET)->setEnabled(s.bReset);
  Button(IDC_SAVE)->setEnabled(s.bSave);
  Button(IDC_LOAD)->setEnabled(s.bLoad);
  Check(IDC_TRADE_MARK)->setEnabled(s.bTradeMark);
  Check(IDC_CROSS)->setEnabled(s.bCross);
  Check(IDC_INNER_CROSS)->setEnabled(s.bCross);
  // A mark that is not available is unchecked as well as disabled, so the next UpdateData(TRUE)
  // stores it as off. It stays unchecked if the control is enabled again later. Inner Cross
  // follows the state of Cross.
  if (!s.bTradeMark)
    Check(IDC_TRADE_MARK)->setChecked(false);
  if (!s.bCross)
  {
    Check(IDC_CROSS)->setChecked(false);
    Check(IDC_INNER_CROSS)->setChecked(false);
  }
}

void CTieArrangeDialog::OnFileEdited(int id)
{
  QLineEdit* edit = Edit(id);
  const std::string text = edit->text().toStdString();
  // An empty name stays empty instead of turning into a bare extension.
  if (text.empty())
    return;
  const std::string named = TieWithExtension(text, id == IDC_PATTERN_FILE ? ".pcx" : ".tif");
  if (named != text)
    edit->setText(Utf8(named));
}

void CTieArrangeDialog::OnSolidColorEdited()
{
  // The model takes the typed text first; the edit is rewritten only if the model holds it
  // differently, which leaves the cursor alone otherwise.
  m_model.SetSolidColorText(Edit(IDC_SOLID_COLOR)->text().toStdString());
  if (Utf8(m_model.m_strSolidColor) != Edit(IDC_SOLID_COLOR)->text())
    Edit(IDC_SOLID_COLOR)->setText(Utf8(m_model.m_strSolidColor));
}

// Returns an empty string when the user cancels, and callers treat that as "do nothing". An
// installed chooser answers in place of the dialog.
std::string CTieArrangeDialog::ChooseFile(const TIEFILEREQUEST& request)
{
  if (g_chooser)
    return g_chooser(this, request);
  // Opening demands an existing file and path; saving asks before overwriting.
  const DWORD flags = OFN_HIDEREADONLY | (request.bOpen ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  // Skips the "*." of the pattern to get the default extension: "*.tif" gives "tif". Each pattern
  // must therefore begin with these two characters.
  CMyFileDialog dialog(request.bOpen, request.pattern.c_str() + 2, nullptr, flags,
                       {{request.filterName, request.pattern}}, this);
  dialog.setWindowTitle(Utf8(request.title));
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

void CTieArrangeDialog::OnBrowse(int id)
{
  TIEFILEREQUEST request;
  request.filterName = kTifFilter;
  request.pattern = "*.tif";
  if (id == IDC_PICTURE_FILE)
    request.title = DialogText(kSelectPicture).toStdString();
  else if (id == IDC_DEST_FILE)
  {
    request.title = DialogText(kSelectDest).toStdString();
    // The destination is a file to write, so it gets the save dialog with its overwrite prompt.
    request.bOpen = false;
  }
  else
  {
    request.title = DialogText(kSelectPattern).toStdString();
    request.filterName = kPcxFilter;
    request.pattern = "*.pcx";
  }
  const std::string path = ChooseFile(request);
  if (path.empty())
    return;
  if (id == IDC_PATTERN_FILE)
  {
    // A pattern is taken as chosen when it is another file.
    if (Utf8(path) != Edit(id)->text())
      Edit(id)->setText(Utf8(path));
    return;
  }
  // setText does not emit editingFinished, so OnFileEdited does not run here and the extension is
  // added directly.
  Edit(id)->setText(Utf8(TieWithExtension(path, ".tif")));
}

// The typed numbers reach the model only through ReadMethodEdits, so it must come before
// AddMethod. If a number cannot be read or AddMethod returns a negative value, the list and edits
// stay as they are.
void CTieArrangeDialog::OnAdd()
{
  if (!ReadMethodEdits())
    return;
  if (m_model.AddMethod() < 0)
    return;
  FillList();
  ShowMethodEdits();
  SetControlStates();
}

void CTieArrangeDialog::OnRemove()
{
  m_model.RemoveSelected();
  FillList();
  ShowMethodEdits();
  SetControlStates();
}

// The method edits are not refilled, so their texts remain for the next Add.
void CTieArrangeDialog::OnReset()
{
  m_model.Reset();
  FillList();
  SetControlStates();
}

void CTieArrangeDialog::OnSave()
{
  const std::string path = ChooseFile({DialogText(kSelectMethod).toStdString(), kTieFilter, "*.tie", false});
  if (path.empty())
    return;
  // The path is handed over through the model, as WriteMethodFile takes no argument; it must be
  // set first. ReadMethodFile is used the same way in OnLoad.
  m_model.m_strMethodFile = TieWithExtension(path, ".tie");
  m_model.WriteMethodFile();
}

void CTieArrangeDialog::OnLoad()
{
  const std::string path = ChooseFile({DialogText(kSelectMethod).toStdString(), kTieFilter, "*.tie", true});
  if (path.empty())
    return;
  m_model.m_strMethodFile = TieWithExtension(path, ".tie");
  m_model.ReadMethodFile();
  // The old index would point at an unrelated method of the loaded list.
  m_model.m_nSelected = -1;
  FillList();
  SetControlStates();
}

// The dialog closes only when the input could be read and RunCommand reports success; otherwise it
// stays open with the input in place.
void CTieArrangeDialog::OnArrange()
{
  if (!UpdateData(TRUE))
    return;
  if (RunCommand([this] { m_model.Arrange(); }))
    accept();
}

int RunTieArrangeDialog(QWidget* parent)
{
  CTieArrangeDialog dialog(parent);
  return RunModalDialog(&dialog);
}

// Ties the dialog to its menu command. The frame passed in is ignored: the dialog's parent is the
// workbench's main window, looked up when the command runs.
void RegisterTieArrangeCommand()
{
  SetMenuCommandRunner(32969, [](CMainFrame*) { RunTieArrangeDialog(Workbench().MainWindow()); });
}
