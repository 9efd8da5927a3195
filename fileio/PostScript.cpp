// PostScript, EPS and PDF import: page choice, the passes that feed the
// interpreter, and the page callback that copies rendered rows.
#include "fileio/PostScript.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/TimedProgress.h"

// TRUE while InitInstance runs, except for a page set up through RenderPage.
BOOL g_bPostScriptImport = FALSE;

namespace {

constexpr std::size_t PS_PIECE = 1024; // bytes per gsapi_run_string_continue
// The unit in which JobPreviewResolution measures a page of 3 bytes per pixel.
constexpr double PS_PREVIEW_BYTES = 1048576.0;

// Guards g_prompts. Each import works with a copy taken when it is made, so a later
// SetPostScriptPrompts does not reach it.
std::mutex g_promptMutex;
PostScriptPrompts g_prompts;
// The view of the innermost living CPostScriptJobTarget, or null when there is none.
const POSTSCRIPTJOBVIEW* g_pJobView = nullptr;

// GS_NEED_INPUT is the normal answer while a document is fed in pieces: the interpreter waits for
// the next one.
bool Succeeded(int status) { return status == 0 || status == GS_NEED_INPUT; }

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The file as the interpreter sees it: absolute, so that the read
// permission and the name in a command are the same path.
std::string AbsolutePath(const std::string& path)
{
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts do not exist. If it fails, the path is
  // used as it was given.
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

} // namespace

void SetPostScriptPrompts(PostScriptPrompts prompts)
{
  std::lock_guard lock(g_promptMutex);
  g_prompts = std::move(prompts);
}

PostScriptPrompts GetPostScriptPrompts()
{
  std::lock_guard lock(g_promptMutex);
  return g_prompts;
}

// Targets nest like a stack: each one remembers the view it replaces and its destructor puts that
// back, so they have to end in the reverse order of their making. The view holds plain pointers,
// which must stay valid as long as an import uses them.
CPostScriptJobTarget::CPostScriptJobTarget(std::vector<int>* chosenPages, int* chosenCount,
                                           std::vector<std::shared_ptr<CTiledImage>>* pageImages)
    : m_pPrevious(g_pJobView), m_View{chosenPages, chosenCount, pageImages}
{
  g_pJobView = &m_View;
}

CPostScriptJobTarget::~CPostScriptJobTarget() { g_pJobView = m_pPrevious; }

// Keeps the order and the duplicates of the text and drops what is not a page: "3,1,,x,12" for 10
// pages gives 3 and 1. Ranges are not understood: "2-5" reads as 2, since the digits end at the
// dash.
std::vector<int> ParsePageList(const std::string& text, int pageCount, int max)
{
  std::vector<int> pages;
  std::size_t at = 0;
  while (at <= text.size())
  {
    std::size_t comma = text.find(',', at);
    std::string piece = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // One past the end stops the loop after the last piece.
    at = comma == std::string::npos ? text.size() + 1 : comma + 1;
    if (piece.empty())
      continue;
    // atoi without its overflow: leading blanks, sign, digits.
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t'))
      ++i;
    bool neg = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
      neg = piece[i++] == '-';
    long long v = 0;
    // Stops as soon as v exceeds INT_MAX, long before a long long could overflow. Such a number
    // then fails the page count test.
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9' && v <= INT_MAX)
      v = v * 10 + (piece[i++] - '0');
    if (neg)
      v = -v;
    if (v >= 1 && v <= pageCount && static_cast<int>(pages.size()) < max)
      pages.push_back(static_cast<int>(v));
  }
  return pages;
}

// Lowers the resolution until the page takes about two of these units. 2480 x 3508 pixels at 300
// dpi are 24.9 units, so the resolution is divided by the root of 12.4 and becomes 85. The root is
// needed because the size grows with the square of the resolution.
float JobPreviewResolution(float xres, double width, double height)
{
  double d = width * height * 3 / PS_PREVIEW_BYTES;
  if (!(d > 2))
    return xres;
  int r = RoundHalfUp(xres / std::sqrt(d / 2));
  return static_cast<float>(std::max(r, 4));
}

// --- The import ---------------------------------------------------------------------

CPostScript::CPostScript(std::string path, CTiledImage* target, bool jobMode)
    : m_strPath(std::move(path)), m_pTarget(target), m_bJobMode(jobMode)
{
  {
    std::lock_guard lock(g_promptMutex);
    m_Prompts = g_prompts;
  }
  // Without a job view the pointers lead to members of this object, so the page code can use m_Job
  // in either case.
  if (jobMode && g_pJobView)
    m_Job = *g_pJobView;
  else
    m_Job = POSTSCRIPTJOBVIEW{&m_localChosen, &m_localCount, &m_localImages};
}

// Without the scale prompt the resolution stays as the options have it, and without the pages
// prompt all pages are taken, up to the limit.
void CPostScript::AskNothing()
{
  m_Prompts.scale = nullptr;
  m_Prompts.pages = nullptr;
}

// Sets the import up and must come before InitInstance, which does the work. A page below 1
// becomes 1, while a page past the end makes the import fail. Job mode is turned on so that the
// image holds this page alone instead of all pages stacked.
void CPostScript::RenderPage(int page, float xres, float yres)
{
  AskNothing();
  m_bJobMode = true;
  m_bRenderPage = true;
  m_nRenderPage = std::max(page, 1);
  m_fRenderXRes = xres;
  m_fRenderYRes = yres;
  // A view of its own: one chosen page, never the print-job view's fields.
  m_localChosen.assign(1, m_nRenderPage);
  m_localCount = 1;
  m_localImages.clear();
  m_Job = POSTSCRIPTJOBVIEW{&m_localChosen, &m_localCount, &m_localImages};
}

CPostScript::~CPostScript()
{
  if (m_pFile)
    std::fclose(m_pFile);
}

// Resets the counters, takes the program's options, lets ChoosePostScriptPages settle pages and
// resolution, and then runs the interpreter unless that step ended the import. Success needs at
// least one delivered page.
BOOL CPostScript::InitInstance()
{
  // The flag drops whatever ends the import, a cancelled dialog included.
  // A page rendered for a print asks nothing, and may run off the
  // user-interface thread, which reads the flag.
  struct ImportFlag
  {
    bool raised;
    explicit ImportFlag(bool raise) : raised(raise)
    {
      if (raised)
        g_bPostScriptImport = TRUE;
    }
    ~ImportFlag()
    {
      if (raised)
        g_bPostScriptImport = FALSE;
    }
  } flag(!m_bRenderPage);
  m_bPageShown = false;
  m_bDone = false;
  m_nPagesToRender = 0;
  m_nPagesDelivered = 0;
  m_bDeviceReady = false;
  m_bResult = TRUE;
  m_Options = PostScriptOptions{};
  if (m_Prompts.adjustOptions)
    m_Prompts.adjustOptions(&m_Options);
  m_nScreenDepth = m_Prompts.screenDepth;

  ChoosePostScriptPages();
  if (m_pDoc && !m_bDone)
    RunGhostscript();
  // The library goes first because its page callback reads m_pDoc.
  m_pLib.reset();
  m_pDoc.reset();
  // An import that rendered nothing made no image.
  if (m_nPagesDelivered == 0)
    m_bResult = FALSE;
  return m_bResult;
}

void CPostScript::ChoosePostScriptPages()
{
  m_pDoc = DscOpenDocument(m_strPath);
  if (!m_pDoc)
  {
    m_bDone = true;
    m_bResult = FALSE;
    return;
  }
  PostScriptOptions& o = m_Options;
  // An A4 page of 595 x 842 points, used until the document says otherwise.
  double width = o.xres * 595.0 / 72, height = o.yres * 842.0 / 72;
  m_nPageCount = 1;
  if (const DscInfo* dsc = m_pDoc->dsc.get())
  {
    const bool pageBox = !dsc->page.empty() && dsc->page.front().bbox;
    if (pageBox && dsc->bbox)
    {
      // Measured from the origin to the farther of the upper right corners, so that the page
      // reaches as far as either box.
      o.user_width = std::max(dsc->page.front().bbox->urx, dsc->bbox->urx);
      o.user_height = std::max(dsc->page.front().bbox->ury, dsc->bbox->ury);
      width = o.user_width;
      height = o.user_height;
    }
    else if (!pageBox && dsc->bbox)
    {
      o.user_width = dsc->bbox->urx - dsc->bbox->llx;
      o.user_height = dsc->bbox->ury - dsc->bbox->lly;
      width = o.user_width;
      height = o.user_height;
    }
    // The medium replaces the size used for prompts, preview and page dimensions, but leaves
    // user_width and user_height alone.
    if (dsc->page_media)
    {
      width = dsc->page_media->width;
      height = dsc->page_media->height;
    }
    m_nPageCount = std::max(dsc->page_count(), 1);
  }

  if (m_bJobMode)
  {
    std::vector<int>& chosen = *m_Job.pChosenPages;
    int& count = *m_Job.pChosenCount;
    auto& images = *m_Job.pPageImages;
    m_nPagesToRender = m_nPageCount;
    // Centimetres, from the resolution before it is changed below: 2480 pixels at 300 dpi are
    // about 21 cm.
    m_dPageWidth = width * 2.54 / o.xres;
    m_dPageHeight = height * 2.54 / o.yres;
    if (m_bRenderPage)
    {
      if (m_nRenderPage > m_nPageCount)
      {
        m_bDone = true;
        m_bResult = FALSE;
        return;
      }
      o.xres = m_fRenderXRes;
      o.yres = m_fRenderYRes;
    }
    else
      o.xres = o.yres = JobPreviewResolution(o.xres, width, height);
    // Makes one image fewer than there are pages, since the first page goes into m_pTarget.
    auto addImages = [&](int n) {
      images.clear();
      for (int k = 1; k < n; ++k)
        images.push_back(std::make_shared<CTiledImage>());
    };
    // A first entry of -1 means that no pages were chosen: GsCopyPageToImage then moves on one
    // page at a time.
    if (m_nPageCount == 1)
      chosen.assign(1, -1);
    else if (count > 0)
    {
      // Pages chosen earlier (a job being opened again), within the view's room.
      count = std::min({count, POSTSCRIPT_MAX_CHOSEN_PAGES, static_cast<int>(chosen.size())});
      chosen.resize(static_cast<std::size_t>(count));
      m_nPagesToRender = count;
      addImages(count);
    }
    else
    {
      chosen.assign(1, -1);
      bool all = true;
      std::string list;
      // With no prompt set, all stays true. Cancelling leaves by exception, not by a FALSE result.
      if (m_Prompts.pages && !m_Prompts.pages(m_nPageCount, &all, &list))
      {
        m_bDone = true;
        throw CMessageException("User Cancel Import");
      }
      std::vector<int> pages;
      if (all)
        for (int p = 1; p <= std::min(m_nPageCount, POSTSCRIPT_MAX_CHOSEN_PAGES); ++p)
          pages.push_back(p);
      else
        pages = ParsePageList(list, m_nPageCount, POSTSCRIPT_MAX_CHOSEN_PAGES);
      // A list without one valid page falls back to page 1. The count must not end up 0, which
      // stands for pages not chosen yet.
      if (pages.empty())
        pages.push_back(1);
      chosen = pages;
      count = static_cast<int>(pages.size());
      m_nPagesToRender = count;
      addImages(count);
    }
  }
  else if (m_Prompts.scale)
  {
    float x = o.xres, y = o.yres;
    // A refused prompt or a resolution that is not positive leaves the options as they were.
    if (m_Prompts.scale(&x, &y, static_cast<int>(width), static_cast<int>(height), m_nPageCount) && x > 0 && y > 0)
    {
      o.xres = x;
      o.yres = y;
    }
  }
}

// Takes the interpreter through its whole life: load, arguments, begin, the document, end and
// exit. Each return puts the state back to GS_STATE_IDLE.
void CPostScript::RunGhostscript()
{
  m_pLib = std::make_unique<CGhostscriptLibrary>();
  m_pLib->m_nState = GS_STATE_BUSY;
  // Called from inside the interpreter while it runs the document, so m_bDone and m_nNextPage can
  // change during any call that feeds it.
  m_pLib->m_onPage = [this] { return GsFinishPage(); };
  if (m_pLib->LoadGhostscriptDll() != 0)
  {
    DscMessage("Load GhostScript DLL Failed!");
    m_bResult = FALSE;
    m_pLib->m_nState = GS_STATE_IDLE;
    return;
  }
  // A PDF is read by the interpreter itself, under a name that must not be
  // a pattern: one whose name has pattern characters is read from a copy.
  if (m_pDoc->pdf && m_pDoc->temporary_path.empty() && m_pDoc->path.find_first_of("*?") != std::string::npos &&
      !DscCopyToTempFile(m_pDoc.get()))
  {
    DscMessage(std::string("File '") + m_pDoc->path.substr(0, 200) + "' does not exist");
    m_bResult = FALSE;
    m_pLib->m_nState = GS_STATE_IDLE;
    return;
  }
  // PreparePage compares the file it opens with these two values, so for a PDF read from a copy
  // they must be those of the copy.
  if (struct stat st{}; !m_pDoc->temporary_path.empty() && ::stat(m_pDoc->temporary_path.c_str(), &st) == 0 && m_pDoc->pdf)
  {
    m_pDoc->length = static_cast<std::int64_t>(st.st_size);
    m_pDoc->modification_time = static_cast<std::int64_t>(st.st_mtime);
  }
  // The interpreter may read the document and its expanded copy, nothing else.
  std::vector<std::string> readable{AbsolutePath(m_pDoc->path)};
  if (!m_pDoc->temporary_path.empty())
    readable.push_back(AbsolutePath(m_pDoc->temporary_path));
  std::vector<std::string> extra = FileReadPermissionArgs(readable);
  if (m_pDoc->pdf)
  {
    // Limits a PDF to its first page.
    extra.push_back("-dFirstPage=1");
    extra.push_back("-dLastPage=1");
  }
  if (m_pLib->BuildGhostscriptArgs(extra) != 0)
  {
    m_bResult = FALSE;
    m_pLib->m_nState = GS_STATE_IDLE;
    return;
  }
  if (m_pLib->RunStringBegin() != 0)
  {
    DscMessage("Error:gsdll.run_string_begin");
    m_bResult = FALSE;
    m_pLib->m_nState = GS_STATE_IDLE;
    return;
  }
  m_nLastStatus = 0;
  m_nLastStatus = ProcessDocument();
  if (m_nLastStatus >= 0)
  {
    // The end of input lets the interpreter finish the document: an error
    // it reports (the error handler quits) fails the import, a document
    // that quits by itself does not.
    int end = m_pLib->RunStringEnd();
    if (end != 0 && (end != GS_QUIT || m_pLib->ReportedError()))
    {
      // When the import is done and already failed, the user has had a message, so a second one is
      // left out.
      if (!m_bDone || m_bResult)
        DscMessage("File Error! Can't open the file.");
      m_bResult = FALSE;
    }
  }
  else if (m_pLib->ReportedError())
    m_bResult = FALSE;
  m_pLib->Exit();
  m_pLib->m_nState = GS_STATE_IDLE;
}

// Each pass feeds one page of a document with DSC information, or else the whole file, and the
// page callback asks for the next. With pages 2 and 5 chosen, the first pass renders page 1, which
// is dropped, the second renders page 2 and asks for 3 further on, and the third renders page 5
// and sets m_bDone.
int CPostScript::ProcessDocument()
{
  int status = 0;
  while (!m_bDone)
  {
    m_pLib->m_nState = GS_STATE_BUSY;
    const int delivered = m_nPagesDelivered;
    status = FeedPostScriptFile();
    if (status != 0)
      break;
    // A pass that rendered nothing and asks for no further page ends the
    // loop: the document has nothing more to give.
    if (m_nNextPage == 0 || (m_nPagesDelivered == delivered && !m_pDoc->dsc))
      m_bDone = true;
  }
  m_pLib->m_nState = GS_STATE_READY;
  if (!m_pDoc->dsc)
    m_pDoc->current_page = 1;
  return status;
}

// Hands the status back, so that a caller can record the failure and return in one statement.
int CPostScript::Fail(int status)
{
  m_bDone = true;
  m_bResult = FALSE;
  return status;
}

// Runs one pass. A positive answer from PreparePage ends the import without an error status, a
// negative one is the interpreter's error, and 0 means that the sections are ready.
int CPostScript::FeedPostScriptFile()
{
  int r = PreparePage();
  if (r > 0)
  {
    m_bDone = true;
    return 0;
  }
  if (r < 0)
    return r;
  // A PDF has been run by name inside PreparePage, so nothing is left to feed.
  if (!m_pDoc->pdf)
  {
    std::int64_t total = 0;
    for (const Section& s : m_Sections)
      total += s.end - s.begin;
    CTimedProgressCtrl progress(static_cast<int>(std::min<std::int64_t>(total, INT_MAX)), " ");
    std::int64_t sent = 0;
    char buffer[PS_PIECE];
    // The callback sets m_bDone during RunStringContinue when the last wanted page is there, and
    // the rest of the file is then not sent.
    while (!m_bDone)
    {
      std::size_t n = ReadSectionData(buffer, sizeof buffer);
      if (n == 0)
        break;
      int status = m_pLib->RunStringContinue(buffer, n);
      m_nLastStatus = status;
      if (!Succeeded(status))
      {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        // An error that comes in the same piece as the last wanted page does not spoil the import.
        if (m_bDone)
          return 0;
        DscMessage("File Error! Can't open the file.");
        return Fail(status);
      }
      sent += static_cast<std::int64_t>(n);
      progress.Step(static_cast<int>(std::min<std::int64_t>(sent, INT_MAX))); // Esc does not stop an import
    }
    // An EPS file that never calls showpage still yields its page.
    if (!m_bPageShown && !m_bDone)
      GsCopyPageToImage();
    m_bPageShown = false;
    if (m_pFile)
    {
      std::fclose(m_pFile);
      m_pFile = nullptr;
    }
  }
  // Without DSC information there are no page positions to return to: the one pass has sent the
  // whole file.
  if (!m_pDoc->dsc)
    m_nNextPage = 0;
  return 0;
}

// A negative page means the current one. The result lies within 1 and the page count, and is 1
// when the count is 0.
int CPostScript::NormalisePage(int page) const
{
  if (!m_pDoc->dsc)
    return page;
  if (page < 0)
    page = m_pDoc->current_page;
  page = std::min(page, m_pDoc->dsc->page_count());
  return std::max(page, 1);
}

// Turns a reading position into a position in the file, both from 0: in a descending file of 5
// pages, index 0 is stored at 4.
int CPostScript::MapPageIndex(int index) const
{
  const DscInfo& dsc = *m_pDoc->dsc;
  return dsc.page_order == DSC_DESCEND ? dsc.page_count() - 1 - index : index;
}

// The page's own orientation comes before the document's. A value other than landscape or portrait
// leaves the document's in force.
int CPostScript::GetPageOrientationCode(int page) const
{
  const DscInfo* dsc = m_pDoc->dsc.get();
  if (m_pDoc->pdf || !dsc)
    return PS_PORTRAIT;
  int code = dsc->page_orientation == DSC_LANDSCAPE ? PS_LANDSCAPE : PS_PORTRAIT;
  if (page >= 1 && page <= dsc->page_count())
  {
    int index = MapPageIndex(page - 1);
    if (index >= 0 && index < dsc->page_count())
    {
      int o = dsc->page[static_cast<std::size_t>(index)].orientation;
      code = o == DSC_LANDSCAPE ? PS_LANDSCAPE : o == DSC_PORTRAIT ? PS_PORTRAIT : code;
    }
  }
  return code;
}

PostScriptPageGeometry CPostScript::PageGeometry(int page) const
{
  const PostScriptOptions& o = m_Options;
  PostScriptPageGeometry g;
  // Both resolutions must be positive, or both become 72, one pixel per point.
  g.xres = o.xres > 0 && o.yres > 0 ? o.xres : 72;
  g.yres = o.xres > 0 && o.yres > 0 ? o.yres : 72;
  const DscInfo* dsc = m_pDoc->dsc.get();
  // A clipped EPS page is its bounding box, with the box's lower left corner handed on as the
  // page's offset.
  if (o.eps_clip && dsc && dsc->epsf && dsc->bbox)
  {
    g.width = static_cast<float>(dsc->bbox->urx - dsc->bbox->llx);
    g.height = static_cast<float>(dsc->bbox->ury - dsc->bbox->lly);
    g.llx = dsc->bbox->llx;
    g.lly = dsc->bbox->lly;
  }
  else
  {
    // A known medium name wins over the user size, and the rotation applies to either.
    const DscMedia* known = FindKnownMedia(o.media_name);
    g.width = known ? known->width : static_cast<float>(o.user_width);
    g.height = known ? known->height : static_cast<float>(o.user_height);
    if (o.media_rotated)
      std::swap(g.width, g.height);
  }
  // A PDF keeps the size of its own pages.
  g.fixedSize = !m_pDoc->pdf;
  g.orientation = OrientationCodeToViewer(o.auto_orientation ? GetPageOrientationCode(page) : o.fixed_orientation);
  // Smoothing needs intermediate shades, so below 8 bits both alpha values are 1.
  const int depth = DisplayDepth(o.display_depth, m_nScreenDepth);
  g.textAlpha = depth >= 8 ? o.alpha_text : 1;
  g.graphicsAlpha = depth >= 8 ? o.alpha_graphics : 1;
  return g;
}

// Gets the interpreter ready for a pass: checks the file, settles the page, opens the device on
// the first pass, and then runs the PDF or lists the sections. Returns 0 to go on, 1 when there is
// nothing to feed and the interpreter's negative status on an error.
int CPostScript::PreparePage()
{
  if (m_pFile)
    return 1;
  m_pFile = std::fopen(m_pDoc->SentPath().c_str(), "rb");
  if (!m_pFile)
    return 1;
  // A file that changed since the scan is not the file that was scanned.
  struct stat st{};
  if (::fstat(::fileno(m_pFile), &st) != 0 || static_cast<std::int64_t>(st.st_size) != m_pDoc->length ||
      static_cast<std::int64_t>(st.st_mtime) != m_pDoc->modification_time)
  {
    std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bDone = true;
    return 1;
  }
  // A PDF was opened just for the check above, since the interpreter opens it by name.
  if (m_pDoc->pdf)
  {
    std::fclose(m_pFile);
    m_pFile = nullptr;
  }
  if (m_pDoc->dsc)
  {
    // A request of 0 stays on the current page. The request is used up here, so a pass in which no
    // page asks for another leaves 0 and ends ProcessDocument's loop.
    int page = NormalisePage(m_nNextPage == 0 ? -1 : m_nNextPage);
    if (m_nNextPage > 0)
      m_pDoc->current_page = page;
    m_nNextPage = 0;
  }
  // Closes the file and passes the status on. It does not touch m_bDone or m_bResult, which Fail
  // sets.
  auto closeAndFail = [&](int status) {
    if (m_pFile)
    {
      std::fclose(m_pFile);
      m_pFile = nullptr;
    }
    return status;
  };
  // Done once per import: the page size and orientation taken here from the current page stay in
  // force for later passes. The dictionary goes first, then the page parameters, then the device.
  if (!m_bDeviceReady)
  {
    int status = m_pLib->RunString(ViewerDictionaryText());
    if (Succeeded(status))
      status = m_pLib->RunString(PageParametersText(PageGeometry(m_pDoc->current_page)));
    if (Succeeded(status))
    {
      const int depth = DisplayDepth(m_Options.display_depth, m_nScreenDepth);
      // Top row first: the interpreter then rasterises exactly as its own
      // file devices do, so an import matches their output pixel for pixel.
      status = m_pLib->RunString(OpenDisplayDeviceText(RequestedDisplayFormat(depth, false), m_Options.safer));
      if (!Succeeded(status))
      {
        char text[128];
        std::snprintf(text, sizeof text, "Failed to open device or install ViewerPreProcess hook: returns %d", status);
        DscMessage(text);
        if (status == -25 || status == -13 || status == -8)
          DscMessage("Page size may have been too large or resolution too high.Resetting page size and resolution");
        Fail(status);
      }
    }
    if (!Succeeded(status))
      return closeAndFail(status);
    m_bDeviceReady = true;
  }
  if (m_pDoc->pdf)
  {
    m_bNewDocument = false;
    int status = m_pLib->RunString(RunPdfText(AbsolutePath(m_pDoc->SentPath())));
    m_nLastStatus = status;
    if (!Succeeded(status))
    {
      if (!m_bDone)
        DscMessage("File Error! Can't open the file.");
      return Fail(status);
    }
    return 0;
  }
  // Has to come before BuildSectionList, which clears m_bNewDocument for a document with DSC
  // information and queues the prolog that follows.
  if (m_bNewDocument)
  {
    int status = m_pLib->RunString(PdfmarkRedefinitionText());
    if (!Succeeded(status))
      return closeAndFail(Fail(status));
  }
  BuildSectionList();
  return 0;
}

// Lists the byte ranges for this pass. Comments, defaults, prolog and setup go out once, ahead of
// the first page, and later passes send the page alone, relying on what the interpreter still
// holds. Empty ranges are left out.
void CPostScript::BuildSectionList()
{
  m_Sections.clear();
  const DscInfo* dsc = m_pDoc->dsc.get();
  auto add = [&](std::int64_t b, std::int64_t e) {
    if (e > b)
      m_Sections.push_back({b, e});
  };
  if (!dsc)
    add(0, m_pDoc->length);
  else if (dsc->page_count() > 0)
  {
    if (m_bNewDocument)
    {
      add(dsc->begincomments, dsc->endcomments);
      add(dsc->begindefaults, dsc->enddefaults);
      add(dsc->beginprolog, dsc->endprolog);
      add(dsc->beginsetup, dsc->endsetup);
      m_bNewDocument = false;
    }
    // An EPS file goes out in one piece, from its first page to the last page end that is not 0.
    if (dsc->epsf)
    {
      std::int64_t end = 0;
      for (const DscPage& p : dsc->page)
        if (p.end != 0)
          end = p.end;
      add(dsc->page.front().begin, end);
    }
    else
    {
      int index = MapPageIndex(m_pDoc->current_page - 1);
      if (index >= 0 && index < dsc->page_count())
      {
        const DscPage& p = dsc->page[static_cast<std::size_t>(index)];
        add(p.begin, p.end);
      }
    }
  }
  else
  {
    add(dsc->begincomments, dsc->endcomments);
    add(dsc->begindefaults, dsc->enddefaults);
    add(dsc->beginprolog, dsc->endprolog);
    add(dsc->beginsetup, dsc->endsetup);
    add(dsc->begintrailer, dsc->endtrailer);
    m_bNewDocument = false;
  }
  m_nSection = 0;
  m_bSeek = true;
}

// Returns at most size bytes from one section and 0 at the end or on a read failure. A section
// from 100 to 2200 comes out as 1024, 1024 and 52 bytes. Its begin moves along with the reading,
// so the list is used up and each pass builds a new one.
std::size_t CPostScript::ReadSectionData(char* buffer, std::size_t size)
{
  while (m_nSection < m_Sections.size())
  {
    Section& s = m_Sections[m_nSection];
    if (s.begin >= s.end)
    {
      ++m_nSection;
      m_bSeek = true;
      continue;
    }
    // A seek is needed just when a section starts, as the reads within it follow one another.
    if (m_bSeek)
    {
      if (std::fseek(m_pFile, static_cast<long>(s.begin), SEEK_SET) != 0)
        return 0;
      m_bSeek = false;
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(s.end - s.begin, static_cast<std::int64_t>(size)));
    std::size_t n = std::fread(buffer, 1, want, m_pFile);
    if (n == 0)
      return 0; // the file is shorter than its scan said
    s.begin += static_cast<std::int64_t>(n);
    if (s.begin >= s.end)
    {
      ++m_nSection;
      m_bSeek = true;
    }
    return n;
  }
  return 0;
}

// Runs inside the interpreter's call when a page is complete, while the page buffer can be copied.
int CPostScript::GsFinishPage()
{
  m_pLib->m_nState = GS_STATE_PAGE;
  GsCopyPageToImage();
  // Without DSC information the pages are counted here as they come.
  if (!m_pDoc->dsc)
    m_pDoc->current_page = m_bDone ? 1 : m_pDoc->current_page + 1;
  m_pLib->m_nState = GS_STATE_BUSY;
  return 0;
}

// Makes the images from the size and depth of the first page buffer. Fails when there is no size
// or the total height exceeds an int.
bool CPostScript::GsAllocTargetImage()
{
  const DisplayImage& img = m_pLib->m_Image;
  const bool storable = img.bits == 1 || img.bits == 8 || img.bits == 24;
  m_bDirectCopy = storable && GsIsDirectCopy(img.format);
  // Depths other than 1, 8 and 24, and formats that do not match the image's layout, are converted
  // to 24 bits row by row.
  const int bits = m_bDirectCopy ? img.bits : 24;
  std::int64_t height = img.height;
  if (!m_bJobMode)
  {
    // Outside a job the pages are stacked in one tall image: 3 pages of 842 rows need 2526.
    const DscInfo* dsc = m_pDoc->dsc.get();
    m_nPagesToRender = dsc && dsc->page_count() > 0 ? dsc->page_count() : 1;
    height *= m_nPagesToRender;
  }
  if (img.width <= 0 || height <= 0 || height > INT_MAX || m_nPagesToRender < 1)
    return false;
  if (m_pDoc->pdf)
  {
    // A PDF page has its own size: the image is placed with it.
    m_dPageWidth = img.width * 2.54 / m_Options.xres;
    m_dPageHeight = img.height * 2.54 / m_Options.yres;
  }
  std::vector<CTiledImage*> targets{m_pTarget};
  // In a job with several chosen pages each one gets an image of its own, all allocated with the
  // first page's size.
  if (m_bJobMode && *m_Job.pChosenCount > 1)
    for (auto& page : *m_Job.pPageImages)
    {
      if (!page)
        page = std::make_shared<CTiledImage>();
      targets.push_back(page.get());
    }
  // Rows are padded to four bytes: 101 pixels of 24 bits are 303 bytes and take 304.
  const LONG rowBytes = (img.width * bits + 31) / 32 * 4;
  // From dots per inch to dots per metre: 300 becomes 11811.
  const LONG pelsPerMetre = static_cast<LONG>(std::lround(m_Options.xres * 1000 * 0.03937007874015748));
  for (CTiledImage* t : targets)
  {
    t->AllocateTiles(img.width, static_cast<int>(height), bits, 4, 0, 0);
    if (bits <= 8)
      for (int i = 0; i < img.paletteSize && i < 256; ++i)
      {
        RGBQUAD& q = t->m_pPalette[i];
        GsPaletteColor(img.format, i, &q.rgbRed, &q.rgbGreen, &q.rgbBlue);
        q.rgbReserved = 0;
      }
    t->m_nDpi = RoundHalfUp(m_Options.xres);
    BITMAPINFOHEADER* h = t->m_pDibHeader;
    h->biSize = 40;
    h->biWidth = img.width;
    h->biHeight = static_cast<LONG>(height);
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biCompression = 0;
    h->biSizeImage = static_cast<DWORD>(rowBytes * height);
    h->biXPelsPerMeter = h->biYPelsPerMeter = pelsPerMetre;
    h->biClrUsed = h->biClrImportant = bits <= 8 ? static_cast<DWORD>(img.paletteSize) : 0;
  }
  return true;
}

// Copies the rendered page into its image and asks for the next one. The first page also sets up
// the images, as the interpreter's page size is not known earlier.
void CPostScript::GsCopyPageToImage()
{
  const DisplayImage& img = m_pLib->m_Image;
  // The interpreter failed before its first page buffer: nothing to copy.
  if (!img.buffer || !img.ready || img.width <= 0 || img.height <= 0)
    return;
  if (m_nPagesDelivered == 0 && !GsAllocTargetImage())
  {
    Fail(0);
    return;
  }
  // From here on m_nPagesDelivered is the number of this page, counted from 1. Pages beyond the
  // wanted number are ignored.
  if (m_nPagesDelivered++ >= m_nPagesToRender)
    return;
  m_bPageShown = true;
  const std::vector<int>& chosen = *m_Job.pChosenPages;
  const int chosenCount = *m_Job.pChosenCount;
  if (m_bJobMode && !chosen.empty() && chosen[0] > 1 && m_nPagesDelivered == 1 && m_pDoc->current_page < chosen[0])
  {
    // The first pass always renders page 1; a later first choice drops it.
    AdvancePageRequest(chosen[0] - 1);
    // The next page counts as the first again, so the images are allocated anew for its size.
    m_nPagesDelivered = 0;
    return;
  }
  CTiledImage* dest = m_pTarget;
  // With 3 pages in 2526 rows each has 842, and the second starts at row 842.
  int rows = m_pTarget->m_nHeight / m_nPagesToRender;
  int firstRow = (m_nPagesDelivered - 1) * rows;
  if (m_bJobMode && chosenCount > 1)
  {
    firstRow = 0;
    if (m_nPagesDelivered > 1)
    {
      // The second page goes into the first extra image, as the first is in m_pTarget.
      std::size_t k = static_cast<std::size_t>(m_nPagesDelivered - 2);
      if (k >= m_Job.pPageImages->size() || !(*m_Job.pPageImages)[k])
        return;
      dest = (*m_Job.pPageImages)[k].get();
    }
    rows = dest->m_nHeight;
  }
  // A later page can differ in size from the one the image was made for, so the copy is cut to the
  // smaller of the two.
  rows = std::min(rows, img.height);
  const int width = std::min(img.width, dest->m_nWidth);
  std::vector<BYTE> converted(static_cast<std::size_t>((width * 3 + 3) / 4 * 4) + 16);
  CTimedProgressCtrl progress(rows, " ");
  for (int i = 0; i < rows; ++i)
  {
    // A buffer stored bottom row first is read from its end, so that row 0 of the image is the
    // top.
    const int bufferRow = (img.format & DISPLAY_BOTTOM_FIRST) ? img.height - 1 - i : i;
    BYTE* source = img.buffer + static_cast<std::ptrdiff_t>(bufferRow) * img.raster;
    BYTE* row = source;
    if (!m_bDirectCopy)
    {
      GsConvertRowTo24(img, converted.data(), source);
      row = converted.data();
    }
    dest->PutRow(0, firstRow + i, width, row);
    progress.Step(i); // Esc does not stop an import
  }
  // The step is the difference between neighbouring choices: from page 2 to 5 it is 3, and from 5
  // to 2 it is -3.
  if (m_nPagesDelivered == m_nPagesToRender)
    m_bDone = true;
  else
    AdvancePageRequest(m_bJobMode && !chosen.empty() && chosen[0] != -1 &&
                               m_nPagesDelivered < static_cast<int>(chosen.size())
                           ? chosen[static_cast<std::size_t>(m_nPagesDelivered)] -
                                 chosen[static_cast<std::size_t>(m_nPagesDelivered - 1)]
                           : 1);
}

// Leaves m_nNextPage alone when no page lies in that direction, and ProcessDocument then stops. A
// step too far ends at the last or first page: 4 on from page 8 of 10 gives 10.
void CPostScript::AdvancePageRequest(int skip)
{
  const DscInfo* dsc = m_pDoc->dsc.get();
  if (!dsc || skip == 0 || dsc->page_count() == 0)
    return;
  const int current = m_pDoc->current_page;
  if ((skip > 0 && current >= dsc->page_count()) || (skip < 0 && current <= 1))
    return;
  m_nNextPage = std::clamp(current + skip, 1, dsc->page_count());
}

void RenderPostScriptPage(const std::string& path, int page, float xres, float yres, CTiledImage* image)
{
  {
    // Opening the file first gives the caller the exact file error, and does so before the image
    // is emptied.
    CFile probe;
    CFileException error;
    if (!probe.Open(path.c_str(), CFile::modeRead, &error))
      throw error;
  }
  // Written this way round, the test also refuses a value that is not a number.
  if (!(xres > 0) || !(yres > 0))
    throw CMessageException("Open File Failed");
  // No box may open here: the first message becomes the failure's text.
  std::string first;
  DscUserInterface quiet;
  quiet.message = [&first](const std::string& text) {
    if (first.empty())
      first = text;
  };
  // Collects messages as long as it lives, so first is declared ahead of it and outlives it.
  CDscThreadUserInterface messages(std::move(quiet));
  image->FreeTiles();
  CPostScript ps(path, image, false);
  ps.RenderPage(page, xres, yres);
  if (!ps.InitInstance())
    throw CMessageException(first.empty() ? "Open File Failed" : first);
}

// --- The image file object's PostScript load -------------------------------------------

void CImageFile::LoadPostScript(const char* path, CTiledImage* image)
{
  {
    // A file that cannot be opened is reported before the image loses its tiles.
    CFile probe;
    CFileException error;
    if (!probe.Open(path, CFile::modeRead, &error))
      throw error;
  }
  image->FreeTiles();
  TakeLoadOptions();
  ClearLayerExtras();
  m_pPalette.reset();
  CPostScript ps(path, image, m_LoadOptions.bJobImageLoad != FALSE);
  if (m_LoadOptions.bPreviewLoad)
    ps.AskNothing(); // a preview renders at the defaults, without dialogs
  if (!ps.InitInstance())
    throw CMessageException("Open File Failed");
  // The file object takes over the size, depth and resolution of the finished image, since no
  // header was read that could give them.
  m_nWidth = image->m_nWidth;
  m_nHeight = image->m_nHeight;
  m_nBits = image->m_nBits;
  m_nDpi = image->m_nDpi;
  if (m_nBits == 8)
  {
    m_pPalette = std::make_unique<RGBQUAD[]>(256);
    std::copy(image->m_pPalette, image->m_pPalette + 256, m_pPalette.get());
  }
  m_dImportWidth = ps.m_dPageWidth;
  m_dImportHeight = ps.m_dPageHeight;
  if (m_LoadOptions.bJobImageLoad)
    ReportReducedLoad(1);
  FinishImageLoad(image, true);
}
