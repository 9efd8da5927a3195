#pragma once
// The colour filter: splits a layer into an 8-bit grey black plate and a
// 24-bit colour layer with that black taken out. The black comes from a CMYK
// conversion with black-generation tables of the filter's own (the global
// paint context's stay untouched), reduced by one of three curves.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <memory>

enum BlackCurve
{
  kBlackAll,    // the identity
  kBlackMiddle, // halfway between All and Less
  kBlackLess    // the fixed lightening table
};

// The "Less" curve, indexed by 255 minus the black ink.
extern const BYTE kBlackLessTable[256];

class CColorFilter
{
public:
  CColorFilter();
  // Black generation starting at percent (under-colour removal 100 %).
  void SetGrayscale(int percent);
  int GetGrayscale() const { return m_nGrayscale; }
  void SetCurve(int curve);
  int GetCurve() const { return m_nCurve; }

  // The black-plate value of a stored pixel (0x00RRGGBB): 0 full black,
  // 255 no black.
  BYTE Black(DWORD stored) const;

  // Each 24-bit pixel or 8-bit palette entry becomes the grey of its black.
  void RenderPreview(BITMAPINFO* info, BYTE* bits) const;

  struct Result
  {
    std::unique_ptr<CTiledImage> blackPlate; // 8-bit grey ramp, layer colour black
    std::unique_ptr<CTiledImage> colour;     // 24-bit, the black lifted out
  };
  // Sources of other depths than 8 and 24 bits are refused (empty result).
  // Esc throws IDS_USER_BREAK and nothing is returned.
  Result Separate(CTiledImage& src) const;

private:
  int m_nGrayscale = 0;
  int m_nCurve = kBlackAll;
  BYTE m_abBlackGeneration[256];
  BYTE m_abUnderColorRemoval[256];
  BYTE m_aBlackMap[256];
  // Black() by the largest byte of a pixel, which alone decides it.
  BYTE m_aBlackOfTop[256];
  void BuildBlackOfTop();
};
