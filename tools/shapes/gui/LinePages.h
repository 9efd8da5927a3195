#pragma once
// The pages of the straight line (150 "Line Property") and seed fill (181
// "Seed Fill") tools and the modeless Copy Palette dialog (237). Each edits
// its tool's settings in place; the tools keep them in the profile.
#include "imaging/PaintTool.h"
#include "platform/gui/PropertySheet.h"
#include "tools/shapes/CopyPaletteTool.h"
#include "tools/shapes/SeedFillTool.h"

#include <QDialog>

class CZLineTool;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The foreground and background colours (or one fill colour) as a swatch.
class CSwatchBox : public QWidget
{
public:
  explicit CSwatchBox(QWidget* parent);
  // A single colour; without one the application's foreground over its
  // background.
  void SetColor(COLORREF colour);

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  bool m_bSingle = false;
  COLORREF m_crColor = 0;
};

// The seed fill's boundary colours, one cell each; a click removes the
// colour under it.
class CBoundaryStrip : public QWidget
{
public:
  CBoundaryStrip(SEEDFILLSETTINGS& settings, QWidget* parent);
  // The entry a click at x (strip pixels) removes, -1 for none: the cells
  // share the width proportionally, so a strip narrower than its colours
  // still hits each of them.
  int EntryAt(int x) const;
  std::function<void()> m_changed;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  SEEDFILLSETTINGS& m_settings;
};

class CCmdZLineProperty : public CPropertyPage, public CToolPage, public CShapePageLink
{
public:
  static constexpr UINT IDD = 150;
  explicit CCmdZLineProperty(CZLineTool& tool);
  void RefreshControls() override;

  QCheckBox* m_pStraight = nullptr;
  CSwatchBox* m_pSwatch = nullptr;

private:
  CZLineTool& m_tool;
};

class CCmdFillProperty : public CPropertyPage, public CToolPage, public CShapePageLink
{
public:
  static constexpr UINT IDD = 181;
  explicit CCmdFillProperty(CSeedFillTool& tool);
  void RefreshControls() override;

  CSwatchBox* m_pSwatch = nullptr;
  QComboBox* m_pSeed = nullptr;
  QSpinBox* m_pTolerance = nullptr;
  QPushButton* m_pReset = nullptr;
  CBoundaryStrip* m_pStrip = nullptr;
  QLabel* m_pCount = nullptr;

private:
  CSeedFillTool& m_tool;
};

class CCmdCopyPaletteDlg : public QDialog, public CToolPage, public CCopyPaletteLink
{
public:
  static constexpr UINT IDD = 237;
  explicit CCmdCopyPaletteDlg(CCopyPaletteTool& tool);
  void RefreshChoice() override;
  // Copy: reads the edits (Start and End 0..255; a refused value keeps the
  // dialog open with the message), then the tool copies and ends.
  void OnCopy();

  QGroupBox* m_pSourceBox = nullptr;
  QGroupBox* m_pTargetBox = nullptr;
  QLineEdit* m_pStart = nullptr;
  QLineEdit* m_pEnd = nullptr;
  QLineEdit* m_pTargetStart = nullptr;
  QPushButton* m_pCopy = nullptr;
  QPushButton* m_pCancel = nullptr;

protected:
  void reject() override;

private:
  CCopyPaletteTool& m_tool;
};
