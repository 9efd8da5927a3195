#pragma once
// Screens built for tests: the parameters that pick a builder, generated at
// 600 dpi with a fixed sand seed.
#include "halftone/Screening.h"

#include <memory>

struct SCREENSETUP
{
  int method;
  double angle;
  double lpi;
  int reverse;
  int shape;
};

inline std::unique_ptr<CScreening> MakeScreen(const SCREENSETUP& c, int mode = 0)
{
  auto s = std::make_unique<CScreening>();
  s->m_nMethod = c.method;
  s->m_dAngle = c.angle;
  s->m_dLpi = c.lpi;
  s->m_bAutoReverse = c.reverse;
  s->m_nDotShape = c.shape;
  s->m_nSandSizeMin = 5;
  s->SetRandomSeed(3);
  s->Generate(mode);
  return s;
}
