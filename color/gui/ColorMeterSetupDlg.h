#pragma once
// CColorMeterSetupDlg: dialog 367 of File > ColorMeter Setup. The user
// chooses the meter type and its port, tries the connection, calibrates and
// saves the choice. The meter made here only tries the connection: the
// measuring dialogs make their own from the saved settings.
#include "color/ColorMeter.h"

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QPushButton;
class QWidget;

class CColorMeterSetupDlg : public QDialog
{
public:
  static constexpr int IDC_METER_TYPE = 1484;
  static constexpr int IDC_ZERO_CALIBRATION = 1485;
  static constexpr int IDC_WHITE_CALIBRATION = 1486;
  static constexpr int IDC_METER_PORT = 1487;
  static constexpr int IDC_CONNECT = 1488;

  explicit CColorMeterSetupDlg(QWidget* parent = nullptr);
  ~CColorMeterSetupDlg() override;

  // The saved type and that type's port selected, the buttons to match.
  void OnInitDialog();
  // A new type drops the connected meter and sets the buttons for the type.
  void OnTypeChanged();
  // Disconnects the meter, or connects one of the chosen type and port.
  void OnConnect();
  void OnWhiteCalibration();
  void OnZeroCalibration();
  // The type, and its port unless it is "Manual", into the settings.
  void OnOK();
  // OK runs OnOK; Cancel drops the meter and writes nothing.
  void accept() override;
  void reject() override;

  CColorMeter* GetMeter() const { return m_pMeter.get(); }

  QComboBox* m_pPort = nullptr;
  QComboBox* m_pType = nullptr;
  QPushButton* m_pConnect = nullptr;
  QPushButton* m_pWhite = nullptr;
  QPushButton* m_pZero = nullptr;
  QString m_strType; // the type chosen

private:
  void DropMeter();
  std::unique_ptr<CColorMeter> m_pMeter;
};

// Selects the first entry from index 1 on, wrapping round to 0, that begins
// with text (case-insensitive); the first entry when none does or the text
// is empty.
void SelectComboPrefix(QComboBox* combo, const QString& text);

// File > ColorMeter Setup: runs the dialog modally; returns its result.
int RunColorMeterSetupDlg(QWidget* parent);
