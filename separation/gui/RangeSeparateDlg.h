#pragma once
// The colour-range dialog (308) and its tool (command 20008): the centre
// colour with a low and a high end on each HSL axis and their ramp gains,
// edited in three range editors (separation/HslRangeEditor.h), picked in the
// design view, previewed there, saved to and loaded from .spx presets; OK
// adds the ramp layer (separation/RangeSeparate.h) and the dialog stays.
#include "imaging/PaintTool.h"
#include "separation/HslRangeEditor.h"
#include "separation/RangeSeparate.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QImage>

#include <functional>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

// A spin button of the range editors: only the sign of a step counts, the
// position stays where it was (the editor keeps the handles in bounds).
class CRangeSpin : public QAbstractSpinBox
{
public:
  CRangeSpin(int id, std::function<void(int id, int delta)> onStep, QWidget* parent);
  void stepBy(int steps) override;
  int Id() const { return m_nId; }

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
  int m_nId;
  std::function<void(int, int)> m_onStep;
};

class CRangeSeparateDlg : public QDialog
{
public:
  explicit CRangeSeparateDlg(QWidget* parent);
  ~CRangeSeparateDlg() override;

  // Message 1126: a picked colour (ignored while Get Black Plate is on).
  void OnPickedColor(COLORREF colour);
  void OnBlackPlate(bool on);
  // OK: the new layer; FALSE when nothing was added.
  BOOL OnOK();
  void OnCancel();
  BOOL SavePreset(const std::string& path);
  // Refused files show 57368 and change nothing.
  BOOL LoadPreset(const std::string& path);
  // Only over the view the dialog was made over.
  void RenderPreview(COstrelView* view, BITMAPINFO* info, BYTE* bits);
  // The values changed from outside: handles placed again, strips rebuilt.
  void ValuesChanged();
  // One tick of the refresh timer (907).
  void OnTimerTick();
  // A spin button's change (UDN_DELTAPOS), read by its sign.
  void OnSpin(int id, int delta);
  // A left button released anywhere in the dialog, spin buttons included.
  void OnButtonReleased();
  CRangeSpin* Spin(int id) const;

  RANGESEPARATION m_values;
  CRangeBlackPlate m_plate;
  CHslRangeEditor m_editor;
  BOOL m_bPreview = FALSE;
  BOOL m_bGrayDisplay = FALSE;
  QCheckBox* m_pPreviewBox = nullptr;
  QCheckBox* m_pGrayBox = nullptr;
  QCheckBox* m_pBlackBox = nullptr;
  QLabel* m_pGainText[6] = {};
  // The values as signed numbers: hue low, centre, high, then saturation,
  // then lightness.
  QLineEdit* m_pNumber[9] = {};
  CRangeSpin* m_pSpins[15] = {};
  QTimer* m_pTimer = nullptr;
  int m_nRefreshes = 0; // view repaints from the timer
  // The design view the dialog was made over: its preview and repaints.
  COstrelView* m_pView = nullptr;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void RepaintView();
  void ShowTexts();
  // Enter or leaving a number field: the typed value within its bounds.
  void OnNumberTyped(int field);
  void ShowResult(COstrelView* view, int index);
  void ShowSourceLayer();
  QImage m_strips[3];
  bool m_bCaptured = false;
};

class CRangeSeparateTool : public CPaintTool
{
public:
  CRangeSeparateTool();
  ~CRangeSeparateTool() override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  // Kind 1 draws the pick rectangle again over a repainted view, kind 2
  // repaints the view.
  void OnViewDraw(int kind, COstrelView* view, CDC* dc) override;
  // The pick cursor (135) over the active layer.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  CRangeSeparateDlg* Dialog() const { return m_pDialog.get(); }

  static constexpr int kPickCursor = 135;
  POINT m_ptDown{};
  RECT m_rcDrag{}; // the pick rectangle on the screen, client coordinates
  COLORREF m_crLast = 0;
  BOOL m_bDragging = FALSE;

private:
  void ShowActiveLayerOnly();
  void RestoreLayers();
  std::unique_ptr<CRangeSeparateDlg> m_pDialog;
  std::vector<int> m_savedLayers;
  COstrelView* m_pLayersView = nullptr; // the view whose list m_savedLayers is
  BOOL m_bLayersReplaced = FALSE;
};

// The tool of command 20008.
void RegisterRangeSeparateTool();
