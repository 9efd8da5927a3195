/*
 * Splits an image into 8-bit layers, one per colour channel, and renders a preview of a single
 * channel in place. Both convert pixels by colour model, choosing a function from a table indexed
 * by model, so that the inner loops carry no test of the model. 24-bit pixels go through
 * FastModelValues, while the palette of an 8-bit source is converted once by ModelValues and then
 * looked up. Layers and preview take their colours from ChannelPaletteEntry, so a change there
 * shows in both.
 */
#include "separation/ChannelSeparation.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "separation/PixelConvert.h"
#include "separation/SeparationCommon.h"

#include <algorithm>
#include <cstring>

unsigned ModelChannels(int model)
{
  switch (model)
  {
  case kModelCmyk: return ChannelBit(kChanC) | ChannelBit(kChanM) | ChannelBit(kChanY) | ChannelBit(kChanK);
  case kModelRgb: return ChannelBit(kChanR) | ChannelBit(kChanG) | ChannelBit(kChanB);
  case kModelHsb: return ChannelBit(kChanS) | ChannelBit(kChanV);
  case kModelHls: return ChannelBit(kChanL);
  default: return 0;
  }
}

int ChannelModel(int channel)
{
  // The comparisons rely on the enum keeping the channels of a model together, in the order CMYK,
  // RGB, HSB, HLS.
  return channel <= kChanK ? kModelCmyk : channel <= kChanB ? kModelRgb : channel <= kChanV ? kModelHsb : kModelHls;
}

void ModelValues(const CPaintContext& pc, int model, DWORD stored, BYTE out[kChanCount])
{
  switch (model)
  {
  case kModelCmyk: pc.RgbToCmyk(stored, out); break;
  case kModelRgb:
    out[kChanR] = static_cast<BYTE>(stored >> 16);
    out[kChanG] = static_cast<BYTE>(stored >> 8);
    out[kChanB] = static_cast<BYTE>(stored);
    break;
  case kModelHsb: {
    int hsv[3];
    RgbToHsv(stored, hsv);
    out[kChanS] = static_cast<BYTE>(hsv[1]);
    out[kChanV] = static_cast<BYTE>(hsv[2]);
    break;
  }
  default: out[kChanL] = static_cast<BYTE>(GetLightness(stored)); break;
  }
}

namespace {

// ModelValues of a pixel's B, G, R bytes, inlined for the block and row loops.
template <int Model>
void FastModelValues(const CmykByMax& cmyk, const BYTE* bgr, BYTE out[kChanCount])
{
  // A formula changed here needs the same change in ModelValues, because 8-bit sources are
  // converted there and both depths should give the same layer. Lightness is the truncated middle
  // of the extremes: bytes 200, 100 and 51 give 251 / 2 = 125.
  if constexpr (Model == kModelCmyk)
    cmyk.Convert(bgr, out + kChanC);
  else if constexpr (Model == kModelRgb)
  {
    out[kChanR] = bgr[2];
    out[kChanG] = bgr[1];
    out[kChanB] = bgr[0];
  }
  else
  {
    const int top = std::max({bgr[0], bgr[1], bgr[2]}), bottom = std::min({bgr[0], bgr[1], bgr[2]});
    if constexpr (Model == kModelHsb)
    {
      out[kChanS] = static_cast<BYTE>(HsvSaturation(top, bottom));
      out[kChanV] = static_cast<BYTE>(top);
    }
    else
      out[kChanL] = static_cast<BYTE>((top + bottom) / 2);
  }
}

// The first channel of each model and how many it has, in channel order.
constexpr int kModelFirst[kModelCount] = {kChanC, kChanR, kChanS, kChanL};
// Each model's channels must stay consecutive in the enum: RGB starts at 4 and has 3, so the loops
// cover channels 4 to 6.
constexpr int kModelSize[kModelCount] = {4, 3, 2, 1};

// One 24-bit block of count pixels into the buffers of all of the model's
// channels (out is indexed by channel); fixed counts keep the stores
// unrolled and the row pointers in registers.
template <int Model>
void SeparateBlock(const CmykByMax& cmyk, const BYTE* in, size_t count, BYTE* const* out)
{
  constexpr int first = kModelFirst[Model], size = kModelSize[Model];
  BYTE* rows[size];
  // v and out are indexed by channel number, rows from 0 within the model, hence the offset by
  // first. Every channel of the model is written, ticked or not, so out needs a buffer for each.
  for (int j = 0; j < size; ++j)
    rows[j] = out[first + j];
  BYTE v[kChanCount];
  for (size_t i = 0; i < count; ++i, in += 3)
  {
    FastModelValues<Model>(cmyk, in, v);
    for (int j = 0; j < size; ++j)
      rows[j][i] = v[first + j];
  }
}

using BlockFn = void (*)(const CmykByMax&, const BYTE*, size_t, BYTE* const*);
constexpr BlockFn kSeparateBlock[kModelCount] = {SeparateBlock<kModelCmyk>, SeparateBlock<kModelRgb>,
                                                 SeparateBlock<kModelHsb>, SeparateBlock<kModelHls>};

// The preview of one channel over w pixels of B, G, R bytes; ramp holds the
// channel's palette.
template <int Model>
void PreviewPixels(const CmykByMax& cmyk, int channel, const RGBQUAD* ramp, BYTE* bgr, int w)
{
  BYTE values[kChanCount];
  for (int x = 0; x < w; ++x, bgr += 3)
  {
    FastModelValues<Model>(cmyk, bgr, values);
    // For red, green and blue, clearing the other two bytes gives the same colour as the ramp
    // without a lookup. The other channels read the value taken before the pixel is overwritten.
    switch (channel)
    {
    case kChanR: bgr[0] = bgr[1] = 0; break;
    case kChanG: bgr[0] = bgr[2] = 0; break;
    case kChanB: bgr[1] = bgr[2] = 0; break;
    default: {
      const RGBQUAD e = ramp[values[channel]];
      bgr[0] = e.rgbBlue, bgr[1] = e.rgbGreen, bgr[2] = e.rgbRed;
    }
    }
  }
}

using PreviewFn = void (*)(const CmykByMax&, int, const RGBQUAD*, BYTE*, int);
constexpr PreviewFn kPreviewPixels[kModelCount] = {PreviewPixels<kModelCmyk>, PreviewPixels<kModelRgb>,
                                                   PreviewPixels<kModelHsb>, PreviewPixels<kModelHls>};

} // namespace

void ChannelValues(const CPaintContext& pc, DWORD stored, BYTE out[kChanCount])
{
  // The models write separate entries of out, so together the calls fill the whole array.
  for (int model = 0; model < kModelCount; ++model)
    ModelValues(pc, model, stored, out);
}

// The initialisers run blue, green, red, reserved. The C, M and Y ramps go from the full ink
// colour at 0 to white at 255, whereas R, G and B go from black to the full colour; K, S, V and L
// share a plain grey ramp.
RGBQUAD ChannelPaletteEntry(int channel, int i)
{
  const BYTE v = static_cast<BYTE>(i);
  switch (channel)
  {
  case kChanC: return {255, 255, v, 0};
  case kChanM: return {255, v, 255, 0};
  case kChanY: return {v, 255, 255, 0};
  case kChanR: return {0, 0, v, 0};
  case kChanG: return {0, v, 0, 0};
  case kChanB: return {v, 0, 0, 0};
  default: return {v, v, v, 0};
  }
}

COLORREF ChannelLayerColour(int channel)
{
  switch (channel)
  {
  case kChanC: return RGB(0, 255, 255);
  case kChanM: return RGB(255, 0, 255);
  case kChanY: return RGB(255, 255, 0);
  case kChanK: return RGB(127, 127, 127);
  case kChanR: return RGB(255, 0, 0);
  case kChanG: return RGB(0, 255, 0);
  case kChanB: return RGB(0, 0, 255);
  default: return RGB(128, 128, 128);
  }
}

std::vector<std::unique_ptr<CTiledImage>> SeparateChannelModel(CTiledImage& src, int model, unsigned ticked,
                                                               const CPaintContext& pc)
{
  std::vector<std::unique_ptr<CTiledImage>> layers;
  // Bits of other models are dropped here. An unknown model has no channels and leaves the mask at
  // 0, so the return below also protects the later table lookups by model.
  const unsigned mask = ticked & ModelChannels(model);
  // A source of another depth would fill the layers from bytes that are no
  // colours; it is refused.
  if (!mask || (src.m_nBits != 8 && src.m_nBits != 24))
    return layers;
  int channels[kChanCount];
  int n = 0;
  for (int c = 0; c < kChanCount; ++c)
    if (mask & ChannelBit(c))
    {
      // channels[j] names the channel that layers[j] holds; the two lists grow together and the
      // block loop depends on that pairing.
      channels[n++] = c;
      auto layer = NewSeparatedLayer(src, 8);
      for (int i = 0; i < 256; ++i)
        layer->m_pPalette[i] = ChannelPaletteEntry(c, i);
      MarkGradedLayer(layer.get(), ChannelLayerColour(c));
      layers.push_back(std::move(layer));
    }

  // Only the columns of the requested model are filled, and only for an 8-bit source; the rest
  // stay uninitialised and must not be read.
  BYTE table[256][kChanCount];
  if (src.m_nBits == 8)
    for (int k = 0; k < 256; ++k)
    {
      const RGBQUAD& e = src.m_pPalette[k];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      ModelValues(pc, model, StoredPixelOf(bgr), table[k]);
    }

  const CmykByMax cmyk(pc);
  struct Scratch
  {
    std::vector<BYTE> in;
    std::vector<BYTE> out[kChanCount];
  };
  const int first = kModelFirst[model], size = kModelSize[model];
  // Blocks may run at the same time, so each call keeps its working bytes in the Scratch it is
  // given and only reads the shared table, cmyk and channels.
  ForEachSourceBlockThreaded<Scratch>(src, [&](int x, int y, int w, int h, Scratch& s) {
    const size_t count = static_cast<size_t>(w) * h;
    BYTE* outRows[kChanCount] = {};
    for (int c = first; c < first + size; ++c)
    {
      s.out[c].resize(count);
      outRows[c] = s.out[c].data();
    }
    s.in.resize(count * src.GetBytesPerPixel());
    src.GetRect(x, y, w, h, s.in.data(), src.m_nBits == 24 ? 0xFFFFFF : 0xFF);
    if (src.m_nBits == 24)
      kSeparateBlock[model](cmyk, s.in.data(), count, outRows);
    else
      for (int c = first; c < first + size; ++c)
        for (size_t i = 0; i < count; ++i)
          outRows[c][i] = table[s.in[i]][c];
    // The whole model was computed, but only ticked channels are stored. With green alone ticked,
    // channels[0] is 5 and just outRows[5] is written.
    for (int j = 0; j < n; ++j)
      layers[j]->PutRect(x, y, w, h, outRows[channels[j]]);
  });
  return layers;
}

void RenderChannelPreview(int channel, const CPaintContext& pc, BITMAPINFO* info, BYTE* bits)
{
  const BITMAPINFOHEADER& hdr = info->bmiHeader;
  const CmykByMax cmyk(pc);
  const PreviewFn preview = kPreviewPixels[ChannelModel(channel)];
  RGBQUAD ramp[256];
  for (int i = 0; i < 256; ++i)
    ramp[i] = ChannelPaletteEntry(channel, i);
  if (hdr.biBitCount == 8)
  {
    // A biClrUsed of 0 stands for the full 256 entries.
    const int entries = hdr.biClrUsed ? static_cast<int>(hdr.biClrUsed) : 256;
    // An RGBQUAD starts with blue, green and red, so an entry can pass as a one-pixel row. Its
    // reserved byte and the pixel indexes in bits stay untouched.
    for (int i = 0; i < entries; ++i)
      preview(cmyk, channel, ramp, &info->bmiColors[i].rgbBlue, 1);
    return;
  }
  if (hdr.biBitCount != 24)
    return;
  const int stride = DibStride(hdr), rows = DibRows(hdr);
  // Each row starts at a multiple of the stride, so padding bytes after the last pixel are never
  // converted.
  for (int y = 0; y < rows; ++y)
    preview(cmyk, channel, ramp, bits + static_cast<size_t>(y) * stride, hdr.biWidth);
}
