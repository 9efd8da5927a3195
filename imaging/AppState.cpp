/*
 * Keeps one unowned pointer to the installed state; AppState() falls back to a function-local
 * static, and a dying state uninstalls itself.
 */
#include "imaging/AppState.h"

namespace {
CAppState& DefaultState()
{
  static CAppState state;
  return state;
}
CAppState* g_pAppState = nullptr;
} // namespace

CAppState::~CAppState()
{
  if (g_pAppState == this)
    g_pAppState = nullptr;
}

void CAppState::AllocateScreenBuffer(int bytes)
{
  // Earlier copies of m_pScreenBuf become invalid.
  m_screenBuf = bytes > 0 ? std::make_unique<BYTE[]>(bytes) : nullptr;
  m_pScreenBuf = m_screenBuf.get();
  m_nScreenBufSize = bytes > 0 ? bytes : 0;
}

CAppState& AppState()
{
  return g_pAppState ? *g_pAppState : DefaultState();
}

void SetAppState(CAppState* state)
{
  g_pAppState = state;
}
