#pragma once
// CPaletteMerger: one common palette for one or two 8-bit images whose
// palettes differ. The colours their pixels use are taken as they are when
// there are no more than wanted, else counted and reduced to the wanted
// number by the clustering of CPaletteQuantizer; then sorted by hue;
// the reserved byte of every entry of each image's own palette then holds
// the index of the nearest new colour, through which the callers remap the
// pixels before they install the new palette.
#include "fileio/PaletteQuantizer.h"
#include "imaging/TiledImage.h"

class CPaletteMerger : public CPaletteQuantizer
{
public:
  CPaletteMerger() = default;

  // Does nothing unless image1 is 8-bit and image2, when given, too.
  // Afterwards palette[0 .. m_nPaletteLen - 1] holds the new colours sorted
  // by hue (reserved 0), later entries 255, 255, 255 with reserved 255, and
  // the reserved byte of each entry of both images' palettes the index of
  // its nearest new colour (the lowest index wins ties). Esc throws
  // IDS_USER_BREAK; a failed allocation throws the memory exception and
  // changes no palette.
  void Merge(CTiledImage* image1, CTiledImage* image2, int wanted, RGBQUAD palette[256]);
  void BuildPalette(CTiledImage* image1, CTiledImage* image2);

private:
  // When the images' pixels use at most m_nWanted distinct colours, those
  // exact colours become the palette and true is returned.
  bool TakeExactColors(CTiledImage* const images[2], CTimedProgressCtrl& progress);
  // The nearest new colour into the reserved byte of each of the 256
  // entries.
  void MapEntries(RGBQUAD* entries) const;
};
