#pragma once
// The separation pages Select Color, Channel and Filter; Center Color is in
// OverlapColor.h.
#include "separation/ChannelSeparation.h"
#include "separation/ColorFilter.h"
#include "separation/SelectColor.h"
#include "separation/SeparationCommon.h"
#include "separation/gui/SeparationFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QRadioButton;

// The separation texts in the program's three languages.
const char* SeparationText(const char* en, const char* zhCN, const char* zhTW);

// The design view the pages work on: the preview view, or the active view.
COstrelView* SeparationView(BOOL preferPreview);

class CSelectColor : public CSeparationPage
{
public:
  static constexpr UINT IDD = 103;
  CSelectColor();

  void OnSetActive() override;
  void OnKillActive() override;
  void OnColorPicked(COLORREF colour, int kind) override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;

  // 1125 from a slider.
  void OnRangeChanged(DWORD packed, int id);
  // New Layer (1021): the layer's index, or -1 when nothing was added.
  int OnNewLayer();
  // A click on the low (1015, up FALSE) or high (1018, up TRUE) hue field.
  void ShiftHueWindow(BOOL up);

  SelectColorPreview m_preview;
  int m_nHueCenter = 0;
  BOOL m_bColorBlock = FALSE;
  CRangeSlider* m_pHue = nullptr;   // 101
  CRangeSlider* m_pSat = nullptr;   // 102
  CRangeSlider* m_pLight = nullptr; // 103
  QComboBox* m_pMatte = nullptr;    // 1014
  QCheckBox* m_pInvert = nullptr;   // 1013
  QCheckBox* m_pHalf = nullptr;     // 1026
  QCheckBox* m_pBlock = nullptr;    // 1041
  QPushButton* m_pNewLayer = nullptr; // 1021
  QPushButton* m_pRange = nullptr;    // 1435
  QLabel* m_pFields[6] = {};          // 1015..1020

private:
  void KeepHalvesWhole(COstrelView* view, CTiledImage* image, int width, int height);
  void RefreshPreview();
  void SyncFromSliders();
  void UpdateFields();
  void PaintStrip(QPainter& p, const CRangeSlider& slider);
};

class CChannelColor : public CSeparationPage
{
public:
  static constexpr UINT IDD = 136;
  CChannelColor();

  void OnSetActive() override;
  void OnKillActive() override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;

  unsigned Ticked() const;
  void UpdateControls();
  // Ok (1032): the number of layers added.
  int OnOk();

  QCheckBox* m_pChannels[kChanCount] = {};
  QCheckBox* m_pPreview = nullptr; // 1093
  QPushButton* m_pOk = nullptr;    // 1032
};

class CColorFilterPage : public CSeparationPage
{
public:
  static constexpr UINT IDD = 175;
  CColorFilterPage();

  void OnSetActive() override;
  void OnKillActive() override {}
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  // OK (1094): the number of layers added.
  int OnOk();

  CColorFilter m_filter;
  QSlider* m_pGrayscale = nullptr;   // 1026
  QLabel* m_pGrayValue = nullptr;    // 1096
  QCheckBox* m_pPreview = nullptr;   // 1093
  QRadioButton* m_pCurves[3] = {};   // 1118, 1119, 1148
  QPushButton* m_pOk = nullptr;      // 1094
};
