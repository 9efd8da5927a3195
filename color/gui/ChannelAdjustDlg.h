#pragma once
// CChannelAdjustDlg: dialog 411 "channel adjust". Four percentages for cyan,
// magenta, yellow and black and the channel curve file of a printer, kept in
// the printer's profile section (CAdjust, MAdjust, YAdjust, KAdjust,
// ChannelCurveFile). With "channel lock" one slider moves all four.
#include "color/PrinterInks.h"
#include "platform/gui/NotifySlider.h"

#include <QDialog>
#include <QSlider>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

class CChannelAdjustDlg : public QDialog
{
public:
  static constexpr int IDC_LOCK = 1568;
  static constexpr int IDC_CURVE_FILE = 1646;
  static constexpr int IDC_CURVE_ADJUST = 1593;
  static constexpr int IDC_SELECT_CURVE = 1594;

  explicit CChannelAdjustDlg(QWidget* parent = nullptr);
  ~CChannelAdjustDlg() override;

  // Stores the section and reads its ChannelCurveFile.
  void SetPrinterSection(const std::string& section);
  // The current printer's section when none was given; false when there is
  // no printer (the dialog cannot open).
  bool OnInitDialog();
  // A slider moved: its percentage, and with the lock the other three.
  void OnSliderMoved(int channel);
  // The dialog's button release, which the sliders pass on to it too.
  void OnLButtonUp();
  void OnSelectCurve();
  void OnCurveAdjust();
  // Writes the four percentages and the curve file to the section.
  void OnOK();
  void accept() override;

  CNotifySliderCtrl* m_slider[4] = {};
  QLabel* m_label[4] = {};
  QCheckBox* m_pLock = nullptr;
  QLineEdit* m_pCurveFile = nullptr;
  std::string m_strSection;
  int m_nAdjust[4] = {100, 100, 100, 100}; // C, M, Y, K
  std::unique_ptr<CPrinterInks> m_pDevice;

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void ShowValues();
  QString m_strCaption;
};

// The printer set dialog's "Color Adjust": runs the dialog for a section;
// IDOK, IDCANCEL, or IDCANCEL without a printer.
int RunChannelAdjustDlg(QWidget* parent, const std::string& section);
