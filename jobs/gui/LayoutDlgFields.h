#pragma once
// What the layout dialogs of the print-job view share about their fields:
// numbers shown and read in the C locale, the range messages of a refused
// field (the field then gets the focus with its text selected), and the unit
// text beside a length.
#include "platform/core/Types.h"

#include <QString>

class QDialog;
class QLineEdit;
class QWidget;

constexpr int IDS_ENTER_NUMBER = 61713;  // "Please enter a number."
constexpr int IDS_ENTER_INTEGER = 61712; // "Please enter an integer."

// A number as a field shows it ("%.15g": no trailing zeros).
QString LayoutFieldText(double value);
// The whole text of the field as a number; FALSE (value untouched) when it
// holds none. Integers: the same for an int.
BOOL ReadLayoutField(const QLineEdit* edit, double* value);
BOOL ReadLayoutField(const QLineEdit* edit, int* value);
// The number an edit shows while it is being typed in: its leading number,
// 0 when it holds none.
double TypedLayoutField(const QLineEdit* edit);
// The refusal of a field: the message, then the focus on the field with its
// text selected. "Please enter a number." (or "an integer") when it holds
// none; "... between %1 and %2." with the limits otherwise.
void RefuseLayoutField(QLineEdit* edit, int nIDPrompt);
void RefuseLayoutRange(QLineEdit* edit, double low, double high, bool integer);
// The unit text ("mm", "cm", "inch") of COstrelApp::m_nUnits.
QString LayoutUnitText(int nUnits);
// The program's unit setting (cm, the layout's own unit, when there is no
// application).
int LayoutUnits();
// An edit with its dialog id.
QLineEdit* MakeLayoutEdit(QWidget* parent, int nIDC);
