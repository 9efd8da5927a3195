#pragma once
// CShapeDlg: the Shape dialog (202) of the spheroid brush profile. The four
// control points of the falloff curve are dragged in the curve area (points
// 0, 1 and 2 have handles; point 0 only moves sideways and sets the
// hardness), or the hardness is typed; Restore brings back the dialog's own
// default curve. While the dialog is open the points are pixels of the frame
// control; OK turns them back into units 0..255.
#include "platform/core/Types.h"

#include <QDialog>
#include <QRect>

class QFrame;
class QPushButton;
class QSpinBox;
class CShapeDlg;

// The sunken frame (115) that shows the axes, the curve and the handles,
// and takes the drags.
class CShapeArea : public QWidget
{
public:
  CShapeArea(CShapeDlg& dlg, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

private:
  CShapeDlg& m_dlg;
};

class CShapeDlg : public QDialog
{
public:
  static constexpr UINT IDD = 202;
  // A curve area of 255 x 255 pixels: one pixel a unit both ways.
  static constexpr int kFrameW = 259, kFrameH = 259;
  // The curve Restore brings back, in units.
  static constexpr POINT kRestore[4] = {{0, 255}, {70, 194}, {130, 70}, {255, 0}};

  // points: the four control points in units.
  explicit CShapeDlg(const POINT* points, QWidget* parent = nullptr);

  // Units to frame pixels (opening and Restore); the hardness follows x0.
  void MapToPixels(const POINT* units);
  // OK: the hardness is checked first (a refused field keeps the dialog
  // open and answers false); then the points go back to units.
  bool TakePoints(POINT* units);
  // The handle (0..2) within 10 pixels of the frame point in both x and y,
  // or -1; arms the drag with it.
  int ArmAt(QPoint frame);
  // A drag of the armed handle to the frame point: clamped to x >= 0 and
  // between its neighbours' x; points 1 and 2 take the y too, point 0 sets
  // the hardness.
  void DragTo(QPoint frame);
  // A typed hardness: x0 follows and points 1 and 2 are pushed right of it.
  void OnHardnessChanged();
  void OnRestore();
  void accept() override;

  // The curve through the points in frame pixels, as drawn (empty when it
  // cannot be traced).
  std::vector<POINT> CurvePixels() const;

  POINT m_pts[4] = {};
  int m_nHardness = 0;
  QRect m_rcArea; // the frame shrunk by 2 on each side, dialog client
  double m_sx = 1.0, m_sy = 1.0;
  int m_nDrag = -1;
  bool m_bArmed = false;
  bool m_bInit = false;
  POINT m_result[4] = {};

  CShapeArea* m_pArea = nullptr;
  QSpinBox* m_pHardness = nullptr;
  QPushButton* m_pRestore = nullptr;
  QPushButton* m_pOk = nullptr;

private:
  int AreaHeight() const { return m_rcArea.height(); }
  void SetHardnessField(int v);
};

// The runner CSpheroidProfile::EditShape calls: the dialog over the active
// window on the points; true and the edited points on OK.
bool RunShapeDialog(POINT* points);
