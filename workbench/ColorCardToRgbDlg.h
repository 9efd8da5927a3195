#pragma once
// Dialog 294 "Color Card To RGB": a colour card number typed by the user and
// its colour (ColorCodeToRgb); the colour swatch's double click runs it
// (RunColorCardToRgbDlg).
#include "platform/core/Types.h"

#include <QDialog>

#include <string>

class QLineEdit;

class CColorCardToRgbDlg : public QDialog
{
public:
  static constexpr int IDD = 294;

  explicit CColorCardToRgbDlg(QWidget* parent = nullptr);
  ~CColorCardToRgbDlg() override;

  // TRUE and the colour as blue, green, red when the number entered is a
  // colour card code; FALSE (out untouched) otherwise.
  BOOL GetColor(BYTE out[3]) const;
  // The number is taken when its field loses the focus and on OK.
  void accept() override;

  QLineEdit* m_pCode = nullptr;
  std::string m_strCode;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The swatch's colour-card dialog: TRUE with the code typed when it ended
// with OK.
BOOL RunColorCardToRgbDlg(std::string* code);
