#pragma once
// The dialog data exchange every dialog shares. Controls carry their dialog
// ids; a CDataExchange works one direction at a time: saving reads the
// controls into the members, loading writes the members into the controls.
// A field that does not read, or reads outside its range, is refused: the
// framework's message in a box, then the focus on the field with its text
// selected, and the member keeps its value. Numbers are written and read in
// the C locale (a decimal point whatever the desktop's locale); integers as
// "%d", reals with 15 significant digits.
//
// Dialogs that hold their edits rather than ids read them with the field
// functions below, which refuse the same way.
#include "platform/core/Types.h"
#include "platform/gui/ModalDialog.h"

#include <QString>

#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

// The framework's texts for a field that does not read.
constexpr int AFX_IDP_PARSE_INT = 61712;        // "Please enter an integer."
constexpr int AFX_IDP_PARSE_REAL = 61713;       // "Please enter a number."
constexpr int AFX_IDP_PARSE_REAL_RANGE = 61716; // "Please enter a number between %1 and %2."

class CDataExchange
{
public:
  explicit CDataExchange(BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate) {}
  virtual ~CDataExchange() = default;

  virtual std::string GetDlgItemText(int nIDC) const = 0;
  virtual void SetDlgItemText(int nIDC, const std::string& text) = 0;
  // A field could not be read: the message box with prompt, then the
  // exchange counts as failed and the field is remembered (the dialog stays
  // open).
  virtual void Fail(int nIDC, const std::string& prompt);

  // The checked exchanges of one field. Saving refuses a text that does not
  // read as the type, or reads outside min..max (no range when min > max),
  // and leaves value as it was. They return FALSE on a refusal, so that a
  // row of them joined by && stops at the first. Strings are read without
  // the blanks around them.
  bool Int(int nIDC, int& value, int min = 1, int max = 0);
  bool Real(int nIDC, double& value, double min = 1, double max = 0);
  bool String(int nIDC, std::string& value);

  BOOL m_bSaveAndValidate; // TRUE: controls to members
  BOOL m_bFailed = FALSE;
  int m_nFailedIDC = 0;
};

// The exchange over a dialog widget whose controls carry their ids
// (SetDlgItemID): line edits, spin boxes (through their edit), labels and
// buttons. A refused field also takes the focus with its text selected.
class CWidgetDataExchange : public CDataExchange
{
public:
  CWidgetDataExchange(QWidget* dialog, BOOL bSaveAndValidate) : CDataExchange(bSaveAndValidate), m_pDialog(dialog) {}
  std::string GetDlgItemText(int nIDC) const override;
  void SetDlgItemText(int nIDC, const std::string& text) override;
  void Fail(int nIDC, const std::string& prompt) override;

private:
  QWidget* m_pDialog;
};

void SetDlgItemID(QWidget* control, int nIDC);
// The first descendant of dialog with that id, or nullptr.
QWidget* GetDlgItem(const QWidget* dialog, int nIDC);
// The widget, carrying its dialog id.
template <class W>
W* Tag(W* widget, int nIDC)
{
  SetDlgItemID(widget, nIDC);
  return widget;
}
// An edit of a number (80 pixels at most) and a button that is no default,
// with their ids.
QLineEdit* MakeIdEdit(QWidget* parent, int nIDC, bool readOnly = false);
QPushButton* MakeIdButton(QWidget* parent, int nIDC, const DIALOGTEXT& text);

// When *value lies outside min..max (signed), the control gets the text of
// def and *value becomes def; nothing is reported. Both directions.
void DDV_IntRangeOrDefault(CDataExchange* pDX, int* value, int min, int max, int nIDC, int def);
// The same with an unsigned comparison.
void DDV_UIntRangeOrDefault(CDataExchange* pDX, UINT* value, UINT min, UINT max, int nIDC, UINT def);
// Saving: the control's text (at most 255 characters) keeps its digits and
// one leading sign ("+" or "-" only where nothing was kept before it); when
// anything was dropped the control shows the kept text. Then the integer
// exchange below, in both directions.
void DDX_TextDigits(CDataExchange* pDX, int nIDC, int& value);
// The integer exchange without a range (pDX->Int).
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);

// What DDX_TextDigits keeps of a text.
std::string FilterDigits(const std::string& text);
// The readings of the exchange: a decimal integer that fits an int, or a
// finite real, between optional blanks; FALSE (value untouched) for a text
// that is none.
BOOL ParseIntText(const std::string& text, int* value);
BOOL ParseRealText(const std::string& text, double* value);
// A real as the exchange writes it ("%.15g": no trailing zeros).
QString RealFieldText(double value);
// "Please enter a number between low and high." with the bounds as the
// exchange writes them (integers: IntegerRangeText).
std::string RealRangeText(double low, double high);

// The checked reads of an edit, refused as the exchange refuses.
bool ReadIntField(QLineEdit* edit, int* value, int min = 1, int max = 0);
bool ReadRealField(QLineEdit* edit, double* value, double min = 1, double max = 0);
// The number an edit shows while it is being typed in: its leading number,
// 0 when it holds none.
double TypedRealField(const QLineEdit* edit);
// A refusal: the message box, then the focus on the control (the edit of a
// spin box) with its text selected.
void RefuseField(QWidget* control, const std::string& prompt);
void RefuseField(QWidget* control, int nIDPrompt);
