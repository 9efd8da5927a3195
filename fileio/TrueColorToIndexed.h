#pragma once
// CTrueColorToIndexed: turns a 24-bit image into an 8-bit palette image of the
// same size. The palette is the fixed standard palette (8 red, 8 green and 4
// blue levels) or an adaptive palette of up to m_nColors colours clustered
// from the image's colour histogram (CPaletteQuantizer); it is sorted by hue,
// then every pixel is mapped to its nearest entry, directly or with Burkes
// error diffusion along serpentine rows. The dialog that asks for the three
// settings is the GUI's (fileio/gui/TrueColorToIndexedDlg).
//
// Esc in any of the three progress windows throws IDS_USER_BREAK.
#include "fileio/PaletteQuantizer.h"
#include "imaging/TiledImage.h"

#include <vector>

class CTrueColorToIndexed : public CPaletteQuantizer
{
public:
  CTrueColorToIndexed() = default;

  // source 24-bit, target 8-bit of the same size: the target's palette and
  // rows are filled.
  void Convert(CTiledImage* source, CTiledImage* target);

  void BuildStandardPalette();
  void BuildAdaptivePalette(CTiledImage* source);
  void MapNearest(CTiledImage* source, CTiledImage* target);
  void MapDithered(CTiledImage* source, CTiledImage* target);

  // The settings (the dialog's values).
  int m_nColors = 230;    // wanted colours of an adaptive palette, 1..256
  BOOL m_bDither = TRUE;
  int m_nPaletteType = 0; // 0 adaptive, 1 standard

  // The lookup cache of the last mapping: one byte per quantised colour key,
  // 0 empty, else a palette index.
  std::vector<BYTE> m_Lookup;
};
