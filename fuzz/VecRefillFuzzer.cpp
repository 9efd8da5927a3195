// Fuzz target: the refill of the outline engine (RefillFromVectorFile) with
// arbitrary .VEC bytes into a small layer, through three points taken from
// the first 6 bytes (the rest is the file).
//
// On any file: the call answers 0 or -1; a file the kind refuses paints
// nothing; only the layer's pixels are written (the sanitizers watch the
// rest); the selection flag comes back; the box of a fill is ordered; the
// refill of the same file twice paints the same pixels.
#include "fuzz/FuzzSupport.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineRefill.h"
#include "tools/text/VecFile.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

constexpr int kLayerWidth = 48, kLayerHeight = 40;

// The open document the span filler paints in, with no selection.
class CFuzzDocument : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }

private:
  SELECTIONSTATE m_state;
};

} // namespace

ORVO_FUZZ_TARGET(vec_refill)
{
  if (size < 6 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static CAppState app;
  static CFuzzDocument document;
  SetAppState(&app);
  app.m_pSelectionSource = &document;
  app.m_bRegionValid = TRUE;
  static const std::string path = PrivatePath("refill.vec");
  WriteFile(path, data + 6, size - 6);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return 0;
  // Corners within a margin around the layer, so that clipping is reached.
  auto coord = [&](int i, int extent) { return data[i] % (extent + 32) - 16; };
  const int px0 = coord(0, kLayerWidth), py0 = coord(1, kLayerHeight), px1 = coord(2, kLayerWidth);
  const int py1 = coord(3, kLayerHeight), px2 = coord(4, kLayerWidth), py2 = coord(5, kLayerHeight);

  auto refill = [&](std::vector<BYTE>* pixels, int* result, bool noClip) {
    CTiledImage layer;
    layer.Create(kLayerWidth, kLayerHeight, 8, 7);
    COutlineEngine engine;
    engine.m_pImage = &layer;
    engine.m_bNoClip = noClip;
    engine.m_marks.SetRect(0, 0, kLayerWidth, kLayerHeight);
    int x0 = px0, y0 = py0, x1 = px1, y2 = py2;
    *result = RefillFromVectorFile(engine, f, &x0, &y0, &x1, py1, px2, &y2);
    Check(*result == 0 || *result == -1, "a result other than 0 and -1");
    Check(app.m_bRegionValid == TRUE, "the selection flag not given back");
    if (*result == 0 && !(x0 == px0 && y0 == py0 && x1 == px1 && y2 == py2))
      Check(x0 <= x1 && y0 <= y2, "a box whose corners are exchanged");
    *pixels = PixelsOf(layer);
  };
  std::vector<BYTE> first, second;
  int r1 = 0, r2 = 0;
  refill(&first, &r1, false);
  if (GetVectorFileKind(f) == 0)
    Check(r1 == -1 && first == std::vector<BYTE>(first.size(), 7), "a file the kind refuses painted");
  refill(&second, &r2, false);
  Check(r1 == r2 && first == second, "refilling twice painted differently");
  refill(&second, &r2, true);
  std::fclose(f);
  return 0;
}
