#pragma once
// PostScript, EPS and PDF import through the interpreter library.
//
// One CPostScript runs one import on the calling thread: the document is
// scanned, the pages and resolution chosen, and every page the interpreter
// renders is copied into the target image (design mode: all pages stacked
// top to bottom) or, in print-job mode, into one image per chosen page.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileio/DscScanner.h"
#include "fileio/GhostscriptLibrary.h"
#include "fileio/PostScriptCommands.h"
#include "platform/core/Types.h"

class CTiledImage;

// The options of one import, reset at its start.
struct PostScriptOptions
{
  bool safer = true;
  std::string media_name = "User Defined";
  bool media_rotated = false;
  int user_width = 610, user_height = 792; // points
  bool eps_clip = true;
  bool auto_orientation = true;
  int fixed_orientation = PS_PORTRAIT;
  float xres = 72, yres = 72; // dpi
  int display_depth = 0;      // 0 follows the screen
  int alpha_text = 4, alpha_graphics = 4;
};

// The print-job view's capacity for chosen pages.
constexpr int POSTSCRIPT_MAX_CHOSEN_PAGES = 500;

// The fields of the print-job view the import reads and writes in
// print-job mode. Entry k of the chosen pages is the page of the k-th image;
// entry 0 is -1 for a single-page document; a count above 0 before the
// import means the pages were chosen earlier.
struct POSTSCRIPTJOBVIEW
{
  std::vector<int>* pChosenPages = nullptr;
  int* pChosenCount = nullptr;
  std::vector<std::shared_ptr<CTiledImage>>* pPageImages = nullptr;
};

// Makes view the target of print-job imports while it lives.
class CPostScriptJobTarget
{
public:
  CPostScriptJobTarget(std::vector<int>* chosenPages, int* chosenCount,
                       std::vector<std::shared_ptr<CTiledImage>>* pageImages);
  ~CPostScriptJobTarget();
  CPostScriptJobTarget(const CPostScriptJobTarget&) = delete;
  CPostScriptJobTarget& operator=(const CPostScriptJobTarget&) = delete;

private:
  const POSTSCRIPTJOBVIEW* m_pPrevious;
  POSTSCRIPTJOBVIEW m_View;
};

// What the import asks of the user interface. Without a handler the Scale
// dialog keeps the resolution and the Pages dialog chooses all pages.
struct PostScriptPrompts
{
  // Scale: the resolutions in, new ones out; true for OK.
  std::function<bool(float* xres, float* yres, int width, int height, int pages)> scale;
  // Pages: true for OK, with *all or the page list text.
  std::function<bool(int pageCount, bool* all, std::string* pageList)> pages;
  // Lets a caller change the defaults of every import (anti-aliasing, ...).
  std::function<void(PostScriptOptions*)> adjustOptions;
  // Planes x bits per pixel of the screen.
  int screenDepth = 24;
};
void SetPostScriptPrompts(PostScriptPrompts prompts);
PostScriptPrompts GetPostScriptPrompts();

// TRUE while an import runs: the views ignore activation meanwhile.
extern BOOL g_bPostScriptImport;

// The page list of the Pages dialog: pieces cut at commas, each read as the
// C library's atoi; values 1..pageCount kept in order (repeats allowed), at
// most max of them.
std::vector<int> ParsePageList(const std::string& text, int pageCount, int max);

// The print-job resolution: x resolution lowered so that a page of
// width x height pixels stays near 2 MiB of 24-bit pixels, at least 4 dpi.
float JobPreviewResolution(float xres, double width, double height);

// Renders one page of a document at xres x yres dots per inch into image,
// asking nothing and leaving the import's program-wide state alone, so any
// thread may call it (the print renders the pages it places on its source
// cache's thread, at its own resolution): page 1-based, 0 or less for the
// first. Throws the file exception of a file that does not open, and
// CMessageException with the import's first message (else "Open File
// Failed") when no page was made; a page the document does not have is
// refused, not replaced by another.
void RenderPostScriptPage(const std::string& path, int page, float xres, float yres, CTiledImage* image);

class CPostScript
{
public:
  CPostScript(std::string path, CTiledImage* target, bool jobMode);
  ~CPostScript();
  CPostScript(const CPostScript&) = delete;
  CPostScript& operator=(const CPostScript&) = delete;

  // Runs the whole import; TRUE on success. The Pages dialog's Cancel throws
  // CMessageException "User Cancel Import".
  BOOL InitInstance();
  // No Scale or Pages dialog: the resolution stays, all pages are taken.
  void AskNothing();
  // The import renders only page (1-based, 0 or less the first) at xres x
  // yres, asks nothing and leaves g_bPostScriptImport alone.
  void RenderPage(int page, float xres, float yres);

  // The page size in centimetres (print-job mode: of one page).
  double m_dPageWidth = 0, m_dPageHeight = 0;
  PostScriptOptions m_Options;
  int m_nPagesDelivered = 0;

private:
  struct Section
  {
    std::int64_t begin, end;
  };

  void ChoosePostScriptPages();
  void RunGhostscript();
  int ProcessDocument();
  int FeedPostScriptFile();
  int PreparePage();
  void BuildSectionList();
  std::size_t ReadSectionData(char* buffer, std::size_t size);
  int GsFinishPage();
  void GsCopyPageToImage();
  bool GsAllocTargetImage();
  void AdvancePageRequest(int skip);
  PostScriptPageGeometry PageGeometry(int page) const;
  int NormalisePage(int page) const;
  int MapPageIndex(int index) const;
  int GetPageOrientationCode(int page) const;
  int Fail(int status);

  std::string m_strPath;
  CTiledImage* m_pTarget;
  bool m_bJobMode;
  int m_nScreenDepth = 24;
  PostScriptPrompts m_Prompts;
  POSTSCRIPTJOBVIEW m_Job;
  std::vector<int> m_localChosen;
  int m_localCount = 0;
  std::vector<std::shared_ptr<CTiledImage>> m_localImages;

  std::unique_ptr<PostScriptDocument> m_pDoc;
  std::unique_ptr<CGhostscriptLibrary> m_pLib;
  std::FILE* m_pFile = nullptr;
  std::vector<Section> m_Sections;
  std::size_t m_nSection = 0;
  bool m_bSeek = false;

  BOOL m_bResult = TRUE;
  bool m_bDone = false;
  int m_nPagesToRender = 0;
  int m_nNextPage = 0;
  bool m_bPageShown = false;
  bool m_bDeviceReady = false;
  bool m_bNewDocument = true;
  bool m_bDirectCopy = false;
  int m_nLastStatus = 0;
  int m_nPageCount = 1;
  // RenderPage: the one page and its resolution.
  bool m_bRenderPage = false;
  int m_nRenderPage = 1;
  float m_fRenderXRes = 0, m_fRenderYRes = 0;
};
