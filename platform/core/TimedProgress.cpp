/*
 * Connects a running operation to whichever display is installed, the thread's own backend taking
 * precedence over the program-wide one. Each progress object reports its start, steps and end to
 * it and is counted on its thread while it lives.
 */
#include "platform/core/TimedProgress.h"

#include "platform/core/StringIds.h"

#include <atomic>

namespace {
std::atomic<CProgressBackend*> g_pProgressBackend{nullptr};
thread_local CProgressBackend* t_pThreadProgressBackend = nullptr;
thread_local int t_nRunning = 0;
} // namespace

CProgressBackend* SetProgressBackend(CProgressBackend* backend)
{
  return g_pProgressBackend.exchange(backend);
}

CProgressBackend* SetThreadProgressBackend(CProgressBackend* backend)
{
  CProgressBackend* old = t_pThreadProgressBackend;
  t_pThreadProgressBackend = backend;
  return old;
}

// The backend is chosen once, so Begin, Step and End reach the same one even if another is
// installed meanwhile; it must outlive this object.
CTimedProgressCtrl::CTimedProgressCtrl(int total, const char* caption)
  : m_nTotal(total == 0 ? 2147483647 : total),
    m_pszCaption(caption),
    m_pBackend(t_pThreadProgressBackend ? t_pThreadProgressBackend : g_pProgressBackend.load())
{
  if (m_pBackend)
    m_pBackend->Begin(this);
  ++t_nRunning;
}

CTimedProgressCtrl::~CTimedProgressCtrl()
{
  if (m_pBackend)
    m_pBackend->End(this);
  --t_nRunning;
}

int CTimedProgressCtrl::RunningOnThisThread()
{
  return t_nRunning;
}

int CTimedProgressCtrl::Step(int position)
{
  m_nPosition = position;
  return m_pBackend ? m_pBackend->Step(this) : 0;
}

void StepOrBreak(CTimedProgressCtrl& progress, int position)
{
  if (progress.Step(position) == VK_ESCAPE)
    throw IDS_USER_BREAK;
}
