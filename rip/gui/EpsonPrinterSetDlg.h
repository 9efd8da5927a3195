#pragma once
// CEpsonPrinterSetDlg: the "Epson Stylus Photo 750" dialog (dialog 364), the
// settings of the ESC/P printer behind Printer Set's Properties: media,
// micro weave, resolution, print direction and compression, in the section
// of the stored printer. Micro weave follows the resolution when its list
// closes: 720 dpi always weaves and 180 never does, so neither lets it be
// changed. OK stores everything; Cancel stores nothing.
#include "platform/core/Types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

class CEpsonPrinterSetDlg : public QDialog
{
public:
  static constexpr int IDD = 364;
  static constexpr int IDC_MEDIA = 1445;
  static constexpr int IDC_MICRO_WEAVE = 1456;
  static constexpr int IDC_RESOLUTION = 1443;
  static constexpr int IDC_BI_DIRECTION = 1125;
  static constexpr int IDC_UNI_DIRECTION = 1126;
  static constexpr int IDC_AUTO_DIRECTION = 1127;
  static constexpr int IDC_COMPRESSION = 1507;

  explicit CEpsonPrinterSetDlg(QWidget* parent = nullptr);
  ~CEpsonPrinterSetDlg() override;

  // The resolution list closed: micro weave follows the resolution chosen.
  void OnResolutionCloseUp();

  QComboBox* m_pMedia = nullptr;
  QComboBox* m_pMicroWeave = nullptr;
  QComboBox* m_pResolution = nullptr;
  QRadioButton* m_apDirection[3] = {}; // Bi, Uni, Automatic: the stored 0, 1, 2
  QCheckBox* m_pCompression = nullptr;

protected:
  void accept() override;
};
