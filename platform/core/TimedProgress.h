#pragma once
// The progress display of long operations on the user-interface thread, and
// their cancel point. An operation keeps one on the stack, calls Step with its
// position inside the loop and throws IDS_USER_BREAK when Step returns
// VK_ESCAPE. Drawing belongs to the GUI, which installs a backend; without one
// (headless engine, tests) Step never cancels.
#include "platform/core/Types.h"

class CTimedProgressCtrl;

class CProgressBackend
{
public:
  virtual ~CProgressBackend() = default;
  virtual void Begin(CTimedProgressCtrl* progress) = 0;
  // VK_ESCAPE when the user asked to cancel, else 0.
  virtual int Step(CTimedProgressCtrl* progress) = 0;
  virtual void End(CTimedProgressCtrl* progress) = 0;
};

// The backend every new CTimedProgressCtrl reports to; nullptr for none.
// Returns the previous one.
CProgressBackend* SetProgressBackend(CProgressBackend* backend);

// The backend of CTimedProgressCtrl objects made on the calling thread, in
// place of the program-wide one; nullptr goes back to the program-wide one.
// A worker thread installs its own (CWorkerThread does) so that its progress
// never reaches the user-interface thread's display. Returns the previous one.
CProgressBackend* SetThreadProgressBackend(CProgressBackend* backend);

class CTimedProgressCtrl
{
public:
  // total 0 means 2147483647; caption may be null and must outlive the object.
  CTimedProgressCtrl(int total, const char* caption);
  ~CTimedProgressCtrl();
  CTimedProgressCtrl(const CTimedProgressCtrl&) = delete;
  CTimedProgressCtrl& operator=(const CTimedProgressCtrl&) = delete;

  int Step(int position);

  // How many progress controls live on the calling thread: a long operation
  // is running there (whose steps may let pending events run).
  static int RunningOnThisThread();

  int GetTotal() const { return m_nTotal; }
  int GetPosition() const { return m_nPosition; }
  const char* GetCaption() const { return m_pszCaption; }

private:
  int m_nTotal;
  int m_nPosition = 0;
  const char* m_pszCaption;
  CProgressBackend* m_pBackend;
};

// Steps the progress and throws IDS_USER_BREAK on Esc: the common loop body.
void StepOrBreak(CTimedProgressCtrl& progress, int position);
