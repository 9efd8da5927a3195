#pragma once
// How colour meter workers reach the user-interface thread without touching
// a widget. The shell installs a backend with the toolkit's event queue; tests
// install one that queues calls until the test runs them.
//
// - Post hands a call to the user-interface thread and returns at once; a
//   worker never blocks on the owner.
// - ShowBox and Pause run on the user-interface thread only. Pause lets
//   events run while it waits (a wait window over the dialog).
// - MeterBox asks from any thread: on the user-interface thread it is ShowBox;
//   on a worker the box is posted and the worker waits for the answer, its
//   wait ending (answer IDCANCEL) as soon as the meter's running flag clears.
#include "platform/core/Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// Box kinds, as the toolkit's message boxes number them.
constexpr UINT METERBOX_OK = 0x0;
constexpr UINT METERBOX_YESNO = 0x4;

class CMeterMessages
{
public:
  virtual ~CMeterMessages() = default;
  virtual bool IsUiThread() const = 0;
  virtual void Post(std::function<void()> call) = 0;
  virtual int ShowBox(const std::string& text, UINT type) = 0;
  virtual void Pause(int milliseconds) = 0;
};

// The installed backend (none: boxes answer IDCANCEL, posts are dropped).
void SetMeterMessages(CMeterMessages* messages);
CMeterMessages* GetMeterMessages();

// What a worker's box waits on: the meter's running flag and the condition
// that Disconnect signals when it clears it.
struct METERWAKE
{
  std::atomic<bool> bRunning{false};
  std::mutex mutex;
  std::condition_variable cv;
  void Stop()
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      bRunning = false;
    }
    cv.notify_all();
  }
};

int MeterBox(const std::string& text, UINT type, METERWAKE& wake);
