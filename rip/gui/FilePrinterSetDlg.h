#pragma once
// CFilePrinterSetDlg: the "File Printer" dialog (dialog 381), the settings of
// "Group_File_Printer" behind Printer Set's Properties: media, resolution
// ("360" or "360 X 370"), channel count and compression. OK stores them
// through SaveFilePrinterSet and stays open on a channel count outside
// 1..10 (the device has ten channel writers) or a resolution that does not
// read.
#include "platform/core/Types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CFilePrinterSetDlg : public QDialog
{
public:
  static constexpr int IDD = 381;
  static constexpr int IDC_MEDIA = 1445;
  static constexpr int IDC_RESOLUTION = 1443;
  static constexpr int IDC_COLORS = 1506;
  static constexpr int IDC_COMPRESSION = 1507;

  explicit CFilePrinterSetDlg(QWidget* parent = nullptr);
  ~CFilePrinterSetDlg() override;

  QComboBox* m_pMedia = nullptr;
  QComboBox* m_pResolution = nullptr;
  QLineEdit* m_pColors = nullptr;
  QCheckBox* m_pCompression = nullptr;

protected:
  void accept() override;
};
