#pragma once
// What the fills of traced regions share: the layer's protected colours
// switched off while the region is painted, and a colour given to
// CRegionTracer::TraceToBoundary as a 24-bit layer's boundary value.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

// Switches the layer's protected-colour mode off for the fill and puts it
// back however the fill ends.
class CColorMaskOff
{
public:
  explicit CColorMaskOff(CTiledImage& layer) : m_layer(layer), m_nSaved(layer.m_nColorMaskMode)
  {
    layer.m_nColorMaskMode = 0;
  }
  ~CColorMaskOff() { m_layer.m_nColorMaskMode = m_nSaved; }
  CColorMaskOff(const CColorMaskOff&) = delete;
  CColorMaskOff& operator=(const CColorMaskOff&) = delete;

private:
  CTiledImage& m_layer;
  int m_nSaved;
};

// A colour as the tracer compares 24-bit pixels: 0x00RRGGBB.
inline DWORD TracerColorValue(COLORREF cr)
{
  return (DWORD{GetRValue(cr)} << 16) | (DWORD{GetGValue(cr)} << 8) | GetBValue(cr);
}
