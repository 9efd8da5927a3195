/*
 * Runs a meter's worker thread and carries its results to the owner. StartThread sets the flags
 * and enters the derived ThreadProc, PublishRecord stores a record and posts a copy, and
 * Disconnect ends the worker. Posted calls hold only a weak link to the owner, so they can run
 * after the meter is gone.
 */
#include "color/ColorMeter.h"

#include <algorithm>

CColorMeter::~CColorMeter()
{
  // ThreadProc belongs to the derived class, whose destructor must already have called Disconnect:
  // its members are gone by now.
  Disconnect();
  // Posted results that have not run yet find no owner.
  m_link->owner = nullptr;
}

void CColorMeter::SetOwner(MeterOwner owner)
{
  m_bHasOwner = static_cast<bool>(owner);
  m_link->owner = std::move(owner);
}

METERRECORD CColorMeter::GetRecord()
{
  auto lock = LockRecord();
  return m_record;
}

bool CColorMeter::StartThread()
{
  // The thread stays joinable after ThreadProc returns, so a new start needs Disconnect first.
  if(m_worker.joinable())
    return false;
  m_wake.bRunning = true;
  m_bWorkerEnded = false;
  try
  {
    m_worker = std::thread([this] {
      try
      {
        ThreadProc();
      }
      catch(...)
      {
        // A worker ends quietly; the meter stays connected until Disconnect.
      }
      m_bWorkerEnded = true;
    });
  }
  catch(const std::system_error&)
  {
    m_wake.bRunning = false;
    m_bWorkerEnded = true;
    return false;
  }
  return true;
}

long CColorMeter::WritePort(const void* bytes, size_t length) { return m_port.Write(bytes, length); }

void CColorMeter::Write(const void* bytes, int length)
{
  const char* p = static_cast<const char*>(bytes);
  size_t left = length > 0 ? static_cast<size_t>(length) : 0;
  // A short write goes on from where it stopped: of 10 bytes with 4 sent, the next attempt gets 6.
  for(int attempt = 0; attempt < WRITE_ATTEMPTS; ++attempt)
  {
    long written = WritePort(p, left);
    if(written > 0)
    {
      size_t n = std::min(static_cast<size_t>(written), left);
      p += n;
      left -= n;
    }
    if(left == 0)
      return;
  }
  throw 1;
}

void CColorMeter::Disconnect()
{
  if(m_worker.joinable())
  {
    m_wake.Stop();
    m_port.Wake();
    // Joined before the port closes, so that it is not closed while the worker uses it. A thread
    // cannot join itself, so the worker must not call this.
    m_worker.join();
  }
  m_wake.bRunning = false;
  m_port.Close();
}

void CColorMeter::Post(UINT message, const METERRECORD& record)
{
  CMeterMessages* messages = GetMeterMessages();
  if(!messages || !m_bHasOwner)
    return;
  std::weak_ptr<OWNERLINK> link = m_link;
  messages->Post([link, message, record] {
    auto owner = link.lock();
    if(owner && owner->owner)
      owner->owner(message, record);
  });
}

void CColorMeter::PublishRecord(const METERRECORD& record)
{
  {
    auto lock = LockRecord();
    m_record = record;
  }
  Post(WM_METER_RESULT, record);
}

void CColorMeter::PostToOwner(UINT message) { Post(message, GetRecord()); }
