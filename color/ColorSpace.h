#pragma once
// The screen colours of ink mixtures and Lab values, over Little CMS: CMYK
// through the program's default CMYK output profile
// (<program folder>/profile/output/DefaultCMYK.icm) to sRGB, Lab from the
// built-in Lab profile (D50) to sRGB. Results are blue, green, red: the order
// palette entries and 24-bit rows store.
//
// One converter serves the program (GetColSpacePoint); its transforms are
// built on first use and shared read-only. Without the CMYK profile, CMYK
// falls back to the plain model 255 - min(255, ink + black) per channel.
#include "platform/core/Types.h"

#include <memory>
#include <string>

struct tgCMYK
{
  BYTE c, m, y, k; // 255 = no ink, 0 = full ink
};
struct tgLab
{
  BYTE L;          // 0..255 for L* 0..100
  signed char a, b;
};
struct tgRGB
{
  BYTE blue, green, red;
};

class CColorSpace
{
public:
  // The program's converter; never null.
  static CColorSpace* GetColSpacePoint();

  CColorSpace();
  virtual ~CColorSpace();
  CColorSpace(const CColorSpace&) = delete;
  CColorSpace& operator=(const CColorSpace&) = delete;

  void CmykToRgb(tgCMYK cmyk, tgRGB& rgb);
  void LabToRgb(tgLab lab, tgRGB& rgb);

private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};
