// The interpreter library: linked with the program, one instance at a time
// under a program-wide lock. The display device finds its callbacks through
// the library's callout, with this object as its handle, so no address is
// ever written into PostScript.
#include "fileio/GhostscriptLibrary.h"

#include <ghostscript/gdevdsp.h>
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "fileio/DscScanner.h"

namespace {

std::mutex g_gsMutex;

CGhostscriptLibrary* Self(void* handle) { return static_cast<CGhostscriptLibrary*>(handle); }

int GsDisplayNoop(void*, void*) { return 0; }
int GsDisplayPresize(void*, void*, int, int, int, unsigned) { return 0; }
int GsDisplayUpdate(void*, void*, int, int, int, int) { return 0; }
void* GsDisplayMemAlloc(void*, void*, std::size_t size) { return std::malloc(size); }
int GsDisplayMemFree(void*, void*, void* block)
{
  std::free(block);
  return 0;
}

display_callback MakeTable()
{
  display_callback t{};
  t.size = sizeof(display_callback);
  t.version_major = DISPLAY_VERSION_MAJOR;
  t.version_minor = DISPLAY_VERSION_MINOR;
  t.display_open = &CGhostscriptLibrary::GsDisplayOpen;
  t.display_preclose = &CGhostscriptLibrary::GsDisplayPreclose;
  t.display_close = &CGhostscriptLibrary::GsDisplayClose;
  t.display_presize = &GsDisplayPresize;
  t.display_size = &CGhostscriptLibrary::GsDisplaySize;
  t.display_sync = &GsDisplayNoop;
  t.display_page = &CGhostscriptLibrary::GsDisplayPage;
  t.display_update = &GsDisplayUpdate;
  t.display_memalloc = &GsDisplayMemAlloc;
  t.display_memfree = &GsDisplayMemFree;
  return t;
}

display_callback g_table = MakeTable();

int Callout(void*, void* handle, const char* device, int id, int size, void* data)
{
  if (!device || std::strcmp(device, "display") != 0)
    return -1;
  if (id != DISPLAY_CALLOUT_GET_CALLBACK || size < static_cast<int>(sizeof(gs_display_get_callback_t)))
    return -1;
  auto* get = static_cast<gs_display_get_callback_t*>(data);
  get->callback = &g_table;
  get->caller_handle = handle;
  return 0;
}

int StdinNone(void*, char*, int) { return 0; }
// Both outputs are kept (bounded): the interpreter reports PostScript
// errors on its standard output.
int OutputKeep(void* handle, const char* text, int len)
{
  std::string& output = Self(handle)->m_strOutput;
  if (output.size() < 65536 && len > 0)
    output.append(text, static_cast<std::size_t>(len));
  return len;
}

// The patterns under which the interpreter's start-up opens the temporary
// folders of the environment to documents (for reading, writing and
// control): the folder of TMPDIR, else of TEMP, else of TMP, else /temp and
// /tmp, each with "/*", in the reduced form the interpreter keeps them in;
// the form as written goes along in case it keeps that.
std::vector<std::string> EnvironmentTemporaryPatterns()
{
  std::vector<std::string> folders;
  if (const char* v = std::getenv("TMPDIR"))
    folders = {v};
  else if (const char* t = std::getenv("TEMP"))
    folders = {t};
  else if (const char* m = std::getenv("TMP"))
    folders = {m};
  else
    folders = {"/temp", "/tmp"};
  std::vector<std::string> patterns;
  for (const std::string& folder : folders)
  {
    const std::string written = folder + "/*";
    patterns.push_back(std::filesystem::path(written).lexically_normal().string());
    if (patterns.back() != written)
      patterns.push_back(written);
  }
  return patterns;
}

std::string Formatted(const char* format, int value)
{
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

} // namespace

const char* NextOptionToken(const char* text, std::string* out)
{
  out->clear();
  while (*text == ' ')
    ++text;
  if (!*text)
    return nullptr;
  while (*text && *text != ' ')
  {
    if (*text == '"')
    {
      ++text;
      while (*text && *text != '"')
        out->push_back(*text++);
      if (*text == '"')
        ++text;
    }
    else
      out->push_back(*text++);
  }
  while (*text == ' ')
    ++text;
  return text;
}

std::vector<std::string> FileReadPermissionArgs(const std::vector<std::string>& paths)
{
  std::vector<std::string> args;
  for (const std::string& path : paths)
    // '*' and '?' are patterns to the interpreter, whatever precedes them: a
    // name holding one would open other files too, so it gets no permission.
    if (!path.empty() && path.find_first_of("*?") == std::string::npos)
      args.push_back("--permit-file-read=" + path);
  return args;
}

CGhostscriptLibrary::CGhostscriptLibrary() : m_lock(g_gsMutex) {}

CGhostscriptLibrary::~CGhostscriptLibrary()
{
  m_nState = GS_STATE_IDLE;
  UnloadGhostscriptDll();
}

int CGhostscriptLibrary::LoadGhostscriptDll()
{
  gsapi_revision_t rev{};
  if (gsapi_revision(&rev, sizeof rev) != 0)
  {
    DscMessage("Unable to identify Ghostscript DLL revision - it must be newer than needed.");
    return -1;
  }
  m_nRevision = static_cast<int>(rev.revision);
  if (m_nRevision < GS_REVISION_MIN || m_nRevision > GS_REVISION_MAX)
  {
    char text[128];
    std::snprintf(text, sizeof text, "Wrong version of DLL found.Need version  %d - %d", GS_REVISION_MIN,
                  GS_REVISION_MAX);
    DscMessage(text);
    m_nRevision = 0;
    return -1;
  }
  return 0;
}

std::vector<std::string> CGhostscriptLibrary::FixedArgs()
{
  return {"gs", "-dNODISPLAY", "-dNOPAUSE", "-dSAFER", "-dNOPLATFONTS", "-dDOPDFMARKS"};
}

int CGhostscriptLibrary::BuildGhostscriptArgs(const std::vector<std::string>& extra)
{
  if (!m_pInstance)
  {
    int code = gsapi_new_instance(&m_pInstance, this);
    if (code != 0)
    {
      m_pInstance = nullptr;
      DscMessage(Formatted("gsapi_new_instance returns %d\n", code));
      return code;
    }
    gsapi_set_stdio_with_handle(m_pInstance, &StdinNone, &OutputKeep, &OutputKeep, this);
    gsapi_register_callout(m_pInstance, &Callout, this);
  }
  // The interpreter lets documents write and delete files in its temporary
  // folder: it gets an empty folder of its own, named in its arguments. The
  // process environment stays as it is, since other threads may read it.
  if (m_strPrivateTemp.empty())
  {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvogsXXXXXX";
    if (::mkdtemp(pattern.data()))
      m_strPrivateTemp = pattern;
  }
  std::vector<std::string> args = FixedArgs();
  args.insert(args.end(), extra.begin(), extra.end());
  if (!m_strPrivateTemp.empty() && m_strPrivateTemp.find_first_of("*?") == std::string::npos)
    args.push_back("--permit-file-all=" + m_strPrivateTemp + "/");
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = gsapi_init_with_args(m_pInstance, static_cast<int>(args.size()), argv.data());
  if (code != 0)
    DscMessage(Formatted("gsapi_init_with_args returns %d\n", code));
  else
    // Its start-up also opened the temporary folders of the environment
    // to documents; only its own folder stays open.
    for (const std::string& pattern : EnvironmentTemporaryPatterns())
      for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_remove_control_path(m_pInstance, type, pattern.c_str());
  return code;
}

int CGhostscriptLibrary::RunStringBegin()
{
  int exitCode = 0;
  return gsapi_run_string_begin(m_pInstance, 0, &exitCode);
}

int CGhostscriptLibrary::RunStringContinue(const char* text, std::size_t length)
{
  int exitCode = 0;
  if (!m_pInstance || m_bExited)
    return gs_error_Fatal;
  if (length > UINT_MAX)
    return gs_error_limitcheck;
  return gsapi_run_string_continue(m_pInstance, text, static_cast<unsigned>(length), 0, &exitCode);
}

int CGhostscriptLibrary::RunStringEnd()
{
  int exitCode = 0;
  return gsapi_run_string_end(m_pInstance, 0, &exitCode);
}

void CGhostscriptLibrary::Exit()
{
  if (m_pInstance && !m_bExited)
  {
    gsapi_exit(m_pInstance);
    m_bExited = true;
  }
}

int CGhostscriptLibrary::UnloadGhostscriptDll()
{
  if (m_nState != GS_STATE_IDLE)
    return -1;
  if (m_pInstance)
  {
    Exit();
    gsapi_deregister_callout(m_pInstance, &Callout, this);
    gsapi_delete_instance(m_pInstance);
    m_pInstance = nullptr;
  }
  m_nRevision = 0;
  if (!m_strPrivateTemp.empty())
  {
    std::error_code ec;
    std::filesystem::remove_all(m_strPrivateTemp, ec);
    m_strPrivateTemp.clear();
  }
  return 0;
}

// --- Display callbacks ----------------------------------------------------------------

int CGhostscriptLibrary::GsDisplayOpen(void* handle, void* device)
{
  DisplayImage& img = Self(handle)->m_Image;
  if (img.opening || img.ready)
    return gs_error_rangecheck; // a second device while one is open
  img = DisplayImage{};
  img.opening = true;
  img.handle = handle;
  img.device = device;
  return 0;
}

int CGhostscriptLibrary::GsDisplayPreclose(void* handle, void*)
{
  DisplayImage& img = Self(handle)->m_Image;
  img.opening = img.ready = false;
  return 0;
}

int CGhostscriptLibrary::GsDisplayClose(void* handle, void* device)
{
  DisplayImage& img = Self(handle)->m_Image;
  img = DisplayImage{};
  img.handle = handle;
  img.device = device;
  return 0;
}

int CGhostscriptLibrary::GsDisplaySize(void* handle, void*, int width, int height, int raster, unsigned format,
                                       unsigned char* buffer)
{
  DisplayImage& img = Self(handle)->m_Image;
  img.width = width;
  img.height = height;
  img.raster = raster;
  img.format = format;
  img.buffer = buffer;
  if (GsSetupBitmapInfo(&img) != 0)
    img.ready = false;
  else
  {
    if (img.opening)
      img.ready = true;
    img.opening = false;
  }
  return 0;
}

int CGhostscriptLibrary::GsDisplayPage(void* handle, void*, int, int)
{
  CGhostscriptLibrary* self = Self(handle);
  return self->m_onPage ? self->m_onPage() : 0;
}
