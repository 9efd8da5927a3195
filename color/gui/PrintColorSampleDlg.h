#pragma once
// CPrintColorSampleDlg: dialog 452 "Print Color Sample", the colour-sample
// settings of an ink image (color/gui/ColorCombine.h). Enter moves to the
// next field; only the OK button closes it.
#include "color/gui/ColorCombineSample.h"

#include <QDialog>

class CPrintColorSampleDlg : public QDialog
{
public:
  explicit CPrintColorSampleDlg(QWidget* parent = nullptr);

  // The settings of the placed image (or the profile's) shown.
  void OnInitDialog(const CPlacedImage* placed);
  // Reads the controls; with the sample on writes the profile.
  void OnOK();
  void accept() override;

  COLORSAMPLESETTINGS m_settings;
  CColorSampleBox* m_pSample = nullptr;

protected:
  void keyPressEvent(QKeyEvent* e) override;
};
