/*
 * Turns numbers into field text and back for the layout dialogs, and handles a refused field by
 * showing a message and returning the focus to it. ReadLayoutField wants the whole text to be a
 * number, while TypedLayoutField takes what is there so far.
 */
#include "jobs/gui/LayoutDlgFields.h"

#include "jobs/MarginDialogRules.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "shell/OstrelApp.h"

#include <QLineEdit>

#include <cmath>

QString LayoutFieldText(double value)
{
  return QString::fromStdString(CLocaleFormat("%.15g", value));
}

BOOL ReadLayoutField(const QLineEdit* edit, double* value)
{
  const std::string text = edit->text().trimmed().toStdString();
  char* end = nullptr;
  const double v = CLocaleStrtod(text.c_str(), &end);
  // Parsing stops at the first character that does not fit, so a text like 12cm leaves end on the
  // c and is refused. Empty text needs its own test because end is then already at the terminator.
  // The last test refuses inf and nan.
  if (text.empty() || *end || !std::isfinite(v))
    return FALSE;
  *value = v;
  return TRUE;
}

BOOL ReadLayoutField(const QLineEdit* edit, int* value)
{
  return ParseIntText(edit->text().toStdString(), value);
}

double TypedLayoutField(const QLineEdit* edit)
{
  return CLocaleStrtod(edit->text().trimmed().toStdString().c_str());
}

void RefuseLayoutField(QLineEdit* edit, int nIDPrompt)
{
  AfxMessageBox(nIDPrompt, MB_OK | MB_ICONEXCLAMATION);
  edit->setFocus();
  edit->selectAll();
}

void RefuseLayoutRange(QLineEdit* edit, double low, double high, bool integer)
{
  QString text = QString::fromStdString(LoadString(integer ? AFX_IDP_PARSE_INT_RANGE : IDS_ENTER_NUMBER_BETWEEN));
  // Whole limits print without decimals, 100 as 100, so the integer prompt can use the same
  // formatter.
  text.replace(QStringLiteral("%1"), LayoutFieldText(low)).replace(QStringLiteral("%2"), LayoutFieldText(high));
  AfxMessageBox(text.toStdString(), MB_OK | MB_ICONEXCLAMATION);
  edit->setFocus();
  edit->selectAll();
}

QString LayoutUnitText(int nUnits)
{
  return QString::fromStdString(LoadString(JobUnitNameId(nUnits)));
}

int LayoutUnits()
{
  COstrelApp* app = App();
  return app ? app->m_nUnits : 2;
}

QLineEdit* MakeLayoutEdit(QWidget* parent, int nIDC)
{
  auto* e = new QLineEdit(parent);
  SetDlgItemID(e, nIDC);
  return e;
}
