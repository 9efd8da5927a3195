#pragma once
// CColorMeter: the base of the colour-measuring instruments. A connected
// meter runs one worker thread that waits for the instrument, writes the
// sample record and tells the owner. The owner is a call made on the
// user-interface thread (through the meter message service) with a copy of
// the record, so the worker never waits for the owner and Disconnect, which
// clears the running flag, wakes the port and the worker's box waits and
// joins the worker, returns within a bound whatever the worker is doing.
//
// The record and the instrument are used under one lock (LockRecord), so a
// measurement started from a dialog and the worker's measurement never write
// the record at the same time.
#include "color/MeterMessages.h"
#include "platform/core/SerialPort.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Result messages to the owner.
constexpr UINT WM_METER_RESULT = 1932;      // the record holds a new result
constexpr UINT WM_METER_STRIP_COUNT = 1943; // a strip gave another patch count; record unchanged

struct ColorMeterSample
{
  double L = 0;
  double a = 0;
  double b = 0;
  int nAutoDensityIndex = 0; // 0..3
  double dAutoDensity = 0;
  double dDensity[4] = {0, 0, 0, 0}; // cyan, magenta, yellow, black
};

constexpr int METER_MAX_SAMPLES = 20;

struct METERRECORD
{
  ColorMeterSample samples[METER_MAX_SAMPLES];
  int nCount = 0;
  int bPaper = 0; // the samples hold the paper white
};

// message, copy of the record when it was sent.
using MeterOwner = std::function<void(UINT, const METERRECORD&)>;

class CColorMeter
{
public:
  CColorMeter() = default;
  virtual ~CColorMeter();
  CColorMeter(const CColorMeter&) = delete;
  CColorMeter& operator=(const CColorMeter&) = delete;

  virtual void WhiteCalibrate() = 0;
  virtual void ZeroCalibrate() = 0;
  virtual int Connect(const std::string& name, const std::string& port) = 0;
  virtual void SetupPort() = 0;
  virtual void MeasurePaper() = 0;
  // One received line, its length including the line feed.
  virtual void OnLine(char* line, int length) = 0;

  // User-interface thread. An empty owner stops the messages; results are
  // still stored.
  void SetOwner(MeterOwner owner);
  void SetMeasureMode(int mode) { m_nMeasureMode = mode; }
  int GetMeasureMode() const { return m_nMeasureMode; }
  // Sends all bytes to the port in at most 8 attempts; throws the integer 1.
  void Write(const void* bytes, int length);
  // Stops the worker and closes the port. Any time, any number of times.
  void Disconnect();

  bool IsRunning() const { return m_wake.bRunning; }
  bool IsWorkerAlive() const { return !m_bWorkerEnded; }
  const std::string& GetName() const { return m_strName; }
  int IsCalibrated() const { return m_bCalibrated; }
  // A copy of the sample record, taken under the record lock.
  METERRECORD GetRecord();

  // A meter simulated in software, with no instrument attached, never takes
  // a reading by itself: the user asks for each one through PressButton, in
  // place of the instrument's own button. False for every real instrument.
  virtual bool IsSimulated() const { return false; }
  // User-interface thread. Asks a simulated meter for one reading, which
  // reaches the owner like any other (1932, or 1943 for a short strip).
  // False when the meter takes none now: not simulated, not connected, or
  // not yet calibrated with the paper measured.
  virtual bool PressButton() { return false; }

  static constexpr int WRITE_ATTEMPTS = 8;
  static constexpr int EXPECTED_SCAN_COUNT = 20;

protected:
  virtual void ThreadProc() = 0;
  // Starts the worker on ThreadProc with the running flag set. False when no
  // thread could be made (the flag is clear again).
  bool StartThread();
  // One write attempt on the port: bytes that went out, -1 on failure.
  virtual long WritePort(const void* bytes, size_t length);
  // Stores the record (under the lock) and posts message 1932 to the owner.
  void PublishRecord(const METERRECORD& record);
  // Posts a message without touching the record (1943).
  void PostToOwner(UINT message);
  std::unique_lock<std::recursive_mutex> LockRecord() { return std::unique_lock<std::recursive_mutex>(m_recordMutex); }
  int Box(const std::string& text, UINT type = METERBOX_OK) { return MeterBox(text, type, m_wake); }

  CSerialPort m_port;
  METERWAKE m_wake;
  METERRECORD m_record;
  std::recursive_mutex m_recordMutex;
  std::atomic<int> m_bCalibrated{0};
  std::atomic<int> m_nMeasureMode{0};
  std::string m_strName;

private:
  struct OWNERLINK
  {
    MeterOwner owner; // read and written on the user-interface thread only
  };
  void Post(UINT message, const METERRECORD& record);

  std::thread m_worker;
  std::atomic<bool> m_bWorkerEnded{true};
  std::atomic<bool> m_bHasOwner{false};
  std::shared_ptr<OWNERLINK> m_link = std::make_shared<OWNERLINK>();
};
