/*
 * Moves values between dialog controls and variables and turns away text that does not read.
 * Loading formats a value and writes it to the control that GetDlgItem finds by id. Saving passes
 * the control's text through a parser and a range check, which yield either the value or a refusal
 * text. A refusal goes to Fail or, for callers that hold the edit itself, to RefuseField. Both
 * routes share the same helpers, so they accept the same input.
 */
#include "platform/gui/DialogData.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

const char kIdProperty[] = "orvo_dlg_id";

// The edit a control's text lives in: the control itself, or the edit of a
// spin box.
QLineEdit* EditOf(QWidget* control)
{
  // A null control fails both casts and gives nullptr, so callers can pass on GetDlgItem's result
  // unchecked.
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    return edit;
  if (qobject_cast<QAbstractSpinBox*>(control))
    return control->findChild<QLineEdit*>();
  return nullptr;
}

// A refused field takes the focus with its text selected.
void SelectRefused(QWidget* control)
{
  QLineEdit* edit = EditOf(control);
  QWidget* focus = edit ? edit : control;
  if (!focus)
    return;
  focus->setFocus();
  if (edit)
    edit->selectAll();
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

// Why text is no integer in min..max, or "" with *value set when it is one.
std::string IntRefusal(const std::string& text, int min, int max, int* value)
{
  // Parsing into a local keeps *value untouched until the range check has passed as well.
  int v = 0;
  if (!ParseIntText(text, &v))
    return LoadString(AFX_IDP_PARSE_INT);
  // With min above max, as in the defaults 1 and 0, the range check is skipped.
  if (min <= max && (v < min || v > max))
    return IntegerRangeText(min, max);
  *value = v;
  return {};
}

std::string RealRefusal(const std::string& text, double min, double max, double* value)
{
  double v = 0;
  if (!ParseRealText(text, &v))
    return LoadString(AFX_IDP_PARSE_REAL);
  if (min <= max && !(v >= min && v <= max))
    return RealRangeText(min, max);
  *value = v;
  return {};
}

} // namespace

void CDataExchange::Fail(int nIDC, const std::string& prompt)
{
  AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
  // The code here only sets this flag and does not clear it, so an exchange used for a second pass
  // would still count as failed.
  m_bFailed = TRUE;
  m_nFailedIDC = nIDC;
}

bool CDataExchange::Int(int nIDC, int& value, int min, int max)
{
  if (!m_bSaveAndValidate)
  {
    SetDlgItemText(nIDC, std::to_string(value));
    return true;
  }
  // An id without a control reads as an empty text, which does not parse and is refused like a
  // blank field.
  const std::string refusal = IntRefusal(GetDlgItemText(nIDC), min, max, &value);
  if (refusal.empty())
    return true;
  Fail(nIDC, refusal);
  return false;
}

bool CDataExchange::Real(int nIDC, double& value, double min, double max)
{
  if (!m_bSaveAndValidate)
  {
    // Fifteen digits can drop the last bits: 0.30000000000000004 loads as 0.3, and saving the
    // unedited field then stores 0.3.
    SetDlgItemText(nIDC, RealFieldText(value).toStdString());
    return true;
  }
  const std::string refusal = RealRefusal(GetDlgItemText(nIDC), min, max, &value);
  if (refusal.empty())
    return true;
  Fail(nIDC, refusal);
  return false;
}

bool CDataExchange::String(int nIDC, std::string& value)
{
  if (!m_bSaveAndValidate)
    SetDlgItemText(nIDC, value);
  else
    value = QString::fromStdString(GetDlgItemText(nIDC)).trimmed().toStdString();
  return true;
}

void SetDlgItemID(QWidget* control, int nIDC)
{
  // The id is a dynamic property, so any widget can carry one; GetDlgItem looks it up under the
  // same key.
  control->setProperty(kIdProperty, nIDC);
}

QWidget* GetDlgItem(const QWidget* dialog, int nIDC)
{
  if (!dialog)
    return nullptr;
  for (QWidget* w : dialog->findChildren<QWidget*>())
  {
    const QVariant id = w->property(kIdProperty);
    // A widget without an id gives an invalid variant, whose toInt is 0; without the isValid test,
    // a search for id 0 would match it.
    if (id.isValid() && id.toInt() == nIDC)
      return w;
  }
  return nullptr;
}

QLineEdit* MakeIdEdit(QWidget* parent, int nIDC, bool readOnly)
{
  auto* edit = Tag(new QLineEdit(parent), nIDC);
  edit->setMaximumWidth(80);
  edit->setReadOnly(readOnly);
  return edit;
}

QPushButton* MakeIdButton(QWidget* parent, int nIDC, const DIALOGTEXT& text)
{
  auto* button = Tag(new QPushButton(DialogText(text), parent), nIDC);
  // Push buttons in a QDialog are auto-default otherwise, and Enter would press this one while it
  // has the focus.
  button->setAutoDefault(false);
  return button;
}

std::string CWidgetDataExchange::GetDlgItemText(int nIDC) const
{
  QWidget* control = GetDlgItem(m_pDialog, nIDC);
  if (QLineEdit* edit = EditOf(control))
    return edit->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(control))
    return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    return button->text().toStdString();
  return {};
}

void CWidgetDataExchange::SetDlgItemText(int nIDC, const std::string& text)
{
  QWidget* control = GetDlgItem(m_pDialog, nIDC);
  const QString t = QString::fromStdString(text);
  // The edit is tried first so that spin boxes are covered; a control of another kind, or a
  // missing one, is left alone without notice.
  if (QLineEdit* edit = EditOf(control))
    edit->setText(t);
  else if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(t);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(t);
}

void CWidgetDataExchange::Fail(int nIDC, const std::string& prompt)
{
  // The box comes first: it takes the focus while open, so the field is focused and selected only
  // after it has closed.
  CDataExchange::Fail(nIDC, prompt);
  SelectRefused(GetDlgItem(m_pDialog, nIDC));
}

void DDV_IntRangeOrDefault(CDataExchange* pDX, int* value, int min, int max, int nIDC, int def)
{
  // The default itself is not checked against the range, so callers must pass one that fits.
  if (*value >= min && *value <= max)
    return;
  pDX->SetDlgItemText(nIDC, std::to_string(def));
  *value = def;
}

void DDV_UIntRangeOrDefault(CDataExchange* pDX, UINT* value, UINT min, UINT max, int nIDC, UINT def)
{
  // A negative int converted to UINT fails here by being huge: -1 arrives as 4294967295, above any
  // smaller max.
  if (*value >= min && *value <= max)
    return;
  pDX->SetDlgItemText(nIDC, std::to_string(def));
  *value = def;
}

std::string FilterDigits(const std::string& text)
{
  std::string kept;
  // The limit of 255 counts bytes of the string before filtering, so dropped characters use it up
  // too.
  for (char c : text.substr(0, 255))
  {
    // A sign counts only while nothing is kept: "a-1-2" gives "-12", the second minus being
    // dropped. The cast is needed because isdigit is undefined for negative char values, which
    // non-ASCII bytes can be.
    if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '+' || c == '-') && kept.empty()))
      kept += c;
  }
  return kept;
}

BOOL ParseIntText(const std::string& text, int* value)
{
  const char* p = text.c_str();
  while (IsBlank(*p))
    ++p;
  if (!*p)
    return FALSE;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  // No digits leaves end at p, as for "-" alone. ERANGE catches numbers too long even for long
  // long, and the int limits catch the rest, such as 2147483648.
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return FALSE;
  while (IsBlank(*end))
    ++end;
  // Anything but blanks after the number refuses the whole text, so "12 3" is no integer.
  if (*end)
    return FALSE;
  *value = static_cast<int>(v);
  return TRUE;
}

BOOL ParseRealText(const std::string& text, double* value)
{
  const std::string trimmed = QString::fromStdString(text).trimmed().toStdString();
  if (trimmed.empty())
    return FALSE;
  char* end = nullptr;
  const double v = CLocaleStrtod(trimmed.c_str(), &end);
  // The finite test refuses infinities and NaN, which would otherwise get into the members when no
  // range is given.
  if (*end || !std::isfinite(v))
    return FALSE;
  *value = v;
  return TRUE;
}

QString RealFieldText(double value)
{
  return QString::fromStdString(CLocaleFormat("%.15g", value));
}

std::string RealRangeText(double low, double high)
{
  return QString::fromStdString(LoadString(AFX_IDP_PARSE_REAL_RANGE))
    .arg(RealFieldText(low), RealFieldText(high))
    .toStdString();
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
  pDX->Int(nIDC, value);
}

bool ReadIntField(QLineEdit* edit, int* value, int min, int max)
{
  const std::string refusal = IntRefusal(edit->text().toStdString(), min, max, value);
  if (!refusal.empty())
    RefuseField(edit, refusal);
  return refusal.empty();
}

bool ReadRealField(QLineEdit* edit, double* value, double min, double max)
{
  const std::string refusal = RealRefusal(edit->text().toStdString(), min, max, value);
  if (!refusal.empty())
    RefuseField(edit, refusal);
  return refusal.empty();
}

double TypedRealField(const QLineEdit* edit)
{
  // Nothing is refused or reported here, so a half-typed text does not bring up a message box;
  // "2.5x" counts as 2.5.
  return CLocaleStrtod(edit->text().trimmed().toStdString().c_str());
}

void RefuseField(QWidget* control, const std::string& prompt)
{
  AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
  SelectRefused(control);
}

void RefuseField(QWidget* control, int nIDPrompt)
{
  RefuseField(control, LoadString(nIDPrompt));
}

void DDX_TextDigits(CDataExchange* pDX, int nIDC, int& value)
{
  if (pDX->m_bSaveAndValidate)
  {
    const std::string text = pDX->GetDlgItemText(nIDC);
    const std::string kept = FilterDigits(text);
    // The kept text has to be in the control before DDX_Text runs, because that reads the control
    // again: "12 px" becomes "12" and is stored as 12. If nothing was kept, the field is empty and
    // gets refused there.
    if (kept != text)
      pDX->SetDlgItemText(nIDC, kept);
  }
  DDX_Text(pDX, nIDC, value);
}
