#pragma once
// CPrintColorSampleDlg: dialog 452 "Print Color Sample", the colour-sample
// settings of an ink image (color/gui/ColorCombine.h). Enter moves to the
// next field; only the OK button closes it.
#include "color/gui/ColorCombine.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;

class CPrintColorSampleDlg : public QDialog
{
public:
  explicit CPrintColorSampleDlg(QWidget* parent = nullptr);

  // The settings of the placed image (or the profile's) shown.
  void OnInitDialog(const CPlacedImage* placed);
  // Enables every setting control but the check box.
  void EnableColorSampleControls(bool enable);
  // Reads the controls; with the sample on writes the profile.
  void OnOK();
  void accept() override;

  COLORSAMPLESETTINGS m_settings;
  QCheckBox* m_pPrint = nullptr;
  // Width, height, distance, font size, space between blocks, block to font.
  QDoubleSpinBox* m_pValue[6] = {};
  QRadioButton* m_pPosition[4] = {};

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void ShowSettings();
  void ReadSettings();
};
