#pragma once
// CHalftonePool: the print job's halftone stage. One worker thread per ink
// channel, each owning its channel's CErrorDiffusion for the whole job, so
// that the diffusion runs on across band boundaries exactly as if the job
// were one image: the dots of a job do not depend on how it was cut into
// bands, nor on how the workers were scheduled.
//
// Protocol (owner thread: the one that calls Start and Stop; Run is called
// by one thread at a time, the print job's halftoner):
// - Start (width, count, tables) sets up each channel's diffusion and starts
//   its worker. A failure (the selector file, memory) is thrown here, with no
//   worker left running.
// - Run (buffers, end column, stride, rows, start column) hands every worker
//   its channel of one band and waits until all have finished it. Each worker
//   diffuses its band in slices of SLICE_ROWS rows and checks the stop flags
//   between slices, so every wait here and in Stop ends within about one
//   slice's work after a stop.
// - A worker that fails stops the others at their next slice; the next Run
//   (the one of that band) rethrows the first failure, once. Afterwards the
//   pool stays stopped: Run answers FALSE until Start again.
// - The cancel check (SetCancelCheck) is polled by Run at least every
//   POLL_SLICE while it waits; when it answers true the workers leave the
//   band and Run returns FALSE. The print job passes its device's cancel and
//   usable flags here, so a cancelled job never waits for a whole band.
// - Stop may be called from any thread, also while Run waits on another: it
//   ends the workers (never kills one), waits for a Run in progress to
//   leave, and frees the diffusion states. The destructor calls it.
//
// The per-channel start, done and quit signals of the design are one band
// counter, a pending count and the quit flag under one mutex; every wait on
// them is bounded and rechecks its flags.
#include "halftone/ErrorDiffusion.h"
#include "platform/core/Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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
  // throws CMessageException(BAD_BAND) and the pool stays usable.
  BOOL Run(BYTE* const* buffers, int endColumn, int stride, int rows, int startColumn);

  void Stop();

  int GetCount() const;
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
  };
  // What a worker thread is given.
  struct WORKERCONTEXT
  {
    int nChannel = 0;
    CHalftonePool* pPool = nullptr;
    unsigned nBandSeen = 0; // the last band counter value it took up
  };

  static int HalftoneWorkerProc(WORKERCONTEXT* context);
  int WorkerLoop(WORKERCONTEXT& context);
  bool ShouldLeaveBand() const { return m_bQuit || m_bAbort; }

  std::string m_strParameterFile;
  std::function<bool()> m_cancelCheck;

  mutable std::mutex m_mutex;
  std::condition_variable m_cvStart; // a band was handed out, or quit
  std::condition_variable m_cvDone;  // a worker finished a band, or a Run left
  int m_nCount = 0;
  int m_nWidth = 0; // as started
  std::vector<std::unique_ptr<CErrorDiffusion>> m_aDiffusion;
  std::vector<std::unique_ptr<WORKERCONTEXT>> m_aContext;
  std::vector<std::thread> m_aThreads;
  BANDWORK m_work;
  unsigned m_nBand = 0;   // counts the bands handed out
  int m_nPending = 0;     // workers still on the current band
  int m_nRunning = 0;     // Run calls in progress (0 or 1)
  std::atomic<bool> m_bQuit{false};
  std::atomic<bool> m_bAbort{false}; // a failure or a cancel: workers leave their band
  std::exception_ptr m_failure;      // the first worker failure
  bool m_bFailureReported = false;
};
