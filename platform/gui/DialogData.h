#pragma once
// Dialog data helpers that many dialogs share: range checks that quietly put
// a default back instead of complaining, and an integer field that drops
// stray characters before it is read. They work on a CDataExchange, one
// direction at a time: saving reads the controls into the members, loading
// writes the members into the controls. Controls are found by their dialog
// ids.
#include "platform/core/Types.h"

#include <string>

class QWidget;

// The framework's text for a field that does not hold an integer.
constexpr int AFX_IDP_PARSE_INT = 61712; // "Please enter an integer."

class CDataExchange
{
public:
  explicit CDataExchange(BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate) {}
  virtual ~CDataExchange() = default;

  virtual std::string GetDlgItemText(int nIDC) const = 0;
  virtual void SetDlgItemText(int nIDC, const std::string& text) = 0;
  // A field could not be read: the message box of nIDPrompt, then the
  // exchange counts as failed and the field is remembered (the dialog stays
  // open and the caller puts the focus there).
  virtual void Fail(int nIDC, int nIDPrompt);

  BOOL m_bSaveAndValidate; // TRUE: controls to members
  BOOL m_bFailed = FALSE;
  int m_nFailedIDC = 0;
};

// The exchange over a dialog widget whose controls carry their ids
// (SetDlgItemID): line edits, spin boxes (through their edit), labels and
// buttons.
class CWidgetDataExchange : public CDataExchange
{
public:
  CWidgetDataExchange(QWidget* dialog, BOOL bSaveAndValidate) : CDataExchange(bSaveAndValidate), m_pDialog(dialog) {}
  std::string GetDlgItemText(int nIDC) const override;
  void SetDlgItemText(int nIDC, const std::string& text) override;

private:
  QWidget* m_pDialog;
};

void SetDlgItemID(QWidget* control, int nIDC);
// The first descendant of dialog with that id, or nullptr.
QWidget* GetDlgItem(const QWidget* dialog, int nIDC);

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
// The integer text exchange: loading writes "%d"; saving reads a decimal
// integer between optional blanks, and a text that is not one (or does not
// fit an int) fails the exchange with AFX_IDP_PARSE_INT, value unchanged.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);

// What DDX_TextDigits keeps of a text.
std::string FilterDigits(const std::string& text);
// The integer reading of DDX_Text; FALSE (value untouched) for a text that is
// not one.
BOOL ParseIntText(const std::string& text, int* value);
