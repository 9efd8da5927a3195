#pragma once
// CColorReplaceDlg (dialog 330 "Color Replace(halftone)"): the hue wheel
// with its two handles (target hue on the outer one, strength on the inner
// one), Preview (kept in "AdjustColor"/"Preview") and the hidden "Display
// area". OK applies and stays open; Cancel ends the tool. While a handle is
// dragged the view repaints only once the handle has rested for more than
// 20 ticks of timer 147 (25 ms), or on release.
#include "adjust/ColorReplaceTool.h"
#include "adjust/gui/AdjustDialog.h"

#include <QImage>
#include <QWidget>

class QCheckBox;
class QTimer;
class CColorReplaceDlg;

// The wheel frame 1403.
class CHueWheel : public QWidget
{
public:
  explicit CHueWheel(CColorReplaceDlg& dlg);
  QSize sizeHint() const override { return {261, 230}; }
  // -1 none, 1 hue handle, 2 strength handle under a point.
  int HandleAt(QPoint p) const;
  QPoint HueHandle() const;
  QPoint StrengthHandle() const;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  CColorReplaceDlg& m_dlg;
  QImage m_disc;
};

class CColorReplaceDlg : public CAdjustDialog
{
public:
  static constexpr UINT IDD = 330;
  explicit CColorReplaceDlg(CColorReplaceTool& tool);
  ~CColorReplaceDlg() override;

  CColorReplaceTool& Tool() { return static_cast<CColorReplaceTool&>(m_tool); }
  void OnOK();
  void OnCancel();
  void OnTimer();
  // A handle moved: the idle count starts again.
  void HandleMoved() { m_nIdleTicks = 0; }
  void StartDrag(int handle);
  void EndDrag();

  WHEELGEOMETRY m_wheel;
  int m_nDragHandle = -1;
  int m_nIdleTicks = 0;
  QTimer* m_pTimer = nullptr;     // 147
  QCheckBox* m_pPreview = nullptr; // 1124
  QCheckBox* m_pDisplayArea = nullptr; // 1125, hidden
  CHueWheel* m_pWheel = nullptr;
};
