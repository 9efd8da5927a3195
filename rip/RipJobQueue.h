#pragma once
// CRipJobQueue: the jobs of RIP-file printing, each one recorded RIP file to
// print again with its copies, gap and horizontal offset, newest first.
//
// One mutex guards the list, the current job and the "device busy" mark, so
// the user-interface thread, the print worker and the poll worker may all
// call in. Whether a job may start is decided here, under that mutex
// (BeginPrint): at most one job is current, and it stays current until
// EndPrint, so no second start can open the same device or file. A Printing
// job is never deleted.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// State texts of a job, by string id.
constexpr int RIPJOB_WAITING = 209;
constexpr int RIPJOB_PRINTING = 210;
constexpr int RIPJOB_CANCEL = 211;

// Jobs from this id up are printed only from the menu, never picked.
constexpr int RIPJOB_AUTO_LIMIT = 10000;

// Commands of the job list's popup menu (menu 437).
constexpr unsigned ID_RIPJOB_DELETE = 20149;
constexpr unsigned ID_RIPJOB_CANCEL = 20150;
constexpr unsigned ID_RIPJOB_UPGRADE = 20151;
constexpr unsigned ID_RIPJOB_CONTINUE = 20152;
constexpr unsigned ID_RIPJOB_PRINT = 20153;

struct CRipJob
{
  int m_nId = 0;
  std::string m_strFileName;
  double m_dCopies = 1;
  double m_dCopyDistance = 0; // mm
  int m_nState = RIPJOB_WAITING;
  std::string m_strPrinter;   // as the file names it
  std::string m_strMode;
  std::string m_strSize;      // "width unit*length unit"
  std::string m_strOffset;    // "X:offset unit  Y:top unit"
  int m_nCurrentCopy = 0;
  int m_nPercent = 0;
  int m_nPreviewRow = 0;
  int m_nPreviewWidth = 0, m_nPreviewHeight = 0;
  std::shared_ptr<const std::vector<unsigned char>> m_pPreview; // blue, green, red
  double m_dOffset = 0;       // mm
};

class CRipJobQueue
{
public:
  // Gives the job the id one above the largest in the queue (1 for the
  // first), Waiting and without progress, and puts it at the head. Returns
  // the id.
  int Add(CRipJob job);
  std::optional<CRipJob> Find(int id) const;
  // The state's string id; 0 for an unknown job.
  int GetJobState(int id) const;
  // Every job, newest first.
  std::vector<CRipJob> Jobs() const;
  bool Empty() const;

  // The menu's Cancel and Continue: Waiting <-> Cancel. A Printing job keeps
  // its state. False when nothing changed.
  bool SetState(int id, int state);
  // Removes a job unless it prints. False when refused or unknown.
  bool Delete(int id);
  // Upgrade: unless its id is 1, the job takes the id one lower and the job
  // that had that id, if any, takes its id. False when nothing changed.
  bool RaiseJob(int id);

  // The Waiting job with the lowest id below RIPJOB_AUTO_LIMIT, or 0; the
  // current job while one prints.
  int PickNextJob() const;
  // Starts a job when none is current and the device is free: id 0 picks
  // the next (PickNextJob), another id takes that job whatever its state
  // but Printing ("Print" from the menu). The job becomes current and
  // Printing. Returns its copy, or nothing when no job may start now.
  std::optional<CRipJob> BeginPrint(int id = 0);
  // Ends the current job: deleted when complete, else back to Waiting with
  // its progress reset. Frees the device.
  void EndPrint(bool complete);
  // The current job's id, 0 when none prints.
  int GetCurrentJob() const;
  bool IsPrinting() const;
  // Takes the device for something else than a job (the printer set-up);
  // false when a job prints or it is already taken.
  bool ReserveDevice();
  void ReleaseDevice();

  // The current job's progress; false when none prints.
  bool SetProgress(int copy, int percent, int previewRow);

private:
  int PickLocked() const;
  CRipJob* FindLocked(int id);

  mutable std::mutex m_mutex;
  std::vector<CRipJob> m_jobs; // newest first
  int m_nCurrent = 0;
  bool m_bReserved = false;
};

// The menu items greyed for a job in state while a print runs or not.
std::vector<unsigned> RipJobMenuGreyed(int state, bool printing);
