#pragma once
// The meter message service of the tests: the thread that makes it is the
// user-interface thread; posted calls wait in a queue until the test runs
// them; boxes are recorded and answered from a script (OK when it is empty);
// pauses are recorded and call onPause when set.
#include "color/ColorMeter.h"

#include <chrono>
#include <deque>
#include <thread>
#include <vector>

class TestMeterMessages : public CMeterMessages
{
public:
  TestMeterMessages() : m_ui(std::this_thread::get_id()) { SetMeterMessages(this); }
  ~TestMeterMessages() override
  {
    SetMeterMessages(nullptr);
  }

  bool IsUiThread() const override { return std::this_thread::get_id() == m_ui; }
  void Post(std::function<void()> call) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_posted.push_back(std::move(call));
  }
  int ShowBox(const std::string& text, UINT type) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxes.push_back(text);
    if(m_answers.empty())
      return type == METERBOX_YESNO ? IDNO : IDOK;
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  void Pause(int milliseconds) override
  {
    m_pauses.push_back(milliseconds);
    if(onPause)
      onPause(static_cast<int>(m_pauses.size()));
  }

  // Runs the posted calls, also those they post; returns how many ran.
  int RunPending()
  {
    int ran = 0;
    for(;;)
    {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if(m_posted.empty())
          return ran;
        call = std::move(m_posted.front());
        m_posted.pop_front();
      }
      call();
      ++ran;
    }
  }
  // Runs posted calls until done() holds or timeoutMs passed.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 2000)
  {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while(!done())
    {
      if(std::chrono::steady_clock::now() > deadline)
        return false;
      if(RunPending() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::vector<std::string> Boxes()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
  }
  void Answer(int answer)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
  }

  std::vector<int> m_pauses;
  std::function<void(int look)> onPause;

private:
  std::thread::id m_ui;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_posted;
  std::vector<std::string> m_boxes;
  std::deque<int> m_answers;
};

// An owner that keeps every message with its record.
struct RecordingOwner
{
  struct RESULT
  {
    UINT message;
    METERRECORD record;
  };
  std::vector<RESULT> results;
  MeterOwner Owner()
  {
    return [this](UINT message, const METERRECORD& record) { results.push_back({message, record}); };
  }
};
