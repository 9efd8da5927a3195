#pragma once
// The three range editors of the colour-range dialog (hue, saturation,
// lightness): each area's low, centre and high handles, whose x is a value
// and whose height (low and high) is a ramp gain, the drag modes, the spin
// steps and the refresh count. Geometry only; the dialog paints the strips
// and handles, holds the capture and runs the timer.
#include "separation/RangeSeparate.h"

#include <string>

enum HslAxis
{
  kHslHue,
  kHslSat,
  kHslLight,
};

struct HSLRANGEAREA
{
  RECT rect{};
  POINT low{}, centre{}, high{};
};

// The spin buttons of the editors, by control id.
constexpr int kSpinHueLowGain = 1105, kSpinHueHighGain = 1106, kSpinSatLowGain = 1107, kSpinSatHighGain = 1108,
              kSpinLightLowGain = 1109, kSpinLightHighGain = 1110, kSpinHueLow = 1111, kSpinHueCentre = 1112,
              kSpinHueHigh = 1113, kSpinSatLow = 1114, kSpinSatCentre = 1115, kSpinSatHigh = 1448,
              kSpinLightLow = 1454, kSpinLightCentre = 1455, kSpinLightHigh = 1456;

class CHslRangeEditor
{
public:
  HSLRANGEAREA m_areas[3];
  // What a mouse action moves: axis x 100 + 0 low, 10 centre, 20 high, plus
  // 1 for a gain; -1 nothing. The hue centre is never dragged.
  int m_nDragMode = -1;
  int m_nTicks = 0;

  void SetAreas(const RECT& hue, const RECT& sat, const RECT& light);
  // Values to handle positions, and back.
  void SetPositions(const RANGESEPARATION& r);
  void SetValues(RANGESEPARATION& r);

  // The mode for a cursor at p (gain points first, then the handles' lines);
  // the cursor kind it wants: 1 up-down, 2 left-right, 0 the default.
  int ChooseDragMode(POINT p, int* cursor = nullptr);
  // A press (captured = FALSE) or a captured move to p in the current mode;
  // the values follow. FALSE with no mode.
  BOOL Drag(POINT p, BOOL captured, RANGESEPARATION& r);
  // A spin button's change, by its sign; TRUE when a handle moved. The hue
  // centre moves by a degree with its ends fixed in degrees, and not at all
  // when a handle would cross it.
  BOOL Spin(int id, int delta, RANGESEPARATION& r);
  // A value typed into one of the nine number fields (hue low, centre and
  // high, then saturation, then lightness), held within the bounds a drag
  // keeps: a low end at most its centre, a high end at least it, saturation
  // and lightness within 0..255 and hue ends within half a turn of the
  // centre. The hue centre moves with its ends fixed in degrees, as far as
  // they let it. TRUE when a value changed.
  static BOOL TypeValue(int field, int value, RANGESEPARATION& r);
  // One refresh tick; TRUE on every 21st, when the count starts again.
  BOOL Tick();

  // A gain as the editor shows it: (1 - gain) x 100 percent.
  static std::string GainText(double gain);
};
