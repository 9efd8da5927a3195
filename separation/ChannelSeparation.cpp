#include "separation/ChannelSeparation.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "separation/SeparationCommon.h"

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

void ChannelValues(const CPaintContext& pc, DWORD stored, BYTE out[kChanCount])
{
  for (int model = 0; model < kModelCount; ++model)
    ModelValues(pc, model, stored, out);
}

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
      channels[n++] = c;
      auto layer = NewSeparatedLayer(src, 8);
      for (int i = 0; i < 256; ++i)
        layer->m_pPalette[i] = ChannelPaletteEntry(c, i);
      MarkGradedLayer(layer.get(), ChannelLayerColour(c));
      layers.push_back(std::move(layer));
    }

  BYTE table[256][kChanCount];
  if (src.m_nBits == 8)
    for (int k = 0; k < 256; ++k)
    {
      const RGBQUAD& e = src.m_pPalette[k];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      ModelValues(pc, model, StoredPixelOf(bgr), table[k]);
    }

  std::vector<BYTE> in;
  std::vector<std::vector<BYTE>> out(n);
  ForEachSourceBlock(src, [&](int x, int y, int w, int h) {
    const size_t count = static_cast<size_t>(w) * h;
    for (auto& o : out)
      o.resize(count);
    in.resize(count * src.GetBytesPerPixel());
    src.GetRect(x, y, w, h, in.data(), src.m_nBits == 24 ? 0xFFFFFF : 0xFF);
    BYTE values[kChanCount];
    for (size_t i = 0; i < count; ++i)
    {
      const BYTE* v = values;
      if (src.m_nBits == 24)
        ModelValues(pc, model, StoredPixelOf(&in[i * 3]), values);
      else
        v = table[in[i]];
      for (int c = 0; c < n; ++c)
        out[c][i] = v[channels[c]];
    }
    for (int c = 0; c < n; ++c)
      layers[c]->PutRect(x, y, w, h, out[c].data());
  });
  return layers;
}

void RenderChannelPreview(int channel, const CPaintContext& pc, BITMAPINFO* info, BYTE* bits)
{
  const BITMAPINFOHEADER& hdr = info->bmiHeader;
  const int model = ChannelModel(channel);
  const auto rewrite = [&](BYTE* bgr) {
    BYTE values[kChanCount];
    ModelValues(pc, model, StoredPixelOf(bgr), values);
    const BYTE v = values[channel];
    switch (channel)
    {
    case kChanR: bgr[0] = bgr[1] = 0; break;
    case kChanG: bgr[0] = bgr[2] = 0; break;
    case kChanB: bgr[1] = bgr[2] = 0; break;
    default: {
      const RGBQUAD e = ChannelPaletteEntry(channel, v);
      bgr[0] = e.rgbBlue, bgr[1] = e.rgbGreen, bgr[2] = e.rgbRed;
    }
    }
  };
  if (hdr.biBitCount == 8)
  {
    const int entries = hdr.biClrUsed ? static_cast<int>(hdr.biClrUsed) : 256;
    for (int i = 0; i < entries; ++i)
      rewrite(&info->bmiColors[i].rgbBlue);
    return;
  }
  if (hdr.biBitCount != 24)
    return;
  const int stride = DibStride(hdr), rows = DibRows(hdr);
  for (int y = 0; y < rows; ++y)
  {
    BYTE* row = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < hdr.biWidth; ++x)
      rewrite(row + x * 3);
  }
}
