#pragma once
// CPrinterSetDlg: the "Printer Set" dialog (dialog 360) of the design view's
// DigitalPrinter Setup (command 20042): the current printer and its port,
// the network address of a "NIC" port, the model of a driver-library
// printer and its driver's own set-up, the printer's colour data file and
// the no-colour-management flag. OK stores the choice through
// SavePrinterSet (rip/PrinterSettingsKeys.h) and stays open when the colour
// file is refused; Cancel writes nothing (Setup and Density write their own
// keys at once). Density refuses a colour file whose data give no ink
// before it writes anything, so the printer keeps the file it had. Color Adjust opens the channel adjust dialog for the printer
// in the name list; the dialogs behind Channel Set and ICC Profile are not
// built yet: their buttons stay disabled.
#include "platform/core/Types.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPrinterSetDlg : public QDialog
{
public:
  static constexpr int IDD = 360;
  static constexpr int IDC_NAME = 1174;
  static constexpr int IDC_PORT = 1455;
  static constexpr int IDC_NET_IP = 1669;
  static constexpr int IDC_NET_PORT = 1670;
  static constexpr int IDC_MODEL = 1456;
  static constexpr int IDC_SETUP = 1452;
  static constexpr int IDC_COLOR_FILE = 1524;
  static constexpr int IDC_DENSITY = 1525;
  static constexpr int IDC_COLOR_ADJUST = 1144;
  static constexpr int IDC_CHANNEL_SET = 1647;
  static constexpr int IDC_ICC_PROFILE = 1685;
  static constexpr int IDC_NO_COLOR_MANAGEMENT = 1716;

  explicit CPrinterSetDlg(QWidget* parent = nullptr);
  ~CPrinterSetDlg() override;

  void OnPrinterChanged();
  void OnPortChanged();
  void OnSetup();
  void OnDensity();
  void OnColorAdjust();

  std::string GetPrinterName() const;
  std::string GetPortName() const;

  std::string m_strColorFile;

  QComboBox* m_pName = nullptr;
  QComboBox* m_pPort = nullptr;
  QLineEdit* m_pAddress = nullptr;
  QLineEdit* m_pNetPort = nullptr;
  QLabel* m_pAddressLabel = nullptr;
  QLabel* m_pNetPortLabel = nullptr;
  QComboBox* m_pModel = nullptr;
  QLabel* m_pModelLabel = nullptr;
  QPushButton* m_pSetup = nullptr;
  QLineEdit* m_pColorFile = nullptr;
  QPushButton* m_pDensity = nullptr;
  QPushButton* m_pColorAdjust = nullptr;
  QPushButton* m_pChannelSet = nullptr;
  QPushButton* m_pIccProfile = nullptr;
  QCheckBox* m_pNoColorManagement = nullptr;

protected:
  void accept() override;

private:
  void FillModels(const std::string& printer);
  // The list, model and caption rules of the printer in the name list.
  void ShowPrinterKind();
  // The printer's colour file when its channel count is the printer's.
  void TakeColorFile(const std::string& printer);
};

// Runs the dialog; TRUE when it closed with OK.
BOOL RunPrinterSetDlg(QWidget* parent);
