#pragma once
// CPrintJob: one print of the print-job layout on the current printer. The
// print-job view's Print command builds one, calls Run with its placed images
// and test-bar settings, and destroys it when Run returns.
//
// Run asks how to print (the print dialog, a seam the GUI fills), turns the
// placed images into job items in printer dots (CPrintJobItems), records the
// print in a RIP file when asked, starts the printer device's job and runs the
// band pipeline (CBandPipeline): the reader renders each band from the print
// source cache (CBandRenderer) and stamps the test bars, the halftoner diffuses
// it (CHalftonePool), the writer sends the rows to the device. The calling
// thread meanwhile steps a progress display and answers Esc.
//
// Run reports every failure of its own steps itself, once, through the
// message seam (SetPrintJobMessageBox) after the job has stopped: the failure
// of a stage, "Print error!" when the printer was lost, or the failure of a
// step of Run. Colour data that give none of the job's channels any ink
// (nothing measured) are refused after the job is measured, before the print
// dialog, so nothing is sent and no print ends as finished. Only the constructor throws (61447 when the colour profiles
// cannot be opened or the transforms built).
//
// Stop never waits without a bound: every stage checks the device's cancel and
// usable flags and the job's own stop at least every 100 ms, the source cache
// and the halftone pool poll the same check while they wait, and device writes
// are bounded by the devices themselves; when Run returns, every thread of the
// job has ended. The calling thread's priority is left as it was.
//
// Threads: construction, Run, Stop and destruction belong to one thread (the
// user-interface thread); the stage threads work on the job's buffers while
// Run waits.
#include "color/IccProfile.h"
#include "rip/PrinterSession.h"
#include "rip/BandPipeline.h"
#include "rip/BandRender.h"
#include "rip/HalftonePool.h"
#include "rip/JobPreview.h"
#include "rip/PrintItems.h"
#include "rip/PrintSourceCache.h"
#include "rip/TestBarPattern.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CPlacedImage;
struct CRipFileHeader;

// What the print dialog is shown and what it answers.
struct PRINTJOBDIALOGDATA
{
  // Shown.
  std::string strPrinterName;
  std::string strMode;
  double dJobWidth = 0, dJobLength = 0; // mm
  double dLeft = 0, dTop = 0;           // mm, the job on the media
  // Answered.
  int nCopies = 1;
  double dGap = 0; // mm between copies
  BOOL bPrinter = TRUE;
  BOOL bRipFile = FALSE;
  std::string strRipFile;
};
// Shows the print dialog; true for OK. Without one, nothing is printed.
using PrintJobDialog = std::function<bool(PRINTJOBDIALOGDATA& data)>;
PrintJobDialog SetPrintJobDialog(PrintJobDialog dialog);

// Shows a message: text, and whether it asks Yes or No. Answers IDYES, IDNO
// or IDOK. The GUI posts it to the user-interface thread; without one,
// messages go to stderr and questions are answered No.
using PrintJobMessageBox = std::function<int(const std::string& text, bool yesNo)>;
PrintJobMessageBox SetPrintJobMessageBox(PrintJobMessageBox box);

// The message a print failure shows: a memory failure as "OUT OF MEMORY", a
// file failure by its cause, the program's other failures by their text, a
// thrown id as its string, a thrown text as itself, anything else as "System
// Error".
std::string PrintFailureText(std::exception_ptr failure);

constexpr int IDS_PRINTER_SET_ERROR = 61452;    // "Printer set error!"
constexpr int IDS_DLL_LOAD_ERROR = 61448;       // "DLL  load error!"
constexpr int IDS_ICC_PROFILE_ERROR = 61447;    // "ICC profile load error!"
constexpr int IDS_CANCEL_PRINTING = 216;        // "Are you cancel printing job?"
constexpr int IDS_PRINT_ERROR = 217;            // "Print error!Please check your printer! "

class CPrintJob : public CPrinterSession, public CPrintJobItems, private CBandStages
{
public:
  // Loads the current printer's colour settings and the job's settings, and
  // builds the colour transforms; throws 61447 when they cannot be built.
  // tempFolder: where the source cache converts files (empty: its own).
  explicit CPrintJob(const std::string& tempFolder = {});
  ~CPrintJob() override;

  // Prints the placed images once (see the header comment). stripWidth and
  // distance in mm, tintPercent 0..100, barFlags PRINTBAR_LEFT |
  // PRINTBAR_RIGHT; the last four values of the view's print settings are
  // not used.
  void Run(const CPlacedImage* list, double stripWidth, int tintPercent, int barFlags, double distance,
           double unused1 = 0, double unused2 = 0, double unused3 = 0, double unused4 = 0);
  // Ends the pipeline (every thread joined), the source cache's conversion
  // thread, the halftone pool's channel workers, the device's job and the
  // items.
  void Stop(int unused = 0);

  void LoadSettings();
  // 1 when the job can convert colours.
  int CreateColorTransforms();
  // Fixes the job in dots and starts the device's job.
  void BeginJob();
  void StartThreads();

  // Colour management.
  std::string m_strInputRGBProfile, m_strInputCMYKProfile, m_strOutputCMYKProfile;
  CInputIccProfile m_inputRGB;
  CIccProfile m_inputCMYK;
  COutputIccProfile m_outputCMYK;
  cmsHTRANSFORM m_hRgbTransform = nullptr;
  cmsHTRANSFORM m_hCmykTransform = nullptr;
  BOOL m_bTransformsReady = FALSE;

  // Printer settings.
  BOOL m_bAdjustInk = FALSE;
  int m_nInkLimit = 1020; // total ink of a pixel, 0..255 a value

  // The job in dots (BeginJob).
  int m_nLeftOffset = 0;   // dots of blank margin
  int m_nTopOffset = 0;    // rows before the job
  int m_nJobWidthDots = 0;
  int m_nJobRows = 0;
  int m_nRowWidth = 0;     // left offset + job width
  int m_nTotalRows = 0;    // top offset + job rows

  // Run options.
  BOOL m_bOutputPrinter = TRUE;
  BOOL m_bOutputRipFile = FALSE;
  std::string m_strRipFile;

  // Threads one band's source rows are rendered on (1 by default).
  int m_nRenderThreads = 1;
  // Rows of a band; 0 for the pipeline's rule (10 MB of 24-bit pixels).
  int m_nBandRows = 0;

  // The items as band rendering reads them (valid while the items live).
  std::vector<BANDITEM> MakeBandItems() const;

  // The diffusion selector file of the halftone pool and the test bar; empty
  // (the default) for the program's own.
  void SetParameterFile(const std::string& path)
  {
    m_pool.SetParameterFile(path);
    m_testBar.SetParameterFile(path);
  }

  CBandPipeline& Pipeline() { return m_pipeline; }
  CPrintSourceCache& SourceCache() { return m_sourceCache; }
  CHalftonePool& HalftonePool() { return m_pool; }

  // The RIP file header of the current job (channel names, geometry, the
  // preview of list).
  CRipFileHeader MakeRipHeader(const CPlacedImage* list) const;

  // The source references the job's items still hold (one per item not yet
  // rendered to its last row).
  int GetHeldSourceRefs() const;

protected:
  void AddSourceRef(const PRINTSOURCE& source) override;

private:
  void BeginRead(int bandHeight) override;
  void ReadBand(BANDBLOCK& block, int band, int first, int last) override;
  // Asks the source cache to convert the files of the items that begin
  // within 3000 rows below job row first.
  void RequestSourcesAhead(int first);
  void HalftoneBand(BANDBLOCK& block) override;
  // The pool's channels take bands in order, each at its own pace, so the
  // fast ones run ahead of the slowest instead of waiting for it every band.
  bool StartHalftone(BANDBLOCK& block) override;
  bool TakeHalftoned() override;
  void AbandonHalftone() override;
  // A band the pool left: false while the run stops, else a failure.
  bool PoolLeftBand() const;
  // The band's channel buffers as the pool takes them; the channel count.
  int HalftoneBuffers(BANDBLOCK& block, BYTE** buffers) const;
  // Stamps the test bars into the rows of the band that carry an item.
  void FinishBand(BANDBLOCK& block, int rows, int first);
  void FreeTransforms();
  // One reference of source given back (an item rendered to its last row).
  void ReleaseSourceRef(const PRINTSOURCE& source);
  // Every reference the items still hold given back: a stopped run leaves no
  // converted file behind while the job lives on.
  void ReleaseSourceRefs();
  void Report(std::exception_ptr failure) const;
  // Whether the colour data give some channel of the job ink (a job without
  // channels has nothing to judge).
  bool JobGivesInk() const;

  CPrintSourceCache m_sourceCache;
  CHalftonePool m_pool;
  CTestBarPattern m_testBar;
  CBandPipeline m_pipeline;
  std::unique_ptr<CBandRenderer> m_pRenderer;
  std::vector<BANDITEM> m_bandItems;
  bool m_bPrinting = false; // the device's job was started (or a RIP file opened)
  bool m_bMeasuring = false; // Run's first BuildItems: no source references
  mutable std::mutex m_refMutex;
  std::vector<PRINTSOURCE> m_aSourceRefs; // one entry per reference held
  std::exception_ptr m_stopFailure; // the first failure of ending the device's job
};
