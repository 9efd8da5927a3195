/*
 * Keeps three sets of handles as pixel positions in m_areas and converts them to and from the
 * ends, centres and gains of a RANGESEPARATION. SetAreas must come first, then SetPositions places
 * the handles from the values. ChooseDragMode stores which handle a press takes, Drag moves that
 * handle, and SetValues reads the values back from the handles. Spin follows the same route a
 * pixel at a time, except for the hue centre, where the value changes first and the handles
 * follow. TypeValue works on the values alone, so the handles move only at the next SetPositions.
 */
#include "separation/HslRangeEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int Round(double v)
{
  return static_cast<int>(std::lround(v));
}

// At least 1, so that SetValues can divide by it even when the area is empty.
int Width(const RECT& r)
{
  return std::max(1, static_cast<int>(r.right - r.left));
}

int Height(const RECT& r)
{
  return std::max(1, static_cast<int>(r.bottom - r.top));
}

bool Inside(const RECT& r, POINT p)
{
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The low and high gain indices of an axis.
int LowGain(int axis)
{
  return axis * 3 + kGainHueLow;
}
int HighGain(int axis)
{
  return axis * 3 + kGainHueHigh;
}

// v limited to lo..hi; lo wins when the bounds cross (a preset may hold
// ends on the wrong side of their centre).
int Limit(int v, int lo, int hi)
{
  return std::max(lo, std::min(v, hi));
}

} // namespace

void CHslRangeEditor::SetAreas(const RECT& hue, const RECT& sat, const RECT& light)
{
  m_areas[kHslHue].rect = hue;
  m_areas[kHslSat].rect = sat;
  m_areas[kHslLight].rect = light;
}

void CHslRangeEditor::SetPositions(const RANGESEPARATION& r)
{
  HSLRANGEAREA& hue = m_areas[kHslHue];
  const int w = Width(hue.rect);
  hue.centre.x = hue.rect.left + w / 2;
  // Hue is placed by its distance from the centre, which stays mid-area: in an area 180 wide, an
  // end 60 degrees below the centre sits 30 pixels left of it.
  hue.low.x = Round(HueDelta(r.m_nHueLow, r.m_nHueCenter) * static_cast<double>(w) / 360 + hue.centre.x);
  hue.high.x = Round(HueDelta(r.m_nHueHigh, r.m_nHueCenter) * static_cast<double>(w) / 360 + hue.centre.x);
  // Rows are indexed by axis - 1, because hue is handled apart.
  const int values[2][3] = {{r.m_nSatLow, r.m_nSatCenter, r.m_nSatHigh},
                            {r.m_nLightLow, r.m_nLightCenter, r.m_nLightHigh}};
  for (int axis = kHslSat; axis <= kHslLight; ++axis)
  {
    HSLRANGEAREA& a = m_areas[axis];
    const double step = Width(a.rect) / 255.0;
    a.low.x = Round(a.rect.left + values[axis - 1][0] * step);
    a.centre.x = Round(a.rect.left + values[axis - 1][1] * step);
    a.high.x = Round(a.rect.left + values[axis - 1][2] * step);
  }
  for (int axis = kHslHue; axis <= kHslLight; ++axis)
  {
    HSLRANGEAREA& a = m_areas[axis];
    a.centre.y = a.rect.top;
    // Gain 0 is the top edge and gain 1 the bottom: with a height of 100, a gain of 0.25 sits 25
    // pixels down.
    a.low.y = Round(a.rect.top + Height(a.rect) * r.m_dGain[LowGain(axis)]);
    a.high.y = Round(a.rect.top + Height(a.rect) * r.m_dGain[HighGain(axis)]);
  }
}

// Rereads every handle except the hue centre, so the values come back at pixel resolution. In an
// area 128 wide, a saturation of 101 is placed at pixel 51 and read back as 102, whichever handle
// moved.
void CHslRangeEditor::SetValues(RANGESEPARATION& r)
{
  HSLRANGEAREA& hue = m_areas[kHslHue];
  const int w = Width(hue.rect);
  // An end half a turn away can land just outside the area, since the centre is rounded down: with
  // left 0 and width 101, -50.5 + 50 rounds to -1.
  hue.low.x = std::max<LONG>(hue.low.x, hue.rect.left);
  hue.high.x = std::min<LONG>(hue.high.x, hue.rect.right);
  // Not wrapped into 0..359: with centre 10, a low end 30 degrees to the left is stored as -20,
  // which keeps it numerically below the centre.
  r.m_nHueLow = Round(r.m_nHueCenter + (hue.low.x - hue.centre.x) * 360.0 / w);
  r.m_nHueHigh = Round(r.m_nHueCenter + (hue.high.x - hue.centre.x) * 360.0 / w);
  int* values[2][3] = {{&r.m_nSatLow, &r.m_nSatCenter, &r.m_nSatHigh},
                       {&r.m_nLightLow, &r.m_nLightCenter, &r.m_nLightHigh}};
  for (int axis = kHslSat; axis <= kHslLight; ++axis)
  {
    const HSLRANGEAREA& a = m_areas[axis];
    const double width = Width(a.rect);
    *values[axis - 1][0] = Round((a.low.x - a.rect.left) / width * 255);
    *values[axis - 1][1] = Round((a.centre.x - a.rect.left) / width * 255);
    *values[axis - 1][2] = Round((a.high.x - a.rect.left) / width * 255);
  }
  for (int axis = kHslHue; axis <= kHslLight; ++axis)
  {
    HSLRANGEAREA& a = m_areas[axis];
    // Drag lets y leave the area during a capture; this brings it back and so keeps the gains
    // within 0..1.
    a.low.y = std::clamp<LONG>(a.low.y, a.rect.top, a.rect.bottom);
    a.high.y = std::clamp<LONG>(a.high.y, a.rect.top, a.rect.bottom);
    r.m_dGain[LowGain(axis)] = static_cast<double>(a.low.y - a.rect.top) / Height(a.rect);
    r.m_dGain[HighGain(axis)] = static_cast<double>(a.high.y - a.rect.top) / Height(a.rect);
  }
}

int CHslRangeEditor::ChooseDragMode(POINT p, int* cursor)
{
  int mode = -1;
  for (int axis = kHslHue; axis <= kHslLight; ++axis)
  {
    const HSLRANGEAREA& a = m_areas[axis];
    // Gain points go first because they lie on the low and high lines, which would otherwise take
    // the press. Where both points of an axis coincide, the high one wins, being tested last.
    if (std::abs(p.x - a.low.x) <= 2 && std::abs(p.y - a.low.y) <= 2)
      mode = axis * 100 + 1;
    if (std::abs(p.x - a.high.x) <= 2 && std::abs(p.y - a.high.y) <= 2)
      mode = axis * 100 + 21;
  }
  int kind = mode >= 0 ? 1 : 0;
  if (mode < 0)
    for (int axis = kHslHue; axis <= kHslLight; ++axis)
    {
      const HSLRANGEAREA& a = m_areas[axis];
      const bool inside = p.y > a.rect.top && p.y < a.rect.bottom;
      // The centre's square straddles the area's top edge: a press on any
      // part of it takes the centre.
      const bool onCentreMark =
        axis != kHslHue && std::abs(p.x - a.centre.x) <= 2 && std::abs(p.y - a.centre.y) <= 2;
      if (!inside && !onCentreMark)
        continue;
      // Each later test overwrites the one before: with all three handles at the same x, the high
      // one is taken, mode axis * 100 + 20.
      if (inside && std::abs(p.x - a.low.x) <= 2)
        mode = axis * 100;
      if (onCentreMark || (inside && axis != kHslHue && std::abs(p.x - a.centre.x) <= 2))
        mode = axis * 100 + 10;
      if (inside && std::abs(p.x - a.high.x) <= 2)
        mode = axis * 100 + 20;
      kind = mode >= 0 ? 2 : 0;
    }
  if (cursor != nullptr)
    *cursor = kind;
  // Stored even when it is -1, so a call over empty space clears the mode, and a call during a
  // captured drag would change what is being dragged.
  m_nDragMode = mode;
  return mode;
}

BOOL CHslRangeEditor::Drag(POINT p, BOOL captured, RANGESEPARATION& r)
{
  // A press restarts the count, so that Tick measures from the start of the drag.
  if (!captured)
    m_nTicks = 0;
  if (m_nDragMode < 0)
    return FALSE;
  // Mode 221, for instance, gives axis 2 (lightness) and 21, its high gain.
  const int axis = m_nDragMode / 100, what = m_nDragMode % 100;
  HSLRANGEAREA& a = m_areas[axis];
  // A press takes x only within the handle's bounds; a move past them puts
  // the handle at the bound, so that a quick drag still reaches it.
  const auto place = [&](LONG& x, LONG lo, LONG hi) {
    // std::clamp is undefined when its bounds cross, hence the max; the handle then goes to lo.
    if (captured)
      x = std::clamp<LONG>(p.x, lo, std::max(lo, hi));
    else if (p.x >= lo && p.x <= hi)
      x = p.x;
  };
  switch (what)
  {
  case 0: place(a.low.x, a.rect.left, a.centre.x); break;
  case 10:
    if (axis != kHslHue)
      place(a.centre.x, a.low.x, a.high.x);
    break;
  case 20: place(a.high.x, a.centre.x, a.rect.right); break;
  case 1:
  case 21:
    if (captured || Inside(a.rect, p))
      (what == 1 ? a.low : a.high).y = p.y;
    break;
  default:
    return FALSE;
  }
  // Runs even when a press left the handle in place, so TRUE means that a mode was active, not
  // that a value changed.
  SetValues(r);
  return TRUE;
}

BOOL CHslRangeEditor::Spin(int id, int delta, RANGESEPARATION& r)
{
  if (delta == 0)
    return FALSE;
  const bool up = delta > 0;
  const auto gain = [&](int axis, bool low) {
    POINT& pt = low ? m_areas[axis].low : m_areas[axis].high;
    const RECT& rc = m_areas[axis].rect;
    // Up moves the point towards the top edge, which lowers the stored gain and raises the
    // percentage shown.
    if (up ? pt.y > rc.top : pt.y < rc.bottom)
    {
      pt.y += up ? -1 : 1;
      return true;
    }
    return false;
  };
  // An x handle between its two bounds, one pixel right or left.
  const auto slide = [&](LONG& x, LONG lo, LONG hi) {
    if (up ? x < hi : x > lo)
    {
      x += up ? 1 : -1;
      return true;
    }
    return false;
  };
  HSLRANGEAREA &hue = m_areas[kHslHue], &sat = m_areas[kHslSat], &light = m_areas[kHslLight];
  bool moved = false;
  switch (id)
  {
  case kSpinHueLowGain: moved = gain(kHslHue, true); break;
  case kSpinHueHighGain: moved = gain(kHslHue, false); break;
  case kSpinSatLowGain: moved = gain(kHslSat, true); break;
  case kSpinSatHighGain: moved = gain(kHslSat, false); break;
  case kSpinLightLowGain: moved = gain(kHslLight, true); break;
  case kSpinLightHighGain: moved = gain(kHslLight, false); break;
  case kSpinHueLow: moved = slide(hue.low.x, hue.rect.left, hue.centre.x); break;
  case kSpinHueHigh: moved = slide(hue.high.x, hue.centre.x, hue.rect.right); break;
  case kSpinSatLow: moved = slide(sat.low.x, sat.rect.left, sat.centre.x); break;
  case kSpinSatCentre: moved = slide(sat.centre.x, sat.low.x, sat.high.x); break;
  case kSpinSatHigh: moved = slide(sat.high.x, sat.centre.x, sat.rect.right); break;
  case kSpinLightLow: moved = slide(light.low.x, light.rect.left, light.centre.x); break;
  case kSpinLightCentre: moved = slide(light.centre.x, light.low.x, light.high.x); break;
  case kSpinLightHigh: moved = slide(light.high.x, light.centre.x, light.rect.right); break;
  case kSpinHueCentre:
  {
    // The ends keep their degrees, so raising the centre shifts both handles left and lowering it
    // shifts them right. The step is refused once the leading handle has reached its edge.
    if (up ? hue.low.x <= hue.rect.left : hue.high.x >= hue.rect.right - 1)
      return FALSE;
    const int old = r.m_nHueCenter;
    // Adding 359 steps back by one without going negative: 0 becomes 359.
    r.m_nHueCenter = up ? (old + 1) % 360 : (old + 359) % 360;
    // SetPositions rather than SetValues: reading the handles back would round the ends to whole
    // pixels.
    SetPositions(r);
    if (up ? hue.high.x < hue.centre.x : hue.low.x > hue.centre.x)
    {
      // The handles have already moved, so the centre and the positions must both be restored.
      r.m_nHueCenter = old;
      SetPositions(r);
      return FALSE;
    }
    return TRUE;
  }
  default: return FALSE;
  }
  // A spin stopped at its bound skips this, so the other values aren't rounded to pixels for
  // nothing.
  if (moved)
    SetValues(r);
  return moved ? TRUE : FALSE;
}

BOOL CHslRangeEditor::TypeValue(int field, int value, RANGESEPARATION& r)
{
  const RANGESEPARATION before = r;
  const int c = r.m_nHueCenter;
  switch (field)
  {
  case 0:
  {
    // Half a turn either way is the same hue: a low end there sits left.
    const int d = HueDelta(value, c);
    // With centre 10, typing 350 gives d = -20 and a low end of -10; typing 30 gives d = 20, held
    // to 0, so the end lands on the centre.
    r.m_nHueLow = c + (d == 180 ? -180 : std::min(d, 0));
    break;
  }
  case 1:
  {
    // The ends stay in degrees: the centre may move only while each end
    // stays on its own side within half a turn.
    const int lo = HueDelta(r.m_nHueLow, c), hi = HueDelta(r.m_nHueHigh, c);
    // After a shift of d the low end must lie in -180..0 and the high end in 0..180. With lo =
    // -150 and hi = 120, the centre may move from -60 to 30.
    const int least = std::max(lo, hi - 180), most = std::min(lo + 180, hi);
    // Happens when the low end lies above the high one, as with lo = 20 and hi = -10; std::clamp
    // must not see such bounds.
    if (least > most)
      return FALSE;
    const int d = std::clamp(HueDelta(value, c), least, most);
    // The second remainder lifts negative results: 10 - 30 = -20 becomes 340.
    r.m_nHueCenter = ((c + d) % 360 + 360) % 360;
    break;
  }
  case 2:
  {
    const int d = HueDelta(value, c);
    r.m_nHueHigh = c + (d == -180 ? 180 : std::max(d, 0));
    break;
  }
  case 3: r.m_nSatLow = Limit(value, 0, r.m_nSatCenter); break;
  case 4: r.m_nSatCenter = Limit(value, r.m_nSatLow, r.m_nSatHigh); break;
  case 5: r.m_nSatHigh = Limit(value, r.m_nSatCenter, 255); break;
  case 6: r.m_nLightLow = Limit(value, 0, r.m_nLightCenter); break;
  case 7: r.m_nLightCenter = Limit(value, r.m_nLightLow, r.m_nLightHigh); break;
  case 8: r.m_nLightHigh = Limit(value, r.m_nLightCenter, 255); break;
  default: return FALSE;
  }
  return r == before ? FALSE : TRUE;
}

BOOL CHslRangeEditor::Tick()
{
  if (++m_nTicks < 21)
    return FALSE;
  m_nTicks = 0;
  return TRUE;
}

std::string CHslRangeEditor::GainText(double gain)
{
  char text[16];
  // A gain of 0.25 reads "75%".
  std::snprintf(text, sizeof text, "%0.0f%%", (1 - gain) * 100);
  return text;
}
