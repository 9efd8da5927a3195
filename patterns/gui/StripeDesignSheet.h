#pragma once
// The stripe design sheet: the first step of the stripe-and-border designer
// (mode 0) and of the check designer (mode 1, check mode). The user describes
// the tile, the oblique stripes, the drop and the edges that must repeat;
// the sheet computes a design and hands it on as its record, with a
// resolution and a length unit.
//
// A modal dialog holding a property sheet with two pages: Interactive
// (StripeDesignPageFast: one value and a "Modifiable" flag per quantity,
// searched in widening boxes, every design found listed) and Automatic
// (StripeDesignPageNormal: minimum, ideal and maximum per quantity, one
// calculation). Below the pages: OK, Cancel and the Apply button relabelled
// "Design" (161). Apply and Enter go to the active page, and the focused
// control decides: OK accepts and closes, Design designs and stays open,
// anything else moves the focus on. Whenever the active page accepts, it
// writes its resolution and unit into the sheet.
#include "imaging/ToolFactory.h"
#include "patterns/AutomaticDesign.h"
#include "patterns/InteractiveDesign.h"
#include "platform/gui/PropertySheet.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CStripeDesignSheet;

// Dialog, caption and string ids.
constexpr int IDS_STRIPE_DESIGN_SHEET = 10009; // "Design"
constexpr UINT IDD_STRIPE_DESIGN_FAST = 10010; // "Interactive"
constexpr UINT IDD_STRIPE_DESIGN_NORMAL = 10011; // "Automatic"
constexpr int IDS_DESIGN_BUTTON = 161;
constexpr int IDS_RESOLUTION_POSITIVE = 171;
constexpr UINT ID_APPLY_NOW = 12321;

// Control ids of both pages (object names of the widgets).
constexpr UINT IDC_STRIPE_RESULT_LABEL = 1371;
constexpr UINT IDC_STRIPE_RESULT = 1272;
constexpr UINT IDC_STRIPE_WIDTH = 1193;
constexpr UINT IDC_STRIPE_WIDTH_MIN = 1195;
constexpr UINT IDC_STRIPE_WIDTH_MAX = 1197;
constexpr UINT IDC_STRIPE_WIDTH_MODIFY = 1269;
constexpr UINT IDC_STRIPE_HEIGHT = 1199;
constexpr UINT IDC_STRIPE_HEIGHT_MIN = 1201;
constexpr UINT IDC_STRIPE_HEIGHT_MAX = 1203;
constexpr UINT IDC_STRIPE_HEIGHT_MODIFY = 1270;
constexpr UINT IDC_STRIPE_MODE_LABEL = 1229;
constexpr UINT IDC_STRIPE_MODE = 1230;
constexpr UINT IDC_STRIPE_DROP_NUM = 1367;
constexpr UINT IDC_STRIPE_DROP_SLASH = 1364;
constexpr UINT IDC_STRIPE_DROP_DEN = 1368;
constexpr UINT IDC_STRIPE_ANGLE = 1246;
constexpr UINT IDC_STRIPE_ANGLE_MIN = 1248;
constexpr UINT IDC_STRIPE_ANGLE_MAX = 1250;
constexpr UINT IDC_STRIPE_ANGLE_MODIFY = 1127;
constexpr UINT IDC_STRIPE_OBLIQUE = 1253;
constexpr UINT IDC_STRIPE_OBLIQUE_MIN = 1255;
constexpr UINT IDC_STRIPE_OBLIQUE_MAX = 1257;
constexpr UINT IDC_STRIPE_OBLIQUE_MODIFY = 1271;
constexpr UINT IDC_STRIPE_REPEAT_LABEL = 1028;
constexpr UINT IDC_STRIPE_REPEAT = 1365;
constexpr UINT IDC_STRIPE_CONSTANT = 1260;
constexpr UINT IDC_STRIPE_RESOLUTION = 1264;
constexpr UINT IDC_STRIPE_UNIT = 1278;
constexpr UINT IDC_STRIPE_IMAGE_TEXT = 1291;
constexpr UINT IDC_STRIPE_STRIPE_TEXT = 1293;
constexpr UINT IDC_STRIPE_ANGLE_TEXT = 1377;
constexpr UINT IDC_STRIPE_LOAD = 1212;
constexpr UINT IDC_STRIPE_SAVE = 1213;

// What both pages share: the drop, the repeat, the resolution and unit, the
// Design Data texts, Load and Save.
class CStripeDesignPage : public CPropertyPage
{
public:
  CStripeDesignPage(CStripeDesignSheet* sheet, UINT nIDTemplate, int nCaption);
  ~CStripeDesignPage() override;

  // Page start: the active image's size, resolution and drop; check mode
  // keeps the drop at 0. Runs when the page first becomes active in a run.
  void StartPage();
  void OnSetActive() override;
  // Apply while this page is active; focus is the control that had it.
  // Returns true when the page accepts and the sheet may close.
  bool OnApply(QWidget* focus);
  // The Design button's state from the page's input.
  bool Validate();
  void RefreshTexts();
  void OnLoad();
  void OnSave();
  // The resolution edit lost the focus.
  void OnResolutionKillFocus();
  // The unit combo closed on the entry index.
  void OnUnitChosen(int index);
  // The mode combo closed on the entry index.
  void OnModeChosen(int index);

  bool m_bStarted = false; // page start ran in this run of the sheet

  // Common state (lengths of the pages in m_nUnit).
  unsigned m_nResolution = 300;
  int m_nUnit = 0;
  BOOL m_bConstant = FALSE;
  int m_nDropMode = 0;
  unsigned m_nDropDen = 1;
  unsigned m_nDropNum = 1;
  int m_nRepeatFit = 0;

  CStripeDesignSheet* m_pOwner;
  StripeDesignRecord* m_pRecord;

  QLabel* m_pModeLabel = nullptr;
  QComboBox* m_pMode = nullptr;
  QLineEdit* m_pDropNum = nullptr;
  QLabel* m_pDropSlash = nullptr;
  QLineEdit* m_pDropDen = nullptr;
  QLabel* m_pRepeatLabel = nullptr;
  QComboBox* m_pRepeat = nullptr;
  QCheckBox* m_pConstant = nullptr;
  QLineEdit* m_pResolution = nullptr;
  QComboBox* m_pUnit = nullptr;
  QLabel* m_pImageText = nullptr;
  QLabel* m_pStripeText = nullptr;
  QLabel* m_pAngleText = nullptr;
  QPushButton* m_pLoad = nullptr;
  QPushButton* m_pSave = nullptr;

protected:
  // Builds the common controls below the page's own quantity group.
  void BuildCommon(QWidget* quantities);
  QLineEdit* MakeEdit(UINT id);
  QCheckBox* MakeCheck(UINT id);
  // Edits -> members; false when a text is not a number.
  bool ReadCommon();
  void ShowCommon();
  void UpdateModeControls();
  // The drop, repeat, constant, resolution and unit into a page's design.
  template <class Design>
  void CopySettingsTo(Design& d) const
  {
    d.m_nResolution = m_nResolution;
    d.m_nUnit = m_nUnit;
    d.m_bConstant = m_bConstant;
    d.m_nDropMode = m_nDropMode;
    d.m_nDropDen = m_nDropDen;
    d.m_nDropNum = m_nDropNum;
    d.m_nRepeatFit = m_nRepeatFit;
  }

  // What each page has of its own.
  virtual bool ReadQuantities() = 0;
  virtual void ShowQuantities() = 0;
  virtual bool QuantitiesValid() const = 0;
  // Multiplies every length (not the angles); roundSizes: heights and
  // widths to whole numbers.
  virtual void ScaleLengths(double factor, bool roundSizes) = 0;
  virtual void TakeImageSize(double width, double height) = 0;
  virtual void Design() = 0;
  virtual void OnStart() {}
  virtual void OnUnitOrResolutionChanged() {}

private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool m_bShowing = false; // edits being filled: no validation
};

class StripeDesignPageFast : public CStripeDesignPage
{
public:
  explicit StripeDesignPageFast(CStripeDesignSheet* sheet);

  // The combo from the result list: emptied, one line per design, entry 0
  // selected (or -1 and disabled for an empty list). The record is the
  // selected entry and the texts show it.
  void FillResultList();
  // The combo closed on an entry: the record becomes it.
  void OnSelectResult(int index);

  CInteractiveDesign m_design;
  QLabel* m_pResultLabel = nullptr;
  QComboBox* m_pResult = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QLineEdit* m_pAngle = nullptr;
  QLineEdit* m_pOblique = nullptr;
  QCheckBox* m_pWidthModify = nullptr;
  QCheckBox* m_pHeightModify = nullptr;
  QCheckBox* m_pAngleModify = nullptr;
  QCheckBox* m_pObliqueModify = nullptr;

protected:
  bool ReadQuantities() override;
  void ShowQuantities() override;
  bool QuantitiesValid() const override;
  void ScaleLengths(double factor, bool roundSizes) override;
  void TakeImageSize(double width, double height) override;
  void Design() override;
  void OnStart() override;
  void OnUnitOrResolutionChanged() override;
};

class StripeDesignPageNormal : public CStripeDesignPage
{
public:
  explicit StripeDesignPageNormal(CStripeDesignSheet* sheet);

  CAutomaticDesign m_design;
  // Ideal, minimum, maximum of width, height, angle and oblique width.
  QLineEdit* m_pEdits[4][3] = {};

protected:
  bool ReadQuantities() override;
  void ShowQuantities() override;
  bool QuantitiesValid() const override;
  void ScaleLengths(double factor, bool roundSizes) override;
  void TakeImageSize(double width, double height) override;
  void Design() override;

private:
  QUANTITYRANGE* Quantity(int k);
};

class CStripeDesignSheet : public QDialog, public CToolSheet
{
public:
  // nMode: 0 stripes, 1 checks.
  explicit CStripeDesignSheet(int nMode, QWidget* parent = nullptr);
  ~CStripeDesignSheet() override;

  // Runs the sheet modally: IDOK when the record, resolution and unit are
  // valid for the caller.
  int DoModal();
  // What a run starts with: the pages start again when they become active.
  void BeginRun();
  // Apply or Enter; focus is the control that had the focus.
  void OnApplyNow(QWidget* focus);

  CPropertySheet* GetPropertySheet() const { return m_pSheet; }
  CStripeDesignPage* GetActiveDesignPage() const;
  QPushButton* GetOkButton() const { return m_pOk; }
  QPushButton* GetCancelButton() const { return m_pCancel; }
  QPushButton* GetApplyButton() const { return m_pApply; }

  StripeDesignRecord m_record;
  unsigned m_nResolution = 300;
  int m_nUnit = 0;
  int m_nMode = 0;
  std::unique_ptr<StripeDesignPageFast> m_pageFast;
  std::unique_ptr<StripeDesignPageNormal> m_pageNormal;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  CPropertySheet* m_pSheet = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pApply = nullptr;
};
