#pragma once
// CBandPipeline: the three stages a print job's rows pass through. The reader
// renders a band of the layout into one 8-bit buffer per ink channel, the
// halftoner turns the band into dots, and the writer sends every row of every
// channel to the printer device. Four band blocks circulate between them, so
// reading, halftoning and writing overlap. The writer takes a halftoned
// block's buffers in exchange for zeroed ones of its own and frees the block
// before it sends a row, so the device's time holds up no block: the reader
// can be up to four bands ahead of the band being written.
//
// Block states move free -> busy -> read -> busy -> halftoned -> busy -> free
// under g_csPrintBlocks (imaging/EngineLocks.h). A stage takes, among the
// blocks in the state it needs, the one holding the lowest band number (the
// lower block index on a tie), so every stage takes bands in order and the
// writer never sends a later band before an earlier one. Stages wake each
// other through auto-reset events.
//
// What a stage does to a band is the caller's (CBandStages): the print job
// renders and halftones, tests put stand-in work there. The halftoner may
// hand bands on to threads of the stage's own and collect them in order, so
// several bands are halftoned at once (the blocks in between stay busy). The writer's work is
// fixed: rows in job order, within a row channel by channel, each through
// CPrinterDevice::WriteRow with the row header, then its buffers zeroed for
// the next exchange.
//
// Stopping. A stage ends by itself at the end of the job, when the device's
// cancel flag is set, when the device is no longer usable, or when the owner
// asks the pipeline to stop (RequestStop). Every wait of a stage is bounded to
// WAIT_SLICE and followed by a check of those conditions, and stage work polls
// ShouldStop, so Join returns soon after a stop. No thread is ever killed.
//
// Failures are data: each stage catches everything it meets, keeps the first
// failure of the whole run (later ones are consequences and are dropped), sets
// the device's cancel flag and the done flag, and ends. The owner reads the
// failure after Join (GetFailure) and reports it once, on its own thread.
//
// Threads: Start, Join and the destructor belong to the owner's thread; the
// progress wait, the pause flag, the current row and RequestStop may be used
// from any thread.
#include "rip/PrinterDevice.h"
#include "platform/core/Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// An auto-reset event: Set wakes one waiter (or the next one to wait), and a
// successful wait clears it again.
class CAutoResetEvent
{
public:
  void Set();
  // True when the event was set within timeout (and is now clear).
  bool Wait(std::chrono::milliseconds timeout);
  void Reset();

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bSet = false;
};

enum BANDSTATE
{
  BAND_FREE = 0,      // empty, waiting for the reader
  BAND_READ = 1,      // rendered, waiting for halftoning
  BAND_HALFTONED = 2, // dots, waiting for the writer
  BAND_BUSY = 3,      // taken by a stage
};

struct BANDBLOCK
{
  int nState = BAND_FREE;
  int nRows = 0; // rows of the band it holds
  int nBand = 0; // number of the band it holds
  // One buffer per job channel of (band height + 1) x row width bytes, one byte
  // a dot: 0..255 before halftoning, 0 or 1 after. Belongs to the stage that
  // holds the block busy.
  std::vector<BYTE> pChannel[CPrinterDevice::MAX_CHANNELS];
};

// The geometry and channels of one run.
struct BANDJOB
{
  int nRowWidth = 0;  // W, dots from the media's left edge
  int nJobRows = 0;   // H, rows of the job
  int nTopOffset = 0; // row number of the job's first row
  int nChannels = 0;  // job channels, at most MAX_CHANNELS
  // Per job channel: the printer channel that prints it and that channel's
  // same-ink partner (-1 for none).
  BYTE byPrinterChannel[CPrinterDevice::MAX_CHANNELS] = {};
  int nPartner[CPrinterDevice::MAX_CHANNELS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Rows of a band; 0 for the rule of BandHeight.
  int nBandHeight = 0;
};

// The work of the reader and the halftoner. Every call runs on that stage's
// thread; what it throws stops the run and becomes its failure.
class CBandStages
{
public:
  virtual ~CBandStages() = default;
  // Reader thread, once, before the first band.
  virtual void BeginRead(int /*bandHeight*/) {}
  // Renders job rows first..last (counted from the job's first row) into the
  // block's channel buffers, row 0 of the buffer being row first.
  virtual void ReadBand(BANDBLOCK& block, int band, int first, int last) = 0;
  // Turns the block's nRows rows into dots.
  virtual void HalftoneBand(BANDBLOCK& block) = 0;

  // Halftoning on threads of the stage's own, several bands at once. The
  // halftoner hands each band on as soon as it is read (StartHalftone) and
  // passes bands to the writer in order as they come back (TakeHalftoned),
  // so one slow band does not hold up the reading of the next ones. The
  // stage wakes the halftoner (CBandPipeline::WakeHalftoner) whenever a band
  // is done. The defaults halftone each band at once with HalftoneBand.
  //
  // Starts turning the block's rows into dots; true when the band was handed
  // on (it comes back through TakeHalftoned), false when it is dots already.
  virtual bool StartHalftone(BANDBLOCK& block)
  {
    HalftoneBand(block);
    return false;
  }
  // Without waiting: true when the oldest band handed on is dots (and is no
  // longer the stage's), false while it is not. Throws what halftoning threw.
  virtual bool TakeHalftoned() { return true; }
  // Every band handed on is given up; returns once no thread of the stage
  // touches a block's buffers any more. Called when the halftoner ends with
  // bands still handed on.
  virtual void AbandonHalftone() {}
};

class CBandPipeline
{
public:
  static constexpr int BLOCKS = 4;
  // The longest a stage waits before it checks whether it must stop.
  static constexpr std::chrono::milliseconds WAIT_SLICE{100};

  // Rows of a band of rows width dots: 10 MB of 24-bit pixels.
  static int BandHeight(int width);

  CBandPipeline() = default;
  // Stops and joins whatever still runs.
  ~CBandPipeline();
  CBandPipeline(const CBandPipeline&) = delete;
  CBandPipeline& operator=(const CBandPipeline&) = delete;

  // Starts the halftoner, the writer and the reader for job on device.
  // Clears the done, stop and pause flags, the failure and the device's cancel
  // flag. A job without rows is done at once and starts no thread. When a
  // thread cannot be made the ones already running are stopped and joined and
  // the system's failure is thrown.
  void Start(const BANDJOB& job, CPrinterDevice* device, CBandStages* stages);
  // Asks every stage to end at its next check.
  void RequestStop() { m_bStop = true; }
  // Waits until every stage thread has ended, then frees the band buffers.
  // Stages end by themselves; when nothing stops them (the job not done, the
  // device neither cancelled nor lost) call RequestStop first.
  void Join();

  // True while no stage thread is registered.
  bool IsIdle() const;
  bool IsDone() const { return m_bDone; }
  // The stage work's stop check: the run is stopped, cancelled, lost or failed.
  bool ShouldStop() const;
  // The first failure of the run, or null.
  std::exception_ptr GetFailure() const;

  // Every stage signals progress; band rendering signals it once a source row.
  void SignalProgress() { m_evProgress.Set(); }
  // A band handed on by StartHalftone is done (any thread).
  void WakeHalftoner() { m_evRead.Set(); }
  bool WaitProgress(std::chrono::milliseconds timeout) { return m_evProgress.Wait(timeout); }
  // The row number of the last row written (the top offset - 1 before any).
  int GetCurrentRow() const { return m_nCurrentRow; }
  // While set, the writer holds between rows.
  void SetPause(bool pause) { m_bPause = pause; }

  // Among the blocks in state wanted, takes the one holding the lowest band
  // number (the lower index on a tie) and sets it to state taken; -1 when no
  // block is in state wanted.
  int TakeBlock(int wanted, int taken);
  // Under the lock: the block's state, rows and band number.
  void SetBlock(int index, int state, int rows, int band);
  BANDBLOCK& Block(int index) { return m_blocks[index]; }
  // The current block of each stage (-1 for none).
  int ReaderBlock() const { return m_nReaderBlock; }
  int HalftoneBlock() const { return m_nHalftoneBlock; }
  int WriterBlock() const { return m_nWriterBlock; }
  int GetBandHeight() const { return m_nBandHeight; }
  // Seconds the reader spent in ReadBand and the writer in sending rows,
  // since Start (for measuring where a job's time goes).
  double GetReadSeconds() const { return static_cast<double>(m_nReadNanos.load()) * 1e-9; }
  double GetWriteSeconds() const { return static_cast<double>(m_nWriteNanos.load()) * 1e-9; }
  // Seconds the reader waited for a free block and the writer for a
  // halftoned one: the stage ahead of it or behind it held it up.
  double GetReaderWaitSeconds() const { return static_cast<double>(m_nReaderWaitNanos.load()) * 1e-9; }
  double GetWriterWaitSeconds() const { return static_cast<double>(m_nWriterWaitNanos.load()) * 1e-9; }
  // Seconds from Start until the first band was read (the sources it needs
  // converted first).
  double GetFirstBandSeconds() const { return static_cast<double>(m_nFirstBandNanos.load()) * 1e-9; }
  // When Start was called last; when the writer sent the job's last row.
  std::chrono::steady_clock::time_point GetStartTime() const { return m_started; }
  std::chrono::steady_clock::time_point GetEndTime() const { return m_ended; }

private:
  void ReaderThread();
  void HalftoneThread();
  void WriterThread();
  // Keeps the first failure, cancels the device and marks the job done.
  void Fail(std::exception_ptr failure);
  // The device is cancelled or lost, or the owner asked to stop.
  bool DeviceStopped() const;

  BANDJOB m_job;
  CPrinterDevice* m_pDevice = nullptr;
  CBandStages* m_pStages = nullptr;
  int m_nBandHeight = 0;
  BANDBLOCK m_blocks[BLOCKS];
  // The rows the writer sends, exchanged for a halftoned block's buffers
  // (writer thread until Join).
  std::vector<BYTE> m_writerChannel[CPrinterDevice::MAX_CHANNELS];
  PrintRowHeader m_header;

  std::atomic<int> m_nCurrentRow{-1};
  std::atomic<int> m_nReaderBlock{-1};
  std::atomic<int> m_nHalftoneBlock{-1};
  std::atomic<int> m_nWriterBlock{-1};
  std::atomic<bool> m_bDone{false};
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bPause{false};
  std::atomic<std::int64_t> m_nReadNanos{0};
  std::atomic<std::int64_t> m_nWriteNanos{0};
  std::atomic<std::int64_t> m_nReaderWaitNanos{0};
  std::atomic<std::int64_t> m_nWriterWaitNanos{0};
  std::atomic<std::int64_t> m_nFirstBandNanos{0};
  std::chrono::steady_clock::time_point m_started;
  std::chrono::steady_clock::time_point m_ended; // writer thread until Join

  CAutoResetEvent m_evProgress;
  CAutoResetEvent m_evRead;
  CAutoResetEvent m_evFreed;
  CAutoResetEvent m_evHalftoned;

  // A thread clears its own registration when it ends.
  std::atomic<bool> m_bReaderAlive{false};
  std::atomic<bool> m_bHalftoneAlive{false};
  std::atomic<bool> m_bWriterAlive{false};
  std::thread m_reader;
  std::thread m_halftoner;
  std::thread m_writer;

  mutable std::mutex m_failureMutex;
  std::exception_ptr m_failure;
};
