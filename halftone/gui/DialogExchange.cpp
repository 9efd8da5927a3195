/*
 * Makes edits and buttons that carry dialog ids, and moves values between such edits and variables
 * in the direction fixed at construction. When loading, a value is formatted and handed to Put().
 * When saving, Text() is parsed into a local, checked against the range and only then assigned,
 * while Fail() ends a rejected number.
 */
#include "halftone/gui/DialogExchange.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"

#include <QLineEdit>
#include <QPushButton>


namespace {

constexpr int AFX_IDP_PARSE_REAL = 61713;       // "Please enter a number."
constexpr int AFX_IDP_PARSE_REAL_RANGE = 61716; // "Please enter a number between %1 and %2."

void RangePrompt(int id, const QString& min, const QString& max)
{
  AfxMessageBox(QString::fromStdString(LoadString(id)).arg(min, max).toStdString(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

QLineEdit* MakeIdEdit(QWidget* parent, int id, bool readOnly)
{
  auto* edit = Tag(new QLineEdit(parent), id);
  edit->setMaximumWidth(80);
  edit->setReadOnly(readOnly);
  return edit;
}

QPushButton* MakeIdButton(QWidget* parent, int id, const DIALOGTEXT& text)
{
  auto* button = Tag(new QPushButton(DialogText(text), parent), id);
  // Qt turns auto-default on for push buttons inside a dialog, which would let Enter press one
  // other than the intended default.
  button->setAutoDefault(false);
  return button;
}

QString ExchangeNumber(double v)
{
  // Fifteen digits keep 0.1 as "0.1"; seventeen would show 0.10000000000000001.
  return QString::number(v, 'g', 15);
}

bool CHalftoneExchange::Int(int id, int& value, int min, int max)
{
  if (!m_bSave)
    return Put(id, QString::number(value));
  int v = 0;
  if (!ParseIntText(Text(id), &v))
  {
    AfxMessageBox(AFX_IDP_PARSE_INT);
    return Fail(id);
  }
  if (min <= max && (v < min || v > max))
  {
    AfxMessageBox(IntegerRangeText(min, max), MB_OK | MB_ICONEXCLAMATION);
    return Fail(id);
  }
  value = v;
  return true;
}

bool CHalftoneExchange::Real(int id, double& value, double min, double max)
{
  if (!m_bSave)
    return Put(id, ExchangeNumber(value));
  const std::string text = Text(id);
  const char* start = text.c_str();
  char* end = nullptr;
  const double v = CLocaleStrtod(start, &end);
  while (end && *end == ' ')
    ++end;
  // Text left over after the number rejects the entry: "12 mm" stops at the m and is not taken as
  // 12.
  if (text.empty() || end == start || *end)
  {
    AfxMessageBox(AFX_IDP_PARSE_REAL);
    return Fail(id);
  }
  // Negating the in-range test also rejects a NaN, for which both comparisons are false.
  if (min <= max && !(v >= min && v <= max))
  {
    RangePrompt(AFX_IDP_PARSE_REAL_RANGE, ExchangeNumber(min), ExchangeNumber(max));
    return Fail(id);
  }
  value = v;
  return true;
}

bool CHalftoneExchange::String(int id, std::string& value)
{
  if (!m_bSave)
    return Put(id, QString::fromStdString(value));
  value = Text(id);
  return true;
}

// An id without a line edit reads as empty text, which Real() rejects and String() stores.
std::string CHalftoneExchange::Text(int id) const
{
  auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(m_pDialog, id));
  return edit ? edit->text().trimmed().toStdString() : std::string();
}

bool CHalftoneExchange::Put(int id, const QString& text)
{
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(m_pDialog, id)))
    edit->setText(text);
  return true;
}

bool CHalftoneExchange::Fail(int id)
{
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(m_pDialog, id)))
  {
    edit->setFocus();
    edit->selectAll();
  }
  return false;
}
