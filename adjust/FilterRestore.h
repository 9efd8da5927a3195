#pragma once
// Puts a layer back as it was when a whole-layer filter stops part way.
// The filters write the layer directly and record no undo step, so without
// this an Esc or a failure half-way through would leave a half-filtered
// layer behind.
//
// Before a span of the layer is written, Save(x, y, count) keeps its
// current pixels in a scratch image of the layer's size and depth (tiled
// like any image: only the tiles the saved spans touch take memory, and the
// tile memory may page them out). A filter that reads from a full copy of
// the layer passes that copy as the original instead: the spans are then
// only noted, and Restore reads them back from the copy.
//
//   CFilterRestore restore(layer);
//   RestoreOnFailure(restore, [&] {
//     ... restore.Save(x, y, n); layer->PutRow(x, y, n, pixels); ...
//   });
//
// Restore writes the saved pixels back and gives the layer
// its modified flag of the moment the object was made. Spans are clipped to
// the layer; 1-bit layers are not handled (the filters work on 8- and 24-bit
// layers).
#include "platform/core/Types.h"

#include <memory>
#include <utility>
#include <vector>

class CTiledImage;

class CFilterRestore
{
public:
  explicit CFilterRestore(CTiledImage* image, CTiledImage* original = nullptr);
  ~CFilterRestore();
  CFilterRestore(const CFilterRestore&) = delete;
  CFilterRestore& operator=(const CFilterRestore&) = delete;

  // Keeps the layer's pixels of row y, x .. x + count - 1, before they are
  // written. Pixels saved before keep their first (oldest) value, so a
  // filter of several passes may save the same rows at every pass.
  void Save(int x, int y, int count);
  // Puts every saved pixel back; the object is then empty. Never throws: it
  // runs inside a catch block, where the first failure is the one to report.
  void Restore() noexcept;

private:
  CTiledImage* m_pImage;
  CTiledImage* m_pOriginal;
  std::unique_ptr<CTiledImage> m_pSaved;
  // Per row, the saved columns as sorted disjoint [left, right) runs.
  std::vector<std::vector<std::pair<int, int>>> m_saved;
  BOOL m_bWasModified;
};

// Runs work(); when it throws, the layer's saved pixels are put back and
// the failure is passed on.
template <class Work>
void RestoreOnFailure(CFilterRestore& restore, Work&& work)
{
  try
  {
    work();
  }
  catch (...)
  {
    restore.Restore();
    throw;
  }
}
