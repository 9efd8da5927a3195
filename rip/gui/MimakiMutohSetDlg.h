#pragma once
// The settings dialogs of the Mimaki and Mutoh printers behind Printer Set's
// Setup: CMimakiSetDlg ("MiMaki_Tx_1600S", dialog 362) and CMimakiTx2SetDlg
// ("MiMaki_Tx2_1600", 387) share one design; CMutohSetDlg ("Mutoh", 379)
// and CMutoh8000SetDlg (10015, always section "Mutoh8000") are smaller. Each
// reads the printer's section when it opens and stores it on OK through
// rip/MimakiMutohKeys.h; Cancel, and an OK refused for a value out of range,
// store nothing.
#include "platform/core/Types.h"
#include "rip/MimakiMutohKeys.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;

class CMimakiSetDlg : public QDialog
{
public:
  static constexpr int IDD = 362;
  static constexpr int IDC_MEDIA = 1445;
  static constexpr int IDC_BAND = 1456;
  static constexpr int IDC_RESOLUTION = 1443;
  static constexpr int IDC_PANEL_DIRECTION = 1124;
  static constexpr int IDC_BI_DIRECTION = 1125;
  static constexpr int IDC_UNI_DIRECTION = 1126;
  static constexpr int IDC_COMPRESSION = 1507;

  // The three timing groups, in the order of m_aGroups.
  enum Group
  {
    ScanDry,
    FileDry,
    OverPrinting,
    GROUPS
  };
  struct TIMINGGROUP
  {
    QRadioButton* pPanel = nullptr; // "Control Panel": the printer's own setting
    QRadioButton* pValue = nullptr; // the dialog's value, in the edit and slider
    QLineEdit* pEdit = nullptr;
    QSlider* pSlider = nullptr;
  };

  explicit CMimakiSetDlg(QWidget* parent = nullptr) : CMimakiSetDlg(MimakiModel::Tx1600S, parent) {}
  ~CMimakiSetDlg() override;

  // The band list closed: the resolutions follow the band.
  void OnBandCloseUp();
  // A slider moved: its member follows and the edits show the members.
  void OnSlider(Group group);
  // An edit was left: the edits that read go into the members and the
  // edit's slider follows.
  void OnEditLeft(Group group);
  // A radio of a group was chosen: the value radio enables edit and slider.
  void OnGroupRadio(Group group);

  QComboBox* m_pMedia = nullptr;
  QComboBox* m_pBand = nullptr;
  QComboBox* m_pResolution = nullptr;
  QRadioButton* m_apDirection[3] = {}; // Control Panel, Bi, Uni: the stored -1, 0, 1
  QCheckBox* m_pCompression = nullptr;
  TIMINGGROUP m_aGroups[GROUPS];

  int m_nOverPrinting = 1;
  double m_dScanDryTime = 0;
  int m_nFileDryTime = 0;

protected:
  CMimakiSetDlg(MimakiModel model, QWidget* parent);
  void accept() override;

private:
  void ShowMembers();
  void ReadEdits();

  MimakiModel m_model;
  std::string m_strSection;
};

class CMimakiTx2SetDlg : public CMimakiSetDlg
{
public:
  static constexpr int IDD = 387;
  explicit CMimakiTx2SetDlg(QWidget* parent = nullptr) : CMimakiSetDlg(MimakiModel::Tx2_1600, parent) {}
};

class CMutohSetDlg : public QDialog
{
public:
  static constexpr int IDD = 379;
  static constexpr int IDC_MEDIA = 1445;
  static constexpr int IDC_PASS = 1444;
  static constexpr int IDC_DOT = 1446;
  static constexpr int IDC_RESOLUTION = 1443;
  static constexpr int IDC_OVERLAP = 1450;
  static constexpr int IDC_BI_DIRECTION = 1125;
  static constexpr int IDC_UNI_DIRECTION = 1126;
  static constexpr int IDC_COMPRESSION = 1507;

  explicit CMutohSetDlg(QWidget* parent = nullptr) : CMutohSetDlg(false, parent) {}
  ~CMutohSetDlg() override;

  QComboBox* m_pMedia = nullptr;
  QComboBox* m_pPass = nullptr;
  QComboBox* m_pResolution = nullptr;
  QComboBox* m_pDot = nullptr;
  QComboBox* m_pOverlap = nullptr; // Mutoh 8000 only
  QRadioButton* m_apDirection[2] = {}; // Bi, Uni: the stored 0, 1
  QCheckBox* m_pCompression = nullptr;

protected:
  CMutohSetDlg(bool mutoh8000, QWidget* parent);
  void accept() override;

  // Mutoh 8000: the dot list for a resolution.
  void FillDots(int horizontal, int vertical);

  bool m_b8000;
  std::string m_strSection;
};

class CMutoh8000SetDlg : public CMutohSetDlg
{
public:
  static constexpr int IDD = 10015;
  explicit CMutoh8000SetDlg(QWidget* parent = nullptr);

  // The resolution changed: the dot list follows it and the stored dot is
  // selected again.
  void OnResolutionChanged();
};
