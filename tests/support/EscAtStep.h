#pragma once
// A progress backend that cancels the chosen step of every progress display,
// as Esc would.
#include "platform/core/TimedProgress.h"

class CEscAtStep : public CProgressBackend
{
public:
  explicit CEscAtStep(int step) : m_nStep(step) { m_pOld = SetProgressBackend(this); }
  ~CEscAtStep() override { SetProgressBackend(m_pOld); }
  CEscAtStep(const CEscAtStep&) = delete;
  CEscAtStep& operator=(const CEscAtStep&) = delete;
  void Begin(CTimedProgressCtrl*) override { m_nSteps = 0; }
  int Step(CTimedProgressCtrl*) override { return ++m_nSteps == m_nStep ? VK_ESCAPE : 0; }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nStep;
  int m_nSteps = 0;
  CProgressBackend* m_pOld;
};
