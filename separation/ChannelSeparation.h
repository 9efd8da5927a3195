#pragma once
// The Channel separation: each ticked channel of the CMYK, RGB, HSB and HLS
// models becomes a new 8-bit graded layer of that channel's value, and the
// single-channel preview over a display buffer.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <memory>
#include <vector>

class CPaintContext;

// The channels in the order their layers are made.
enum SeparationChannel
{
  kChanC,
  kChanM,
  kChanY,
  kChanK,
  kChanR,
  kChanG,
  kChanB,
  kChanS,    // HSV saturation
  kChanV,    // HSV value (the "B" of the HSB row)
  kChanL,    // HSL lightness
  kChanCount
};

enum SeparationModel
{
  kModelCmyk,
  kModelRgb,
  kModelHsb,
  kModelHls,
  kModelCount
};

constexpr unsigned ChannelBit(int channel)
{
  return 1u << channel;
}
// The channels that belong to a model, as a mask.
unsigned ModelChannels(int model);

// Every channel's value of a stored pixel (0x00RRGGBB), through pc's CMYK.
void ChannelValues(const CPaintContext& pc, DWORD stored, BYTE out[kChanCount]);
// Only the channels of one model (the others of out stay as they were): a
// pass converts each pixel once for its model alone.
void ModelValues(const CPaintContext& pc, int model, DWORD stored, BYTE out[kChanCount]);
// The model a channel belongs to.
int ChannelModel(int channel);
// Palette entry i and layer colour of a channel's layer.
RGBQUAD ChannelPaletteEntry(int channel, int i);
COLORREF ChannelLayerColour(int channel);

// One colour-model pass over src for the ticked channels of that model; the
// layers come back in channel order. An empty result when nothing of the
// model is ticked or src is neither 8 nor 24 bits. Esc throws
// IDS_USER_BREAK.
std::vector<std::unique_ptr<CTiledImage>> SeparateChannelModel(CTiledImage& src, int model, unsigned ticked,
                                                               const CPaintContext& pc);

// The single-channel preview: rewrites each 24-bit pixel or each palette
// entry of an 8-bit buffer to show channel alone.
void RenderChannelPreview(int channel, const CPaintContext& pc, BITMAPINFO* info, BYTE* bits);
