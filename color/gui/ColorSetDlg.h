#pragma once
// CColorSetDlg: dialog 388 "ColorSet", the choice of the three ICC profiles
// printing uses (input RGB, input CMYK, output CMYK). The lists and their
// rules are CProfileChoiceList's (color/ProfileChoice.h); OK writes the
// three keys of "ICCProfile", Cancel writes nothing.
#include "color/ProfileChoice.h"
#include "color/gui/ColorFileChoice.h"

#include <QDialog>

#include <string>

class QComboBox;

class CColorSetDlg : public QDialog
{
public:
  static constexpr int IDC_INPUT_RGB = 1682;
  static constexpr int IDC_INPUT_CMYK = 1683;
  static constexpr int IDC_OUTPUT_CMYK = 1684;

  // The tables come from the profile folders below programFolder (the
  // program's own folder when empty).
  explicit CColorSetDlg(QWidget* parent = nullptr, const std::string& programFolder = std::string());

  // A list's selection changed to item (0 input RGB, 1 input CMYK, 2 output).
  void OnChoose(int list, int item);
  void accept() override;

  CProfileChoiceList m_lists[3] = {CProfileChoiceList(PROFILE_LIST_INPUT_RGB),
                                   CProfileChoiceList(PROFILE_LIST_INPUT_CMYK),
                                   CProfileChoiceList(PROFILE_LIST_OUTPUT_CMYK)};
  QComboBox* m_pCombos[3] = {};

private:
  void ShowList(int list);
};

// The open dialog of an ICC profile (*.icm, *.icc).
COLORFILECHOICE ProfileFileChoice();

// The design view's colour settings command and the Printer Set dialog's
// "ICC Profile" button: runs the dialog; its result does not matter, since
// OK has written the settings.
int RunColorSetDlg(QWidget* parent);
