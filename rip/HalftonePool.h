#pragma once
// CHalftonePool: the print job's halftone stage. One worker thread per ink
// channel, each owning its channel's CErrorDiffusion for the whole job, so
// that the diffusion runs on across band boundaries exactly as if the job
// were one image: the dots of a job do not depend on how it was cut into
// bands, nor on how the workers were scheduled.
//
// Protocol (owner thread: the one that calls Start and Stop; Run, Submit,
// Collect and Cancel are called by one thread at a time, the print job's
// halftoner):
// - Start (width, count, tables) sets up each channel's diffusion and starts
//   its worker. A failure (the selector file, memory) is thrown here, with no
//   worker left running.
// - Submit (buffers, end column, stride, rows, start column) hands one band to
//   every worker and returns at once. Each worker keeps its own place in the
//   queue of bands handed out and takes them in order, so a fast channel runs
//   up to QUEUE_BANDS bands ahead of a slow one instead of waiting for it on
//   every band. Submit waits (bounded, polling the cancel check) only while
//   QUEUE_BANDS bands are out and not yet collected.
// - Collect answers, without waiting, for the oldest band handed out: done
//   (every channel finished it; it leaves the queue), pending, or stopped (a
//   channel left it). The band-done handler (SetBandDoneHandler) is called by
//   the worker that finishes a band's last channel, so the collector can wait
//   on an event of its own instead of polling.
// - Run = Submit and wait until that band is done: the one-band-at-a-time use.
// - Workers diffuse a band in slices of SLICE_ROWS rows and check the stop
//   flags between slices, so every wait here and in Stop and Cancel ends
//   within about one slice's work after a stop.
// - A worker that fails stops the others at their next slice; the Collect (or
//   Run) of the band it failed in rethrows the first failure, once.
//   Afterwards the pool stays stopped: Submit and Run answer FALSE until
//   Start again.
// - The cancel check (SetCancelCheck) is polled by Run and Submit at least
//   every POLL_SLICE while they wait; when it answers true the workers leave
//   their bands and the call returns FALSE. The print job passes its
//   device's cancel and usable flags here, so a cancelled job never waits for
//   a whole band.
// - Cancel makes every worker leave the bands handed out and waits until no
//   worker touches a band's buffers any more; the band buffers may be freed
//   then. The pool stays stopped until Start again.
// - Stop may be called from any thread, also while Run waits on another: it
//   ends the workers (never kills one), waits for a Run or Submit in progress
//   to leave, and frees the diffusion states. The destructor calls it.
//
// The per-channel start, done and quit signals of the design are the queue's
// counters, one pending count a band and the quit flag under one mutex;
// every wait on them is bounded and rechecks its flags.
#include "halftone/ErrorDiffusion.h"
#include "platform/core/Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHalftonePool
{
public:
  static constexpr int MAX_CHANNELS = 10;
  // Rows a worker diffuses between two looks at the stop flags.
  static constexpr int SLICE_ROWS = 16;
  static constexpr std::chrono::milliseconds POLL_SLICE{50};
  // Bands handed out and not yet collected: how far the fastest channel may
  // run ahead of the slowest (the print job has four band blocks).
  static constexpr int QUEUE_BANDS = 4;
  // What Collect answers.
  enum BANDSTATUS
  {
    BAND_PENDING = 0, // no band out, or a channel still works on the oldest
    BAND_DONE = 1,    // the oldest band is dots and has left the queue
    BAND_LEFT = 2,    // the oldest band was left (stop, cancel, failure)
  };
  static constexpr char BAD_BAND[] = "halftone band does not match the pool's width";

  CHalftonePool();
  virtual ~CHalftonePool();
  CHalftonePool(const CHalftonePool&) = delete;
  CHalftonePool& operator=(const CHalftonePool&) = delete;

  // The selector file every channel's diffusion reads; empty (the default)
  // means the program's own.
  void SetParameterFile(const std::string& path) { m_strParameterFile = path; }
  // Polled by Run while it waits (any thread may have set what it reads).
  void SetCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }
  // Called on a worker thread whenever a band is finished by its last channel
  // (also when it was left). Set before Start; it must not call the pool.
  void SetBandDoneHandler(std::function<void()> handler) { m_bandDone = std::move(handler); }

  // width: the row width each diffusion is set up with (the end column Run
  // is given); count: channels, 0..MAX_CHANNELS; tables: count pointers to
  // 256-entry level tables, a null pointer (or null tables) meaning level =
  // value x 10. Stops a pool already running first. Throws what
  // CErrorDiffusion::Init throws, CMemoryException, or CMessageException
  // when a thread cannot be created.
  void Start(int width, int count, const short* const* tables);

  // Halftones one band in place: channel c's bytes are buffers[c][r x stride
  // + x] for rows r < rows, columns startColumn .. endColumn - 1. TRUE when
  // every channel finished the band (also at once for no channels or no
  // rows); FALSE when the pool was stopped, cancelled or has failed before.
  // Rethrows a worker's failure once. A band whose end column is not the
  // width the pool was started with, or whose stride is shorter, would pass
  // through the diffusion untouched and reach the printer as grey bytes: it
  // throws CMessageException(BAD_BAND) and the pool stays usable. For a pool
  // used one band at a time (no band of Submit out).
  BOOL Run(BYTE* const* buffers, int endColumn, int stride, int rows, int startColumn);

  // Hands the band (as Run) to the workers and returns without waiting for
  // it: BAND_PENDING when it was handed out (Collect it later), BAND_DONE
  // when it needs no work (no channels, no rows: nothing enters the queue),
  // BAND_LEFT when the pool is stopped, cancelled or has failed. Throws as
  // Run.
  BANDSTATUS Submit(BYTE* const* buffers, int endColumn, int stride, int rows, int startColumn);
  // The oldest band handed out (see BANDSTATUS); never waits. Rethrows a
  // worker's failure, once, for the band it happened in.
  BANDSTATUS Collect();
  // How many bands are out and not yet collected.
  int GetQueued() const;
  // Every worker leaves the bands handed out; returns when none works on one.
  void Cancel();

  void Stop();

  int GetCount() const;
  // Seconds the channel's worker has spent diffusing since Start, and
  // waiting for a band to be handed out (the waits that ended with a band;
  // for measuring where a job's time goes).
  double GetChannelSeconds(int channel) const;
  double GetChannelWaitSeconds(int channel) const;
  // The channel's diffusion (for tests: its direction and selector position
  // after a job); null when there is none.
  const CErrorDiffusion* GetDiffusion(int channel) const;

protected:
  // Diffuses rows of one channel; one slice of a band. Tests override it to
  // slow a channel down or make it fail; a class that does must call Stop in
  // its own destructor, so that no worker calls into a half-destroyed object.
  virtual void HalftoneChannel(int channel, BYTE* buffer, int endColumn, int stride, int rows, int startColumn);

private:
  struct BANDWORK
  {
    BYTE* apBuffers[MAX_CHANNELS] = {};
    int nEndColumn = 0;
    int nStride = 0;
    int nRows = 0;
    int nStartColumn = 0;
    int nPending = 0;  // channels that have not finished or left it
    bool bLeft = false; // a channel left it before its last row
  };
  // What a worker thread is given.
  struct WORKERCONTEXT
  {
    int nChannel = 0;
    CHalftonePool* pPool = nullptr;
    unsigned nNext = 0; // the sequence number of the next band it takes up
  };
  static int HalftoneWorkerProc(WORKERCONTEXT* context);
  int WorkerLoop(WORKERCONTEXT& context);
  bool ShouldLeaveBand() const { return m_bQuit || m_bAbort; }
  BANDWORK& Slot(unsigned band) { return m_queue[band % QUEUE_BANDS]; }
  // Under the lock: one channel is through band (finished or left).
  void FinishBand(unsigned band, bool left);
  void ResetQueue();
  // Under the lock: rethrows a failure not yet reported.
  void ThrowUnreportedFailure();
  // Under the lock (held by lock): polls the cancel check once.
  void PollCancel(std::unique_lock<std::mutex>& lock);
  BANDSTATUS SubmitLocked(std::unique_lock<std::mutex>& lock, BYTE* const* buffers, int endColumn, int stride,
                            int rows, int startColumn);
  BANDSTATUS CollectLocked();

  std::string m_strParameterFile;
  std::function<bool()> m_cancelCheck;
  std::function<void()> m_bandDone;

  mutable std::mutex m_mutex;
  std::condition_variable m_cvStart; // a band was handed out, or quit
  std::condition_variable m_cvDone;  // a band is through, a band was collected, or a Run left
  int m_nCount = 0;
  int m_nWidth = 0; // as started
  std::vector<std::unique_ptr<CErrorDiffusion>> m_aDiffusion;
  std::vector<std::unique_ptr<WORKERCONTEXT>> m_aContext;
  std::vector<std::thread> m_aThreads;
  BANDWORK m_queue[QUEUE_BANDS];
  unsigned m_nSubmitted = 0; // bands handed out since Start
  unsigned m_nCollected = 0; // bands that left the queue
  int m_nRunning = 0;        // Run and Submit calls in progress
  std::atomic<bool> m_bQuit{false};
  std::atomic<bool> m_bAbort{false}; // a failure or a cancel: workers leave their bands
  std::atomic<std::int64_t> m_anBusyNanos[MAX_CHANNELS] = {};
  std::atomic<std::int64_t> m_anWaitNanos[MAX_CHANNELS] = {};
  std::exception_ptr m_failure;      // the first worker failure
  bool m_bFailureReported = false;
};
