/*
 * Keeps the print jobs in one vector and lets a single job or reservation hold the device at a
 * time. Public calls take m_mutex and then work through FindLocked and PickLocked, which expect it
 * to be held already. A print runs from BeginPrint through SetProgress to EndPrint, and m_nCurrent
 * ties these together by id, not by pointer, so jobs may be added or erased meanwhile. Ids also
 * set the automatic print order, while the vector keeps the order of arrival.
 */
#include "rip/RipJobQueue.h"

#include <algorithm>

int CRipJobQueue::Add(CRipJob job)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  int largest = 0;
  for (const CRipJob& j : m_jobs)
    largest = std::max(largest, j.m_nId);
  job.m_nId = largest + 1;
  job.m_nState = RIPJOB_WAITING;
  job.m_nCurrentCopy = job.m_nPercent = job.m_nPreviewRow = 0;
  m_jobs.insert(m_jobs.begin(), std::move(job));
  return m_jobs.front().m_nId;
}

// The pointer goes into m_jobs, so it holds only under the lock and until the next insert or
// erase.
CRipJob* CRipJobQueue::FindLocked(int id)
{
  auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const CRipJob& j) { return j.m_nId == id; });
  return it == m_jobs.end() ? nullptr : &*it;
}

std::optional<CRipJob> CRipJobQueue::Find(int id) const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // The cast is needed because FindLocked is not const; the job is only read, and the caller gets
  // a copy that outlives the lock.
  if (const CRipJob* job = const_cast<CRipJobQueue*>(this)->FindLocked(id))
    return *job;
  return std::nullopt;
}

int CRipJobQueue::GetJobState(int id) const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  const CRipJob* job = const_cast<CRipJobQueue*>(this)->FindLocked(id);
  return job ? job->m_nState : 0;
}

std::vector<CRipJob> CRipJobQueue::Jobs() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_jobs;
}

bool CRipJobQueue::Empty() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_jobs.empty();
}

bool CRipJobQueue::SetState(int id, int state)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  CRipJob* job = FindLocked(id);
  if (!job || job->m_nState == RIPJOB_PRINTING || state == RIPJOB_PRINTING || job->m_nState == state)
    return false;
  job->m_nState = state;
  return true;
}

bool CRipJobQueue::Delete(int id)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  CRipJob* job = FindLocked(id);
  if (!job || job->m_nState == RIPJOB_PRINTING || id == m_nCurrent)
    return false;
  // The pointer's distance from data() is the job's index, which erase needs as an iterator.
  m_jobs.erase(m_jobs.begin() + (job - m_jobs.data()));
  return true;
}

bool CRipJobQueue::RaiseJob(int id)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  CRipJob* job = FindLocked(id);
  if (!job || id <= 1)
    return false;
  // Only ids are swapped, not places in the vector. Raising 5 turns job 4 into 5 first; for a
  // moment two jobs have id 5, so the pointer found earlier is used to set the raised one to 4.
  if (CRipJob* other = FindLocked(id - 1))
    other->m_nId = id;
  job->m_nId = id - 1;
  // The current job is known by id alone, so m_nCurrent must follow the swap or EndPrint would end
  // the other job.
  if (m_nCurrent == id)
    m_nCurrent = id - 1;
  else if (m_nCurrent == id - 1)
    m_nCurrent = id;
  return true;
}

int CRipJobQueue::PickLocked() const
{
  int best = 0;
  for (const CRipJob& j : m_jobs)
    if (j.m_nState == RIPJOB_WAITING && j.m_nId < RIPJOB_AUTO_LIMIT && (best == 0 || j.m_nId < best))
      best = j.m_nId;
  return best;
}

int CRipJobQueue::PickNextJob() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nCurrent ? m_nCurrent : PickLocked();
}

std::optional<CRipJob> CRipJobQueue::BeginPrint(int id)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_nCurrent || m_bReserved)
    return std::nullopt;
  // Ids start at 1, so when PickLocked finds nothing its 0 matches no job.
  CRipJob* job = FindLocked(id ? id : PickLocked());
  if (!job)
    return std::nullopt;
  m_nCurrent = job->m_nId;
  job->m_nState = RIPJOB_PRINTING;
  job->m_nCurrentCopy = job->m_nPercent = job->m_nPreviewRow = 0;
  return *job;
}

void CRipJobQueue::EndPrint(bool complete)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  if (CRipJob* job = FindLocked(m_nCurrent))
  {
    if (complete)
      m_jobs.erase(m_jobs.begin() + (job - m_jobs.data()));
    else
    {
      // The job keeps its id, so an automatic pick may choose it again.
      job->m_nState = RIPJOB_WAITING;
      job->m_nCurrentCopy = job->m_nPercent = job->m_nPreviewRow = 0;
    }
  }
  m_nCurrent = 0;
}

int CRipJobQueue::GetCurrentJob() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nCurrent;
}

bool CRipJobQueue::IsPrinting() const
{
  // GetCurrentJob takes the lock; locking here too would lock a non-recursive mutex twice.
  return GetCurrentJob() != 0;
}

bool CRipJobQueue::ReserveDevice()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_nCurrent || m_bReserved)
    return false;
  m_bReserved = true;
  return true;
}

void CRipJobQueue::ReleaseDevice()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bReserved = false;
}

bool CRipJobQueue::SetProgress(int copy, int percent, int previewRow)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  CRipJob* job = FindLocked(m_nCurrent);
  if (!job)
    return false;
  job->m_nCurrentCopy = copy;
  job->m_nPercent = percent;
  job->m_nPreviewRow = previewRow;
  return true;
}

std::vector<unsigned> RipJobMenuGreyed(int state, bool printing)
{
  std::vector<unsigned> greyed;
  switch (state)
  {
  case RIPJOB_WAITING:
    greyed = {ID_RIPJOB_CONTINUE};
    break;
  case RIPJOB_PRINTING:
    greyed = {ID_RIPJOB_CONTINUE, ID_RIPJOB_DELETE, ID_RIPJOB_CANCEL, ID_RIPJOB_UPGRADE};
    break;
  case RIPJOB_CANCEL:
    greyed = {ID_RIPJOB_CANCEL};
    break;
  default:
    break;
  }
  if (printing)
    greyed.push_back(ID_RIPJOB_PRINT);
  return greyed;
}
