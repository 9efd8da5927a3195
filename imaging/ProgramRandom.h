#pragma once
// The program's own generator in place of the C library's rand()/srand():
// values 0..32767 from a 32-bit linear congruential sequence, seeded by its
// users (the air brush with the time, its sand texture with its settings).
// It is separate from the paint context's sequence, so the two never take
// numbers from each other. Tests seed it, or script the next values to
// drive one exact path. User-interface thread only.
#include <deque>
#include <vector>

class CProgramRandom
{
public:
  void Seed(unsigned seed)
  {
    m_nState = seed;
    m_script.clear();
  }
  // The next value 0..32767: a scripted one first, else the sequence's.
  int Next();
  // The values the next calls of Next() answer, in order.
  void Script(const std::vector<int>& values) { m_script.insert(m_script.end(), values.begin(), values.end()); }

private:
  unsigned m_nState = 1;
  std::deque<int> m_script;
};

CProgramRandom& ProgramRandom();
