#pragma once
// CAdjustMap: what an adjustment tool does to pixels, in the four forms the
// preview walk and the block commit meet:
//  - 24-bit pixels (B, G, R bytes) of a layer or of the display buffer;
//  - index bytes of a grey-ramp layer as the display shows them (the index
//    read as a level);
//  - index bytes of a grey-ramp layer as the commit writes them (a tool may
//    go through the ramp's levels, see CLevelsMap);
//  - the 256 entries of a palette (other 8-bit layers and the display
//    palette of 1- and 8-bit layers).
// A map that handles only some depths says so with Handles().
#include "platform/core/Types.h"

class CTiledImage;

enum class AdjustKind
{
  Pixels24,    // 24-bit layer: pixels
  GreyRamp,    // 8-bit layer with m_nSepType 2: index bytes
  Palette,     // other 8-bit and 1-bit layers: the palette
};

// How a layer is adjusted; 1-bit layers change only in the preview.
AdjustKind AdjustKindOf(const CTiledImage& image);

class CAdjustMap
{
public:
  virtual ~CAdjustMap() = default;
  virtual BOOL Handles(AdjustKind /*kind*/) const { return TRUE; }
  // count pixels of B, G, R bytes in place.
  virtual void MapPixels(BYTE* bgr, int count) const = 0;
  // count index bytes of a grey-ramp layer in the display buffer.
  virtual void MapDisplayIndices(BYTE* indices, int count) const { MapIndices(indices, count); }
  // count index bytes of a grey-ramp layer as the commit changes them.
  virtual void MapIndices(BYTE* indices, int count) const = 0;
  virtual void MapPalette(RGBQUAD* palette, int count) const = 0;
};

// The channel selection of the levels and curves dialogs.
constexpr int ADJUST_CHANNEL_ALL = 0;
constexpr int ADJUST_CHANNEL_RED = 1;
constexpr int ADJUST_CHANNEL_GREEN = 2;
constexpr int ADJUST_CHANNEL_BLUE = 3;

// A 256-entry tone table applied to the chosen components; grey-ramp index
// bytes go through the table itself whatever the channel.
class CToneTableMap : public CAdjustMap
{
public:
  CToneTableMap() = default;
  CToneTableMap(const BYTE table[256], int channel) { Set(table, channel); }
  void Set(const BYTE table[256], int channel);
  void MapPixels(BYTE* bgr, int count) const override;
  void MapIndices(BYTE* indices, int count) const override;
  void MapPalette(RGBQUAD* palette, int count) const override;
  const BYTE* Table() const { return m_abTable; }

protected:
  BYTE m_abTable[256] = {};
  // Per stored component B, G, R: the tone table or the identity.
  BYTE m_abComponent[3][256] = {};
};
