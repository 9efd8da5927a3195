#include "color/MeterMessages.h"

#include <memory>

namespace
{
std::atomic<CMeterMessages*> g_meterMessages{nullptr};

// One box asked by a worker; shared with the posted call, which may run after
// the worker stopped waiting.
struct PENDINGBOX
{
  bool bAnswered = false;
  int nAnswer = IDCANCEL;
};
} // namespace

void SetMeterMessages(CMeterMessages* messages) { g_meterMessages = messages; }

CMeterMessages* GetMeterMessages() { return g_meterMessages; }

int MeterBox(const std::string& text, UINT type, METERWAKE& wake)
{
  CMeterMessages* messages = g_meterMessages;
  if(!messages)
    return IDCANCEL;
  if(messages->IsUiThread())
    return messages->ShowBox(text, type);
  if(!wake.bRunning)
    return IDCANCEL;
  auto box = std::make_shared<PENDINGBOX>();
  // The posted call may outlive the meter: it reaches the wake only through
  // a weak link that the meter keeps alive while it waits here.
  auto waiting = std::make_shared<METERWAKE*>(&wake);
  std::weak_ptr<METERWAKE*> link = waiting;
  messages->Post([messages, box, link, text, type] {
    {
      auto wakePtr = link.lock();
      if(!wakePtr || !(*wakePtr)->bRunning)
        return;
    }
    int answer = messages->ShowBox(text, type);
    if(auto wakePtr = link.lock())
    {
      METERWAKE& w = **wakePtr;
      {
        std::lock_guard<std::mutex> lock(w.mutex);
        box->bAnswered = true;
        box->nAnswer = answer;
      }
      w.cv.notify_all();
    }
  });
  std::unique_lock<std::mutex> lock(wake.mutex);
  wake.cv.wait(lock, [&] { return box->bAnswered || !wake.bRunning; });
  int answer = box->bAnswered ? box->nAnswer : IDCANCEL;
  lock.unlock();
  waiting.reset();
  return answer;
}
