#pragma once
// CLayerBackup: puts a layer back as it was when a change made in place, with
// no undo step, fails part way. Each span is copied into a scratch image of
// the layer's size before it is changed; a row keeps one saved interval that
// grows to cover every span saved on it, so pixels saved once are never saved
// again after they changed. Restore writes the intervals back, with the
// palette as it was at construction. The scratch image lives in the tile
// memory, so a whole large layer may be saved.
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"

#include <vector>

class CLayerBackup
{
public:
  explicit CLayerBackup(CTiledImage* layer);
  CLayerBackup(const CLayerBackup&) = delete;
  CLayerBackup& operator=(const CLayerBackup&) = delete;

  // Saves the rectangle (clipped to the layer) before it changes.
  void SaveRect(int x, int y, int w, int h);
  // Saves the whole row y before it changes, from pixels: the row as the
  // caller has just read it from the layer, so it is not read again.
  void SaveRow(int y, const BYTE* pixels);
  // Writes back every saved span and the palette. A span that fails (a
  // tile that cannot be read back) is skipped, the rest still written, and
  // the first failure thrown at the end.
  void Restore();
  // Restore on the way out of a failure: puts back what it can and never
  // throws, so that the failure being handled is the one passed on.
  void RestoreAfterFailure() noexcept;

private:
  void AllocateOnce();
  void SaveSpan(int y, int x0, int x1);

  struct INTERVAL
  {
    int x0 = 0, x1 = 0; // saved columns x0 .. x1 - 1; empty when equal
  };
  CTiledImage* m_pLayer;
  CTiledImage m_saved;
  std::vector<INTERVAL> m_rows;
  std::vector<RGBQUAD> m_palette;
  std::vector<BYTE> m_row; // one span on its way
};

// Runs change(backup) and, when it throws, restores the layer and passes the
// failure on (a failed allocation as the system's memory exception). When
// putting the layer back fails as well, the change's failure is still the
// one passed on: it says what the user's command ran into. A change that
// succeeds keeps no undo step, so the layer's undo records are dropped.
template <class Change>
void ChangeLayerOrRestore(CTiledImage* layer, Change&& change);

void RethrowAsSystemFailure();

template <class Change>
void ChangeLayerOrRestore(CTiledImage* layer, Change&& change)
{
  CLayerBackup backup(layer);
  try
  {
    change(backup);
  }
  catch (...)
  {
    backup.RestoreAfterFailure();
    RethrowAsSystemFailure();
  }
  // The change keeps no undo step: the layer's older records would give back
  // pixels from before it.
  AppState().m_undo.ForgetImage(layer);
}
