#pragma once
// CCmdSelectMagicProperty: the magic wand's page (dialog 214 "Magic Wand"),
// the tolerance 0..100 in an edit with its spin control. The tolerance is kept
// in the profile ("MagicWand"/"Tol"), written when the page goes.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/selection/MagicWandTool.h"

class QSpinBox;

class CCmdSelectMagicProperty : public CPropertyPage, public CToolPage, public CMagicWandPageLink
{
public:
  static constexpr UINT IDD = 214;
  static constexpr UINT IDC_TOLERANCE = 1154;
  static constexpr UINT IDC_SPIN = 1105;

  CCmdSelectMagicProperty();
  ~CCmdSelectMagicProperty() override;

  // The edit's number into Tol (kept within 0..100), as UpdateData(TRUE).
  int ReadTolerance() override;

  int Tol = 32;
  QSpinBox* m_pSpin = nullptr; // the edit 1154 with its up-down control 1105
};
