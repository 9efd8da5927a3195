/*
 * Serves scripted values without advancing the sequence; from state 1 the first computed value is
 * 41 (2745024 >> 16).
 */
#include "imaging/ProgramRandom.h"

int CProgramRandom::Next()
{
  if (!m_script.empty())
  {
    const int v = m_script.front();
    m_script.pop_front();
    return v;
  }
  m_nState = m_nState * 214013u + 2531011u;
  return static_cast<int>((m_nState >> 16) & 0x7FFF);
}

CProgramRandom& ProgramRandom()
{
  static CProgramRandom generator;
  return generator;
}
