#include "platform/gui/DialogData.h"

#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char kIdProperty[] = "orvo_dlg_id";

// The edit a control's text lives in: the control itself, or the edit of a
// spin box.
QLineEdit* EditOf(QWidget* control)
{
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    return edit;
  if (qobject_cast<QAbstractSpinBox*>(control))
    return control->findChild<QLineEdit*>();
  return nullptr;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

} // namespace

void CDataExchange::Fail(int nIDC, int nIDPrompt)
{
  AfxMessageBox(nIDPrompt);
  m_bFailed = TRUE;
  m_nFailedIDC = nIDC;
}

void SetDlgItemID(QWidget* control, int nIDC)
{
  control->setProperty(kIdProperty, nIDC);
}

QWidget* GetDlgItem(const QWidget* dialog, int nIDC)
{
  if (!dialog)
    return nullptr;
  for (QWidget* w : dialog->findChildren<QWidget*>())
  {
    const QVariant id = w->property(kIdProperty);
    if (id.isValid() && id.toInt() == nIDC)
      return w;
  }
  return nullptr;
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
  if (QLineEdit* edit = EditOf(control))
    edit->setText(t);
  else if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(t);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(t);
}

void DDV_IntRangeOrDefault(CDataExchange* pDX, int* value, int min, int max, int nIDC, int def)
{
  if (*value >= min && *value <= max)
    return;
  pDX->SetDlgItemText(nIDC, std::to_string(def));
  *value = def;
}

void DDV_UIntRangeOrDefault(CDataExchange* pDX, UINT* value, UINT min, UINT max, int nIDC, UINT def)
{
  if (*value >= min && *value <= max)
    return;
  pDX->SetDlgItemText(nIDC, std::to_string(def));
  *value = def;
}

std::string FilterDigits(const std::string& text)
{
  std::string kept;
  for (char c : text.substr(0, 255))
  {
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
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return FALSE;
  while (IsBlank(*end))
    ++end;
  if (*end)
    return FALSE;
  *value = static_cast<int>(v);
  return TRUE;
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
  if (!pDX->m_bSaveAndValidate)
  {
    pDX->SetDlgItemText(nIDC, std::to_string(value));
    return;
  }
  if (!ParseIntText(pDX->GetDlgItemText(nIDC), &value))
    pDX->Fail(nIDC, AFX_IDP_PARSE_INT);
}

void DDX_TextDigits(CDataExchange* pDX, int nIDC, int& value)
{
  if (pDX->m_bSaveAndValidate)
  {
    const std::string text = pDX->GetDlgItemText(nIDC);
    const std::string kept = FilterDigits(text);
    if (kept != text)
      pDX->SetDlgItemText(nIDC, kept);
  }
  DDX_Text(pDX, nIDC, value);
}
