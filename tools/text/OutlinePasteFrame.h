#pragma once
// The paste frame of the outline process tool: the parallelogram a vector
// file's traced rectangle is pasted into. P0 takes the file's top-left
// corner, P1 its top-right and P2 its bottom-left; the fourth corner is
// Q = P1 + P2 - P0 and the centre C the midpoint of P1 and P2. The user
// moves, stretches, shears, turns, scales and mirrors it with the mouse and
// the H and V keys. Geometry only, in layer pixels (y down, so a positive
// angle turns clockwise on screen); the hit tests take the corners mapped to
// client pixels, since the handles are squares of the screen. No drawing and
// no windows: the tool draws what this holds.
#include "platform/core/Types.h"

#include <functional>
#include <string>

// Handle flags of a drag.
constexpr int FRAME_HANDLE_P0 = 1;
constexpr int FRAME_HANDLE_P1 = 2;
constexpr int FRAME_HANDLE_P2 = 4;
constexpr int FRAME_HANDLE_TURN = 8;
constexpr int FRAME_HANDLE_EDGE01 = 16; // the edge P0-P1
constexpr int FRAME_HANDLE_EDGE02 = 32; // the edge P0-P2
constexpr int FRAME_HANDLE_SCALE = 64;

// Half the side of a handle square, client pixels.
constexpr int FRAME_HANDLE_HALF = 5;

// The direction from a to b in radians, between -pi/2 and 3 pi/2; a
// vertical direction (|dx| < 1e-8) is pi/2 downwards, 3 pi/2 upwards.
double FrameAngle(double ax, double ay, double bx, double by);

// The farthest a frame point may lie from the layer's origin: far beyond any
// layer, while sums and differences of three points still fit an int.
constexpr int FRAME_MAX_COORD = 1 << 28;

// P0, P1 and P2 of a paste from a vector file's bounds (l, t, r, b) and the
// scale factor s: (l, t), (l + round(s (r - l)), t), (l, t + round(s (b - t))),
// halves rounded away from zero. False when a coordinate would lie beyond
// FRAME_MAX_COORD either way.
bool FramePointsFromBounds(int left, int top, int right, int bottom, double scale, POINT points[3]);

// The frame's points in client pixels, with the fourth corner and the
// midpoints of the edges P0-P2 and P0-P1 worked out there.
struct FRAMECLIENT
{
  POINT p0, p1, p2, q, m02, m01;
};

class COutlinePasteFrame
{
public:
  // Image to client pixels (the view's mapping).
  using ToClient = std::function<POINT(POINT)>;

  // From the vector file's bounds (l, t, r, b) and the scale factor s: P0 =
  // (l, t), P1 = (l + round(s (r - l)), t), P2 = (l, t + round(s (b - t))),
  // moved by whole layer sizes so that P0 lies in the layer. The display
  // scale is the caller's (Go sets it).
  // False, the frame unchanged, when the bounds (of a damaged file) or the
  // scale put a point beyond FRAME_MAX_COORD.
  bool Setup(int left, int top, int right, int bottom, double scale, int layerWidth, int layerHeight);
  // After a layer change: the frame moved by whole sizes of the new layer so
  // that P0 lies in it; C follows.
  void ShiftIntoLayer(int layerWidth, int layerHeight);
  // C, the radii and the angles from the three points.
  void Recompute();
  // Turns about C by d radians (points rebuilt from the radii).
  void Turn(double d);
  // The uniform scale factor towards image point (mx, my): the projection of
  // M - C on the direction of angle 1, over radius 1 (never negative).
  double ScaleFactor(double mx, double my) const;
  // The points of the frame scaled by f about C; the radii stay.
  void ShowScaled(double f);
  void MoveBy(int dx, int dy);
  // H: the content mirrored top to bottom (P0 and P2 exchanged, P1 := Q);
  // V: left to right (P0 and P1 exchanged, P2 := Q).
  void MirrorH();
  void MirrorV();

  POINT Q() const { return {m_pt[1].x + m_pt[2].x - m_pt[0].x, m_pt[1].y + m_pt[2].y - m_pt[0].y}; }
  FRAMECLIENT Client(const ToClient& toClient) const;

  // The handle flag the client point picks at a press: with scale, only P0
  // (FRAME_HANDLE_SCALE); else P0, P1, P2, the edge P0-P2, the edge P0-P1 in
  // that order; 0 for none. Q's square (the turn) is not among them.
  static int HitHandle(const FRAMECLIENT& c, POINT at, BOOL scale);
  static BOOL InSquare(POINT centre, POINT at);
  // Inside the parallelogram P0-P1-Q-P2, right and bottom borders outside.
  static BOOL Inside(const FRAMECLIENT& c, POINT at);

  // --- The drag. The status texts the step gives go to status (empty when
  // it sets none); image is the mouse in layer pixels, client in client
  // pixels.
  // A press: arms a handle, the move or the turn.
  void Press(POINT image, POINT client, const ToClient& toClient, BOOL scale, std::string* status);
  // A step of the drag; ctrl: the mouse flags carry MK_CONTROL.
  void Drag(POINT image, BOOL ctrl, std::string* status);
  // The release: the last step, the turn or the scale taken for good; the
  // drag ends.
  void Release(POINT image, BOOL ctrl, std::string* status);
  BOOL Dragging() const { return m_nMove != 0 || m_nHandles != 0; }

  POINT m_pt[3] = {{-10000, -10000}, {-10000, -10000}, {-10000, -10000}};
  double m_dCenterX = 0, m_dCenterY = 0;
  double m_dRadius1 = 0, m_dRadius2 = 0;
  double m_dAngle1 = 0, m_dAngle2 = 0;
  double m_dScale = 1.0; // the scale shown in the status bar
  POINT m_ptPress = {0, 0};
  POINT m_ptStart = {0, 0};
  int m_nMove = 0;
  int m_nHandles = 0;

private:
  void Apply(POINT image, BOOL ctrl, BOOL release, std::string* status);
  void PointsFromRadii(double r1, double r2);
};

// The status texts of the frame.
std::string FrameRotatedText(double degrees); // "Rotated angle: %7.3f"
std::string FrameScaleText(double scale);     // "Scale: %7.3f"
