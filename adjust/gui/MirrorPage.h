#pragma once
// The mirror tool's page "Image Mirror" (211): axis and direction buttons,
// the colour strip of picked colours, the Ellipse, Select Color, Full Image
// and Soft boxes, the opacity and "Distributive" (the soft profile's Shape
// dialog). The settings are the tool's (MIRRORSETTINGS); the page shows them
// and hands every change to the tool at once.
#include "adjust/MirrorTool.h"
#include "adjust/gui/AdjustDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

class CCmdMirrorProperty : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 211;
  explicit CCmdMirrorProperty(CMirrorTool& tool);
  ~CCmdMirrorProperty() override;
  CMirrorTool& Tool() { return static_cast<CMirrorTool&>(m_tool); }

  // Shows the tool's settings: pressed and enabled buttons, boxes, opacity,
  // the strip and its count.
  void ShowSettings();
  // A click on the strip at x (strip pixels).
  void OnStripClick(int x);

  QPushButton* m_apChoice[MIRROR_CHOICES] = {}; // 1141, 1137, 1143, 1144, 1145, 1146, 1147, 1148
  QCheckBox* m_pEllipse = nullptr;              // 1082
  QCheckBox* m_pSelectColor = nullptr;          // 1124
  QCheckBox* m_pFullImage = nullptr;            // 1125
  QCheckBox* m_pSoft = nullptr;                 // 1126
  QLabel* m_pOpacityLabel = nullptr;            // 115
  QSpinBox* m_pOpacity = nullptr;               // 1102 / 1105
  QWidget* m_pStrip = nullptr;                  // 1099, the colour strip
  QLabel* m_pCount = nullptr;                   // 1149
  QPushButton* m_pDistributive = nullptr;       // 1151

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  bool m_bShowing = false;
};
