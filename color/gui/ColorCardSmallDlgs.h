#pragma once
// The small dialog of printed colour cards (the card number dialog of the
// colour swatch is workbench/ColorCardToRgbDlg.h):
// CColorBlockParamDlg, dialog 384 "Color Block Parameter": the block size and
// spacing of the printed cards in millimetres and what their labels show;
// it edits the caller's variables in place on OK, and only when every field
// is within its range.
#include "platform/core/Types.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QLineEdit;

class CColorBlockParamDlg : public QDialog
{
public:
  static constexpr int IDD = 384;

  // The two resolutions are the caller's; the dialog does not use them.
  CColorBlockParamDlg(double horizontalDpi, double verticalDpi, double* width, double* height,
                      double* horizontalSpace, double* verticalSpace, int* labelChoice, QWidget* parent = nullptr);
  ~CColorBlockParamDlg() override;

  // The presets: all four sizes at once.
  void OnLarge();
  void OnMiddle();
  void OnSmall();
  // Writes the five values through the caller's pointers and closes; a
  // field outside its range is reported, gets the focus, and nothing is
  // written.
  void accept() override;

  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QLineEdit* m_pHorSpace = nullptr;
  QLineEdit* m_pVerSpace = nullptr;
  QButtonGroup* m_pLabels = nullptr; // 0 Both, 1 Ink Value, 2 Color Value

private:
  void ShowSizes(double width, double height, double horSpace, double verSpace);

  double* m_pdWidth;
  double* m_pdHeight;
  double* m_pdHorSpace;
  double* m_pdVerSpace;
  int* m_pnLabel;
};

int RunColorBlockParamDlg(QWidget* parent, double horizontalDpi, double verticalDpi, double* width, double* height,
                          double* horizontalSpace, double* verticalSpace, int* labelChoice);
