/*
 * Decides by depth and separation type how a layer is adjusted, and applies a 256-entry tone table
 * to its bytes. Set prepares one lookup table per colour component, so the mapping methods need no
 * channel test. It must run before any mapping, because a default-constructed table turns every
 * value into 0.
 */
#include "adjust/AdjustMap.h"

#include "imaging/TiledImage.h"

AdjustKind AdjustKindOf(const CTiledImage& image)
{
  if (image.m_nBits == 24)
    return AdjustKind::Pixels24;
  if (image.m_nBits == 8 && image.m_nSepType == 2)
    return AdjustKind::GreyRamp;
  return AdjustKind::Palette;
}

void CToneTableMap::Set(const BYTE table[256], int channel)
{
  for (int v = 0; v < 256; ++v)
  {
    m_abTable[v] = table[v];
    // Stored order is B, G, R: red is component 2, blue component 0.
    m_abComponent[0][v] = channel == ADJUST_CHANNEL_ALL || channel == ADJUST_CHANNEL_BLUE ? table[v] : BYTE(v);
    // With ADJUST_CHANNEL_RED and table[10] = 40, blue and green keep the identity, so the pixel
    // 10, 10, 10 becomes 10, 10, 40 in stored order.
    m_abComponent[1][v] = channel == ADJUST_CHANNEL_ALL || channel == ADJUST_CHANNEL_GREEN ? table[v] : BYTE(v);
    m_abComponent[2][v] = channel == ADJUST_CHANNEL_ALL || channel == ADJUST_CHANNEL_RED ? table[v] : BYTE(v);
  }
}

void CToneTableMap::MapPixels(BYTE* bgr, int count) const
{
  for (int i = 0; i < count; ++i, bgr += 3)
  {
    bgr[0] = m_abComponent[0][bgr[0]];
    bgr[1] = m_abComponent[1][bgr[1]];
    bgr[2] = m_abComponent[2][bgr[2]];
  }
}

void CToneTableMap::MapIndices(BYTE* indices, int count) const
{
  for (int i = 0; i < count; ++i)
    indices[i] = m_abTable[indices[i]];
}

void CToneTableMap::MapPalette(RGBQUAD* palette, int count) const
{
  for (int i = 0; i < count; ++i)
  {
    palette[i].rgbBlue = m_abComponent[0][palette[i].rgbBlue];
    palette[i].rgbGreen = m_abComponent[1][palette[i].rgbGreen];
    palette[i].rgbRed = m_abComponent[2][palette[i].rgbRed];
  }
}
