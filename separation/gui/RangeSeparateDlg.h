#pragma once
// The colour-range dialog (308) and its tool (command 20008): the centre
// colour with a low and a high end on each HSL axis and their ramp gains,
// edited in three range editors (separation/HslRangeEditor.h), picked in the
// design view, previewed there, saved to and loaded from .spx presets; OK
// adds the ramp layer (separation/RangeSeparate.h) and the dialog stays.
#include "imaging/PaintTool.h"
#include "separation/HslRangeEditor.h"
#include "separation/RangeSeparate.h"

#include <QDialog>
#include <QImage>

#include <list>
#include <memory>

class QCheckBox;
class QLabel;
class QTimer;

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
  void RenderPreview(BITMAPINFO* info, BYTE* bits);
  // The values changed from outside: handles placed again, strips rebuilt.
  void ValuesChanged();
  // One tick of the refresh timer (907).
  void OnTimerTick();

  RANGESEPARATION m_values;
  CRangeBlackPlate m_plate;
  CHslRangeEditor m_editor;
  BOOL m_bPreview = FALSE;
  BOOL m_bGrayDisplay = FALSE;
  QCheckBox* m_pPreviewBox = nullptr;
  QCheckBox* m_pGrayBox = nullptr;
  QCheckBox* m_pBlackBox = nullptr;
  QLabel* m_pGainText[6] = {};
  QTimer* m_pTimer = nullptr;
  int m_nRefreshes = 0; // view repaints from the timer

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void reject() override;

private:
  void RepaintView();
  void ShowTexts();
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
  CRangeSeparateDlg* Dialog() const { return m_pDialog.get(); }

private:
  void RestoreLayers();
  std::unique_ptr<CRangeSeparateDlg> m_pDialog;
  POINT m_ptDown{};
  COLORREF m_crLast = 0;
  BOOL m_bDragging = FALSE;
  std::list<int> m_savedLayers;
  BOOL m_bLayersReplaced = FALSE;
};

// The tool of command 20008.
void RegisterRangeSeparateTool();
