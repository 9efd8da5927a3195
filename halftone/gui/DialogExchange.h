#pragma once
// What the halftone dialogs share: controls made with their dialog ids, and
// the framework's text exchanges with its range messages: an edit that does not read, or reads outside its range, is
// boxed, focused and selected, and the exchange stops with the member as it
// was. Loading writes integers as "%d" and reals with 15 significant digits.
#include "platform/core/Types.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"

#include <QString>

#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

// The widget, carrying its dialog id.
template <class W>
W* Tag(W* widget, int id)
{
  SetDlgItemID(widget, id);
  return widget;
}
// An edit of a number (80 pixels at most) and a button that is no default.
QLineEdit* MakeIdEdit(QWidget* parent, int id, bool readOnly = false);
QPushButton* MakeIdButton(QWidget* parent, int id, const DIALOGTEXT& text);

class CHalftoneExchange
{
public:
  CHalftoneExchange(QWidget* dialog, BOOL save) : m_pDialog(dialog), m_bSave(save) {}
  // min > max: no range.
  bool Int(int id, int& value, int min, int max);
  bool Real(int id, double& value, double min, double max);
  bool String(int id, std::string& value);

private:
  std::string Text(int id) const;
  bool Put(int id, const QString& text);
  bool Fail(int id);
  QWidget* m_pDialog;
  BOOL m_bSave;
};

// A real as the exchange writes it.
QString ExchangeNumber(double v);
