#pragma once
// CPrintSourceCache: the print job's source images, each converted once on a
// thread of the cache's own into a form any rectangle can be read from
// quickly: a raw cache file (.zut), the source itself (BMP, .zut), a BMP for
// the formats without a raw converter, and, when small enough, the whole
// image in memory.
//
// Entries are keyed by the file name without regard to case. Items of the
// job add references (AddRef); the reader announces files ahead of need
// (Request) and then asks for rectangles (GetRows), which waits until the
// conversion is done. The last Release deletes the converted file (never a
// source) and empties the entry; a later request converts it again.
//
// Threads: every public call may come from any thread; one mutex guards the
// entry list, and file reading and conversion run outside it. Waits are
// bounded: GetRows wakes at least every 100 ms and gives up when the abort
// check says so or the thread was stopped; StopThread and the destructor stop
// the conversion thread at its next progress step and join it. StartThread,
// StopThread and the destructor belong to the cache's owner.
//
// A raw conversion (TIFF, .zus) of an image too large to be held in memory
// makes its rows readable as they reach its file: GetRows waits only until
// the rows of its rectangle are written, not
// for the whole file, so a job's first bands print while the rest of the
// source is converted. Those rows are read from the file being written
// through a descriptor the entry holds, which outlives the file's rename at
// the end and its removal on a failure.
//
// A conversion that fails marks its entry failed and keeps the failure:
// GetRows rethrows it on the caller's thread instead of waiting, and the
// conversion thread goes on with the other entries.
//
// A PostScript document (PostScript, EPS) is no file of pixels: its entries
// are pages, each rendered through the PostScript import at the resolution
// the source names (the print's own) into a BMP of the cache's own.
#include "fileio/RawImage.h"
#include "rip/PrintSource.h"
#include "platform/core/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Images below this many bytes at 3 bytes per pixel are held in memory ...
constexpr std::int64_t PRINTSOURCE_MEMORY_LIMIT = 6291456;
// ... and below this many when more than PRINTSOURCE_SHARED_REFERENCES
// items use them.
constexpr std::int64_t PRINTSOURCE_SHARED_MEMORY_LIMIT = 12582912;
constexpr int PRINTSOURCE_SHARED_REFERENCES = 10;

// The state of one entry, for the job's prefetch decisions and for tests.
struct PRINTSOURCESTATE
{
  bool bFound = false;
  bool bRequested = false;
  bool bReady = false;
  bool bFailed = false;
  bool bInMemory = false;
  int nReferences = 0;
  std::string strConverted; // the file rectangles are read from; empty until ready
};

class CPrintSourceCache
{
public:
  // tempFolder: where converted files go, ending with a path separator; empty
  // for a private folder of this cache under the user's cache folder
  // ("print-<process id>-<serial>"), made on the first conversion and removed
  // with the cache. Such a cache's thread first removes the folders there of
  // processes that no longer run: prints that were killed.
  explicit CPrintSourceCache(std::string tempFolder = {});
  virtual ~CPrintSourceCache();
  CPrintSourceCache(const CPrintSourceCache&) = delete;
  CPrintSourceCache& operator=(const CPrintSourceCache&) = delete;

  // Starts the conversion thread unless it runs (the constructor does).
  void StartThread();
  // Ends the conversion thread (a conversion in progress stops at its next
  // progress step) and waits for it, so a job can end every thread of its
  // own before it returns. Waiters and later GetRows of files not yet
  // converted get nullptr; converted files stay readable. StartThread starts
  // it again. The destructor stops it too.
  void StopThread();
  // Whether the conversion thread has not ended yet (started and not stopped).
  bool IsThreadRunning();

  // One more item needs the file (a new entry with one reference when the
  // file has none).
  void AddRef(const PRINTSOURCE& source);
  // Announces that the file will be needed soon (adds an entry with one
  // reference when there is none).
  void Request(const PRINTSOURCE& source);
  // The inclusive rectangle of the file's pixels, outside the image zero.
  // Waits until the file is converted; rethrows a failed conversion's
  // failure; returns nullptr when the abort check answered true or the cache
  // is being destroyed while it waited.
  std::unique_ptr<CRawImage> GetRows(const PRINTSOURCE& source, int x0, int y0, int x1, int y1);
  // One reference less; the last one deletes the converted file (unless it is
  // the source), frees the in-memory image and empties the entry.
  void Release(const PRINTSOURCE& source);

  // A check GetRows asks at least every 100 ms while it waits (the print
  // job's stop conditions); nullptr for none. Set before the job runs.
  void SetAbortCheck(std::function<bool()> abort);

  PRINTSOURCESTATE GetState(const PRINTSOURCE& source) const;
  // The name given to the next temporary file ("temp" + counter).
  int GetTempCounter() const;

protected:
  // Called on the conversion thread each time more of a source's rows have
  // become readable while it is converted (rows: how many, from the top).
  // Tests override it to hold a conversion part way; a class that does must
  // call StopThread in its own destructor.
  virtual void RowsReadable(const PRINTSOURCE& /*source*/, int /*rows*/) {}

private:
  struct Entry;
  struct PartialFile;

  Entry* Find(const PRINTSOURCE& source) const;
  Entry& FindOrAdd(const PRINTSOURCE& source, int initialReferences);
  Entry* FindPending() const;
  void ConvertThread();
  // Converts one source; returns the file to read from and whether it is a
  // temporary of the cache. Throws what the conversion throws.
  std::string ConvertSource(const PRINTSOURCE& source, bool& temporary, const RawRowsWritten& rowsWritten);
  // Converts the source's file of the given type into a temporary file, whose
  // name is set in target before anything is written; leaves target empty
  // for the types that are read as they are.
  void ConvertInto(const PRINTSOURCE& source, int type, std::string& target, const RawRowsWritten& rowsWritten);
  // The conversion thread's report of rows on the file of the entry as it
  // was at generation (with references then): made readable to GetRows;
  // false when they are not (the entry was released meanwhile, the file
  // cannot be opened, the image will be held in memory).
  bool PublishRows(Entry& entry, unsigned generation, int references, const std::string& path, int rows);
  std::string NextTempName(const char* extension);
  void ResetEntry(Entry& entry);
  void DeleteTemporary(const std::string& path) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed; // an entry was requested, finished or failed; stop
  std::vector<std::unique_ptr<Entry>> m_entries; // newest first
  int m_nTempCounter = 0;
  bool m_bStop = false;
  std::function<bool()> m_abort;
  std::string m_strTempFolder;
  bool m_bOwnTempFolder = false;
  std::atomic<bool> m_bRemoveEndedFolders; // the thread has yet to remove killed prints' folders
  CWorkerThread m_thread;
  bool m_bThreadRunning = false; // the owner's view: started and not stopped
};
