/*
 * Keeps the margins, total size and ratio texts of an enlargement in step while one of them is
 * edited, then builds the enlarged picture. A margin edit adds its change to the size, while size
 * and ratio edits work backwards through Distribute, which splits a wanted size into margins. They
 * share one ENLARGESTATE whose layer size must be filled in first: with a side of 0 these edits do
 * nothing. EnlargeLayer only reads that state, and EnlargeLayerInView passes its result on as a
 * new layer.
 */
#include "adjust/ImageEnlarge.h"

#include "adjust/RotateTool.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr const char* kSection = "ImageEnlarge";
// In EnlargeSide order, because a side number picks both the margin and its key.
constexpr const char* kKeys[4] = {"m_nTop", "m_nLeft", "m_nRight", "m_nBottom"};

std::string RatioText(double ratio)
{
  return CLocaleFormat("%0.3f", ratio);
}

// Distributes newSize - size over the axis' two margins (low: top or left).
void Distribute(ENLARGESTATE& s, int axis, int newSize)
{
  const int size = axis == 0 ? s.nWidth : s.nHeight;
  const int lo = axis == 0 ? ENLARGE_LEFT : ENLARGE_TOP, hi = axis == 0 ? ENLARGE_RIGHT : ENLARGE_BOTTOM;
  int* m = s.anMargin;
  // A size below the layer's counts as the layer's own, so the unlocked split below gives no
  // negative margin.
  newSize = std::max(newSize, size);
  if (s.abLocked[lo])
  {
    // The locked margin stays and the opposite one takes the rest. If the rest is negative, the
    // size gives way instead: size 100, left locked at 30 and 120 asked leave right at 0 and the
    // size at 130.
    m[hi] = newSize - m[lo] - size;
    if (m[hi] < 0)
    {
      m[hi] = 0;
      newSize = m[lo] + size;
    }
  }
  else if (s.abLocked[hi])
  {
    m[lo] = newSize - m[hi] - size;
    if (m[lo] < 0)
    {
      m[lo] = 0;
      newSize = m[hi] + size;
    }
  }
  else
  {
    // The odd pixel goes to the high side: 100 enlarged to 105 gives margins 2 and 3.
    m[lo] = (newSize - size) / 2;
    m[hi] = newSize - m[lo] - size;
  }
  (axis == 0 ? s.nNewWidth : s.nNewHeight) = newSize;
  (axis == 0 ? s.dRatioX : s.dRatioY) = static_cast<double>(newSize) / size;
}

// Restores the layer's repeat flag and the selection switch however the copy ends.
struct EnlargeGuard
{
  CTiledImage* layer;
  BOOL repeat;
  BOOL region = FALSE;
  // Stays false on the repeat path, so the destructor then leaves the selection switch alone.
  bool regionChanged = false;
  ~EnlargeGuard()
  {
    layer->m_bRepeat = repeat;
    if (regionChanged)
      g_paintContext.SetRegionValid(region);
  }
};

} // namespace

ENLARGESTATE InitialEnlargeState(const CTiledImage* layer)
{
  ENLARGESTATE s;
  // The margins are loaded even without a layer; the sizes then stay 0 and the ratio texts empty.
  for (int k = 0; k < 4; ++k)
    s.anMargin[k] = static_cast<int>(GetProfileInt(kSection, kKeys[k], 0));
  if (layer)
  {
    s.nWidth = layer->m_nWidth;
    s.nHeight = layer->m_nHeight;
    s.nNewWidth = s.nWidth;
    s.nNewHeight = s.nHeight;
    EnlargeTotals(s);
  }
  return s;
}

void SaveEnlargeMargin(const ENLARGESTATE& s, int side)
{
  // Distribute does not come through here, so after a size or ratio edit the profile keeps its
  // older margins until a caller saves each side.
  WriteProfileInt(kSection, kKeys[side], s.anMargin[side]);
}

void EnlargeTotals(ENLARGESTATE& s)
{
  if (s.nWidth <= 0 || s.nHeight <= 0)
    return;
  const int* m = s.anMargin;
  // Stored margins may be negative: top -20 and bottom 5 on a height of 100 would give 85, which
  // is raised to 100.
  s.nNewHeight = std::max(m[ENLARGE_TOP] + s.nHeight + m[ENLARGE_BOTTOM], s.nHeight);
  s.nNewWidth = std::max(m[ENLARGE_LEFT] + s.nWidth + m[ENLARGE_RIGHT], s.nWidth);
  s.dRatioX = static_cast<double>(s.nNewWidth) / s.nWidth;
  s.dRatioY = static_cast<double>(s.nNewHeight) / s.nHeight;
  s.ratioX = RatioText(s.dRatioX);
  s.ratioY = RatioText(s.dRatioY);
}

void EnlargeMarginEdited(ENLARGESTATE& s, int side, int value)
{
  if (s.nWidth <= 0 || s.nHeight <= 0)
    return;
  // Taken before the margin is overwritten. Only the difference reaches the size, so size and
  // margins must agree beforehand: a margin going from 10 to 15 turns 120 into 125.
  const int change = value - s.anMargin[side];
  s.anMargin[side] = value;
  if (side == ENLARGE_TOP || side == ENLARGE_BOTTOM)
  {
    s.nNewHeight += change;
    s.dRatioY = static_cast<double>(s.nNewHeight) / s.nHeight;
    s.ratioY = RatioText(s.dRatioY);
  }
  else
  {
    s.nNewWidth += change;
    s.dRatioX = static_cast<double>(s.nNewWidth) / s.nWidth;
    s.ratioX = RatioText(s.dRatioX);
  }
  SaveEnlargeMargin(s, side);
}

void EnlargeSizeEdited(ENLARGESTATE& s, int axis, int newSize)
{
  if (s.nWidth <= 0 || s.nHeight <= 0)
    return;
  // Distribute sets the ratio as a number only; its text is renewed afterwards.
  Distribute(s, axis, newSize);
  (axis == 0 ? s.ratioX : s.ratioY) = RatioText(axis == 0 ? s.dRatioX : s.dRatioY);
}

void EnlargeRatioEdited(ENLARGESTATE& s, int axis, const std::string& text)
{
  if (s.nWidth <= 0 || s.nHeight <= 0)
    return;
  const double typed = CLocaleStrtod(text.c_str());
  const double ratio = std::max(typed, 1.0);
  const int size = axis == 0 ? s.nWidth : s.nHeight;
  Distribute(s, axis, static_cast<int>(size * ratio + 0.5));
  const double now = axis == 0 ? s.dRatioX : s.dRatioY;
  std::string& shown = axis == 0 ? s.ratioX : s.ratioY;
  // Whole pixels can miss the typed ratio: 1.5 on a size of 101 gives 152, a ratio of 1.505, so
  // the text is rewritten. On a size of 100 the typed "1.5" stays as it is.
  shown = std::fabs(now - typed) > 0.002 ? RatioText(now) : text;
}

void EnlargeToggleLock(ENLARGESTATE& s, int side)
{
  // Distribute tests the top or left lock first and would ignore a second one on the same axis,
  // hence one lock per axis.
  s.abLocked[side] = !s.abLocked[side];
  if (s.abLocked[side])
    s.abLocked[3 - side] = FALSE; // top-bottom and left-right are opposite (0+3, 1+2)
}

std::unique_ptr<CTiledImage> EnlargeLayer(CTiledImage* layer, const ENLARGESTATE& s)
{
  const int nw = s.nNewWidth, nh = s.nNewHeight, w = layer->m_nWidth, h = layer->m_nHeight;
  const int top = s.anMargin[ENLARGE_TOP], left = s.anMargin[ENLARGE_LEFT];
  const int right = s.anMargin[ENLARGE_RIGHT], bottom = s.anMargin[ENLARGE_BOTTOM];
  auto image = std::make_unique<CTiledImage>();
  image->Create(nw, nh, layer->m_nBits, 0xFFFFFF);
  CTimedProgressCtrl progress(nh, nullptr);
  {
    EnlargeGuard guard{layer, layer->m_bRepeat};
    layer->m_bRepeat = TRUE;
    // Long enough for either path, which read nw or w pixels at a time, at up to three bytes each.
    std::vector<BYTE> row(static_cast<std::size_t>(std::max(nw, w)) * 3);
    if (s.bRepeat)
    {
      for (int i = 0; i < nh; ++i)
      {
        progress.Step(i); // not cancelled
        // Target (0, 0) is source (-left, -top), so margin pixels are read from outside the layer.
        // That works only while its repeat flag is on.
        layer->GetRow(-left, i - top, nw, row.data(), static_cast<DWORD>(-1));
        image->PutRow(0, i, nw, row.data());
      }
    }
    else
    {
      const CAppState& app = AppState();
      const int colour = layer->m_nBits == 24 ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex;
      // The call returns the former state, which the guard needs before regionChanged tells it to
      // restore.
      guard.region = g_paintContext.SetRegionValid(FALSE);
      guard.regionChanged = true;
      // The four bands do not overlap: the top one spans the full width, the side ones run from
      // below it to the lower edge, and the bottom one fills the gap between them.
      if (top)
        g_paintContext.FillRect(image.get(), colour, 0, 0, nw, top);
      if (left)
        g_paintContext.FillRect(image.get(), colour, 0, top, left, nh);
      if (right)
        g_paintContext.FillRect(image.get(), colour, nw - right, top, nw, nh);
      if (bottom)
        g_paintContext.FillRect(image.get(), colour, left, nh - bottom, nw - right, nh);
      for (int r = 0; r < h; ++r)
      {
        // Counted from top because the progress range is the new height, not the layer's.
        progress.Step(top + r);
        layer->GetRow(0, r, w, row.data(), static_cast<DWORD>(-1));
        image->PutRow(left, top + r, w, row.data());
      }
    }
  }
  // After the guard: the layer's own repeat flag is what the copy inherits.
  CPaintContext::CopyImageSettings(image.get(), layer);
  return image;
}

void EnlargeLayerInView(COstrelView* view, CTiledImage* layer, const ENLARGESTATE& s)
{
  if (!layer)
    return;
  std::unique_ptr<CTiledImage> image;
  // On a failure image is still empty and the function leaves before anything is added.
  if (!RunShowingFailure([&] { image = EnlargeLayer(layer, s); }))
    return;
  AddResultLayer(view, std::move(image));
}
