#pragma once
// The set of palette indices the select-and-merge-colour tool merges into one
// target index, and the merge itself. The tool owns the set; its page shows
// and edits it (the grid), the view's rubber rectangles fill it.
#include "platform/core/Types.h"

class CTiledImage;

// What an index of the set does.
enum MergeColorState
{
  MERGE_NOT_IN_SET = 0,
  MERGE_ON = 1,  // in the set and merged
  MERGE_OFF = 2, // in the set, switched off in the grid: its pixels stay
};

class CMergeColorSet
{
public:
  // The set holds at most this many indices; a collection stops beyond it.
  static constexpr int kMaxColors = 151;

  // Appends index (0..255) or switches an entry that was off on again.
  // FALSE, with a beep, once the set is full: the caller stops collecting.
  BOOL AddColor(int index);
  // Takes index out of the set; the later entries move up one place.
  void RemoveColor(int index);
  void RemoveColorAt(int position);
  // Switches an entry between on and off (grid clicks).
  void ToggleAt(int position);
  // Empties the set.
  void Reset();

  int GetCount() const { return m_nCount; }
  int GetAt(int position) const { return m_anList[position]; }
  int GetState(int index) const { return index >= 0 && index < 256 ? m_anState[index] : MERGE_NOT_IN_SET; }

private:
  int m_anList[256] = {};
  int m_nCount = 0;
  int m_anState[256] = {};
};

// Adds (add TRUE) or removes the index of every pixel of the layer rectangle
// between the two corners (both included, any order), row by row from the
// top left. Adding stops at the first index the full set refuses; removing
// stops once the set is empty. The part outside the layer is skipped.
void CollectMergeColors(CMergeColorSet& set, CTiledImage* layer, POINT a, POINT b, BOOL add);

// Replaces every pixel of the area (right and bottom exclusive) whose index
// is on in the set by target, through the paint context's masked span writer,
// so only selected pixels that are not protected change. One undo step saves
// the area first. Does nothing unless the layer is 8-bit and target is a
// palette index.
void MergeColorsInArea(const CMergeColorSet& set, int target, CTiledImage* layer, RECT area);
