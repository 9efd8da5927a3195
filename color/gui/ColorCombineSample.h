#pragma once
// CColorSampleBox: the colour-sample controls that the Color Combine and the
// Print Color Sample dialogs share (the check box, six sizes in centimetres
// and the four positions). The dialogs keep the settings; the box shows and
// reads them and turns the setting controls on and off with the check box.
#include "color/gui/ColorCombine.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;

class CColorSampleBox : public QWidget
{
public:
  // settings: the owner's, read and shown again when the check box toggles.
  CColorSampleBox(COLORSAMPLESETTINGS* settings, QWidget* parent);

  // Enables every setting control but the check box.
  void EnableColorSampleControls(bool enable);
  void ShowSettings();
  void ReadSettings();

  QCheckBox* m_pPrint = nullptr;
  // Width, height, distance, font size, space between blocks, block to font.
  QDoubleSpinBox* m_pValue[6] = {};
  QRadioButton* m_pPosition[4] = {};

private:
  COLORSAMPLESETTINGS* m_pSettings;
};
