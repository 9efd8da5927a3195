#pragma once
// CPrintInterfaceDoc: the print-job document. It holds the canvas layer, a
// 24-bit image that stands for the media roll at the canvas resolution; the
// layout itself lives in its view's CJobLayout, to which the document gives
// its title, the canvas geometry and the recent job list.
#include "jobs/JobLayout.h"
#include "design/OstrelDoc.h"

#include <string>
#include <utility>

class CPrintInterfaceView;

class CPrintInterfaceDoc : public COstrelDoc, public CJobLayoutHost
{
public:
  // The canvas layer from the application's new-image parameters (the print
  // job commands set them to the canvas geometry); the view's layout takes
  // the profile's layout settings and the canvas resolution and length.
  BOOL OnNewDocument() override;
  // Before a changed job closes: Yes writes it (to the path its title holds,
  // else to one the save dialog gives), No closes without, Cancel keeps it.
  // A write that fails is reported, the job stays changed and stays open.
  BOOL SaveModified() override;
  // Writes the job (a template in template mode): to the path its title
  // holds when that is a full path with the mode's extension and bAskName is
  // FALSE, else to the one the save dialog gives (the extension added when
  // missing). Only a write that succeeded clears the changed flag and makes
  // the path the title; a failure is shown and changes neither. FALSE after
  // a failure or a cancelled dialog.
  BOOL SaveJob(BOOL bAskName);

  // The print-job view showing this document, or nullptr.
  CPrintInterfaceView* GetJobView() const;

  // CJobLayoutHost: what the layout asks of its window goes to the view.
  void UpdateScrollSizes() override;
  void InvalidateLayout() override;
  void UpdatePositionBar() override;
  std::string GetJobTitle() override { return GetTitle(); }
  void SetJobTitle(const std::string& title) override { SetTitle(title); }
  void AddToRecentJobList(const std::string& path) override;
  void ReportFailure(std::exception_ptr failure) override;
};

class CProgramState;

// A new print-job document for media mediaWidthCm wide (File > New Job and
// the job opener): the zoom and position bars are shown, the canvas is made
// at the resolution that gives the media seven eighths of the screen width,
// the unit becomes centimetres when none is chosen and the rulers are shown.
// Null when no document could be made.
CPrintInterfaceDoc* NewPrintJobDocument(CProgramState& app, double mediaWidthCm);

// Opens a job (.pjf) or template (.ptf) file in a new print-job document
// whose canvas is made from the media width the file starts with. A file
// that does not open shows "Open File Fail!" (a job also leaves the recent
// job list); a damaged file or a missing source image is shown and no
// document stays. A job goes to the recent job list.
BOOL OpenPrintJobFile(CProgramState& app, const std::string& path, BOOL bTemplate);

// The one filter of the job (.pjf) or template (.ptf) dialogs.
std::pair<std::string, std::string> JobFileFilter(BOOL bTemplate);

// File > Open Job (20064) and File > Print Template > Open Template (20178):
// the file dialog offering .pjf or .ptf files, then the chosen file in a new
// document; a template opens in template mode without print marks.
void OnOpenPrintJob(CProgramState& app, BOOL bTemplate);

// String ids of the job document.
constexpr int IDS_ASK_SAVE_JOB = 61453;      // "Job will be closed,Save Job %s ?"
constexpr int IDS_ASK_SAVE_TEMPLATE = 61488; // "Template will be closed,Save Template %s ?"
