#pragma once
// "Tie  Arrangement" (dialog 267, command 32969): the window of the tie
// arrangement. It holds the controls only; settings, method list, control
// states and the arrangement are the model's (patterns/TieArrange.h).
#include "patterns/TieArrange.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;

// What a Browse, Save... or Load... button asks of a file dialog.
struct TIEFILEREQUEST
{
  std::string title;      // in the program's language
  std::string filterName; // "TIFF Files (*.tif)"
  std::string pattern;    // "*.tif"
  bool bOpen = true;      // an open dialog for an existing file, else a save dialog
};

class CTieArrangeDialog : public QDialog
{
public:
  enum
  {
    IDD = 267,
    IDC_METHOD_LIST = 1383,
    IDC_SOLID_COLOR = 1384,
    IDC_COLOR_NO = 1386,
    IDC_COVERAGE = 1387,
    IDC_PICTURE_FILE = 1391,
    IDC_DEST_FILE = 1392,
    IDC_PATTERN_FILE = 1393,
    IDC_BROWSE_PICTURE = 1394,
    IDC_BROWSE_DEST = 1395,
    IDC_BROWSE_PATTERN = 1396,
    IDC_HINTS = 1398,
    IDC_TRADE_MARK = 1399,
    IDC_CROSS = 1400,
    IDC_ANGLE = 1406,
    IDC_PICTURE_X = 1407,
    IDC_PATTERN_X = 1408,
    IDC_REPEAT = 1410,
    IDC_ARRANGE = 1412,
    IDC_ADD = 1413,
    IDC_REMOVE = 1414,
    IDC_SAVE = 1415,
    IDC_LOAD = 1416,
    IDC_PICTURE_Y = 1417,
    IDC_PATTERN_Y = 1418,
    IDC_RESET = 1422,
    IDC_INNER_CROSS = 1423,
    IDC_SMOOTH = 1439,
  };

  explicit CTieArrangeDialog(QWidget* parent = nullptr);

  // Marks, profile, method file, controls and their states.
  void OnInitDialog();
  // Controls to the model (FALSE after the box of a number that does not
  // read) or the model to the controls.
  BOOL UpdateData(BOOL bSaveAndValidate);
  // The enabled states after every change of the list or the colour number.
  void SetControlStates();
  void OnFileEdited(int id);
  void OnSolidColorEdited();
  void OnBrowse(int id);
  void OnAdd();
  void OnRemove();
  void OnReset();
  void OnSave();
  void OnLoad();
  // Arrange: a failure is boxed and the dialog stays open; success closes it.
  void OnArrange();

  // Where the file buttons ask for a name; tests answer instead of a user.
  using TieFileChooser = std::function<std::string(QWidget* parent, const TIEFILEREQUEST& request)>;
  static TieFileChooser SetTieFileChooser(TieFileChooser chooser);

  CTieArrangeDlg m_model;
  QLineEdit* Edit(int id) const;
  QCheckBox* Check(int id) const;
  QPushButton* Button(int id) const;
  QSpinBox* m_pColorNo = nullptr;
  QListWidget* m_pList = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The method edits to the model's edited method; FALSE after a box.
  BOOL ReadMethodEdits();
  void ShowMethodEdits();
  void FillList();
  std::string ChooseFile(const TIEFILEREQUEST& request);
};

// Command 32969: the dialog, modally; its result.
int RunTieArrangeDialog(QWidget* parent);
// Installs the runner of command 32969.
void RegisterTieArrangeCommand();
