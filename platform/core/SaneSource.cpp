#include "platform/core/SaneSource.h"

#include "platform/core/DynamicLibrary.h"
#include "platform/core/SaneApi.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libsane and its backends keep a few strings from sane_init to the end of
// the process and beyond their own unloading, out of reach of any call of
// ours; the leak checker is told to overlook what they allocate.
struct CForeignAllocations
{
#if defined(__SANITIZE_ADDRESS__)
  CForeignAllocations() { __lsan_disable(); }
  ~CForeignAllocations() { __lsan_enable(); }
#else
  CForeignAllocations() {} // user-provided: the guard is no unused variable
#endif
};

// Bytes a hand scanner or a three-pass device may deliver before the image
// is sized; a device that streams without end is cut off here.
constexpr size_t kMaxBufferedBytes = size_t(1) << 31;
// sane_read chunk of the streaming transfer.
constexpr size_t kReadChunk = 64 * 1024;
// What SETUPMEMXFER prefers: whole rows of about this many bytes.
constexpr size_t kPreferredStrip = 1024 * 1024;

using CLOCK = std::chrono::steady_clock;
// The pause after a read that brought no data, before the device is asked again.
constexpr auto kEmptyReadPause = std::chrono::milliseconds(5);
// A strip goes back with the rows it has (perhaps none) after this long, so
// that the session's progress window looks at Esc however slow the device.
constexpr auto kStripWait = std::chrono::milliseconds(200);
std::chrono::milliseconds g_stallLimit(kDefaultSaneStallLimit);
const SANEAPI* g_pTestApi = nullptr;

// One image being transferred.
struct CSaneTransfer
{
  bool bStarted = false;
  bool bSupported = false;
  bool bBuffered = false;
  TW_IMAGEINFO info{};
  int nWidth = 0, nHeight = 0;
  size_t nSaneBpl = 0; // bytes_per_line of the device
  size_t nOutBpl = 0;  // bytes of one transferred row
  int nRowsDone = 0;
  std::vector<BYTE> image; // buffered: every row, nOutBpl bytes each
  std::vector<BYTE> chunk; // streaming: the last sane_read answer
  size_t nChunkPos = 0, nChunkLen = 0;
  std::vector<BYTE> line; // streaming: the device line being assembled
  size_t nLineFill = 0;
  CLOCK::time_point lastData; // the start, then the last read that brought data
};

struct CSaneManager
{
  std::string strLibrary = "libsane.so.1";
  CDynamicLibrary library;
  bool bTestApi = false; // api is a test's table, no library is loaded
  SANEAPI api;
  bool bInit = false;
  std::vector<SANEDEVICEINFO> devices;
  SANE_Handle hDevice = nullptr;
  std::string strDevice;
  bool bEnabled = false;
  CSaneTransfer xfer;
};

CSaneManager& Manager()
{
  static CSaneManager manager;
  return manager;
}

CSaneUserInterface* g_pUi = nullptr;

void CopyText(TW_STR32& field, const std::string& text)
{
  std::strncpy(field, text.c_str(), sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

void ListDevices()
{
  CSaneManager& m = Manager();
  m.devices.clear();
  const SANE_Device** list = nullptr;
  if (m.api.get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
    return;
  for (; *list; ++list)
  {
    const SANE_Device* d = *list;
    m.devices.push_back({d->name ? d->name : "", d->vendor ? d->vendor : "", d->model ? d->model : "",
                         d->type ? d->type : ""});
  }
}

int FindDevice(const std::string& name)
{
  const std::vector<SANEDEVICEINFO>& devices = Manager().devices;
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].strName == name)
      return static_cast<int>(i);
  return -1;
}

// The profile's default device when it is attached, else the first; -1 when none.
int DefaultDevice()
{
  if (Manager().devices.empty())
    return -1;
  return std::max(FindDevice(GetProfileString(kSaneSection, kSaneDefaultKey)), 0);
}

// The device an identity names: by its Id (index + 1), else by its product
// name (a prefix of the device's name, which may be longer than the field).
int IdentityDevice(const TW_IDENTITY& id)
{
  const std::vector<SANEDEVICEINFO>& devices = Manager().devices;
  if (id.Id >= 1 && id.Id <= devices.size())
    return static_cast<int>(id.Id - 1);
  if (id.ProductName[0])
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i].strName.compare(0, std::strlen(id.ProductName), id.ProductName) == 0)
        return static_cast<int>(i);
  return -1;
}

void FillIdentity(TW_IDENTITY& id, int index)
{
  const SANEDEVICEINFO& d = Manager().devices[static_cast<size_t>(index)];
  id.Id = static_cast<TW_UINT32>(index + 1);
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 6;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(id.Manufacturer, d.strVendor);
  CopyText(id.ProductFamily, d.strModel);
  CopyText(id.ProductName, d.strName);
}

// --- options ------------------------------------------------------------------------------

int FindOption(const char* name, const SANE_Option_Descriptor** descriptor)
{
  CSaneManager& m = Manager();
  SANE_Int count = 0;
  if (m.api.control_option(m.hDevice, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return -1;
  for (SANE_Int i = 1; i < count; ++i)
  {
    const SANE_Option_Descriptor* d = m.api.get_option_descriptor(m.hDevice, i);
    if (d && d->name && std::strcmp(d->name, name) == 0)
    {
      *descriptor = d;
      return i;
    }
  }
  return -1;
}

double WordValue(SANE_Word w, SANE_Value_Type type)
{
  return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

class CSaneOptions : public CSaneSourceOptions
{
public:
  std::vector<SANEOPTIONINFO> GetOptions() override
  {
    std::vector<SANEOPTIONINFO> options;
    CSaneManager& m = Manager();
    if (!m.hDevice)
      return options;
    for (const char* name : {"mode", "depth", "resolution", "tl-x", "tl-y", "br-x", "br-y"})
    {
      const SANE_Option_Descriptor* d = nullptr;
      const int index = FindOption(name, &d);
      if (index < 0 || !SANE_OPTION_IS_ACTIVE(d->cap))
        continue;
      SANEOPTIONINFO o;
      o.strName = name;
      o.strTitle = d->title ? d->title : name;
      o.nUnit = d->unit;
      o.bSettable = SANE_OPTION_IS_SETTABLE(d->cap);
      if (d->type == SANE_TYPE_STRING)
      {
        o.kind = SANEOPTIONINFO::Text;
        std::vector<char> value(static_cast<size_t>(std::max(d->size, 1)) + 1, '\0');
        if (m.api.control_option(m.hDevice, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
          continue;
        o.strValue = value.data();
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
          for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
            o.choices.push_back(*s);
      }
      else if ((d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
               d->size == static_cast<SANE_Int>(sizeof(SANE_Word)))
      {
        o.bFixed = d->type == SANE_TYPE_FIXED;
        SANE_Word w = 0;
        if (m.api.control_option(m.hDevice, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
          continue;
        o.dValue = WordValue(w, d->type);
        if (d->constraint_type == SANE_CONSTRAINT_RANGE)
        {
          o.bRange = true;
          o.dMin = WordValue(d->constraint.range->min, d->type);
          o.dMax = WordValue(d->constraint.range->max, d->type);
          o.dQuant = WordValue(d->constraint.range->quant, d->type);
        }
        else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST)
          for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            o.numbers.push_back(WordValue(d->constraint.word_list[i], d->type));
      }
      else
        continue;
      options.push_back(std::move(o));
    }
    return options;
  }

  bool SetNumber(const std::string& name, double value) override
  {
    CSaneManager& m = Manager();
    const SANE_Option_Descriptor* d = nullptr;
    const int index = m.hDevice ? FindOption(name.c_str(), &d) : -1;
    if (index < 0 || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
      return false;
    SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
    return m.api.control_option(m.hDevice, index, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
  }

  bool SetText(const std::string& name, const std::string& value) override
  {
    CSaneManager& m = Manager();
    const SANE_Option_Descriptor* d = nullptr;
    const int index = m.hDevice ? FindOption(name.c_str(), &d) : -1;
    if (index < 0 || d->type != SANE_TYPE_STRING || value.size() >= static_cast<size_t>(d->size))
      return false;
    std::vector<char> buffer(static_cast<size_t>(d->size), '\0');
    std::memcpy(buffer.data(), value.data(), value.size());
    return m.api.control_option(m.hDevice, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
           SANE_STATUS_GOOD;
  }

  std::string GetDeviceName() const override { return Manager().strDevice; }
};

CSaneOptions g_options;

// The resolution option in dpi, 0 when the device has none.
double Resolution()
{
  for (const SANEOPTIONINFO& o : g_options.GetOptions())
    if (o.strName == "resolution")
      return o.dValue;
  return 0;
}

// --- transfer -----------------------------------------------------------------------------

void EndScan()
{
  CSaneManager& m = Manager();
  if (m.xfer.bStarted && m.hDevice)
    m.api.cancel(m.hDevice);
  m.xfer = CSaneTransfer{};
}

TW_UINT16 StatusCode(SANE_Status status)
{
  return status == SANE_STATUS_CANCELLED ? TWRC_CANCEL : TWRC_FAILURE;
}

// After a read that brought no data: false once the device has been silent
// for longer than the stall limit, else true after a short pause.
bool PauseAfterEmptyRead(CLOCK::time_point lastData)
{
  if (CLOCK::now() - lastData >= g_stallLimit)
    return false;
  std::this_thread::sleep_for(kEmptyReadPause);
  return true;
}

// Reads the current frame to its end into data; false on a failure or a cancel
// (status says which).
bool ReadFrame(std::vector<BYTE>& data, CTimedProgressCtrl& progress, SANE_Status& status)
{
  CSaneManager& m = Manager();
  std::vector<BYTE> chunk(kReadChunk);
  CLOCK::time_point lastData = CLOCK::now();
  for (;;)
  {
    SANE_Int len = 0;
    status = m.api.read(m.hDevice, chunk.data(), static_cast<SANE_Int>(chunk.size()), &len);
    if (status == SANE_STATUS_EOF)
    {
      status = SANE_STATUS_GOOD;
      return true;
    }
    if (status != SANE_STATUS_GOOD)
      return false;
    if (len < 0 || static_cast<size_t>(len) > chunk.size() || data.size() + static_cast<size_t>(len) > kMaxBufferedBytes ||
        (len == 0 && !PauseAfterEmptyRead(lastData)))
    {
      status = SANE_STATUS_IO_ERROR;
      return false;
    }
    if (len > 0)
      lastData = CLOCK::now();
    data.insert(data.end(), chunk.begin(), chunk.begin() + len);
    if (progress.Step(static_cast<int>(data.size() >> 10)) == VK_ESCAPE)
    {
      status = SANE_STATUS_CANCELLED;
      return false;
    }
  }
}

// Lines of a frame: the device's count, else what the data holds.
int FrameLines(const SANE_Parameters& p, size_t bytes)
{
  const size_t bpl = static_cast<size_t>(p.bytes_per_line);
  const size_t read = bytes / bpl;
  return p.lines >= 0 ? static_cast<int>(std::min<size_t>(read, static_cast<size_t>(p.lines)))
                      : static_cast<int>(std::min<size_t>(read, 0x7fffffff));
}

// A device that does not know its height, or sends its colours one frame at
// a time: everything is read before the image is sized.
TW_UINT16 ReadWholeImage(const SANE_Parameters& first)
{
  CSaneManager& m = Manager();
  CSaneTransfer& x = m.xfer;
  CTimedProgressCtrl progress(0, nullptr);
  SANE_Status status = SANE_STATUS_GOOD;
  if (first.format == SANE_FRAME_GRAY || first.format == SANE_FRAME_RGB)
  {
    std::vector<BYTE> raw;
    if (!ReadFrame(raw, progress, status))
      return StatusCode(status);
    x.nHeight = FrameLines(first, raw.size());
    x.image.resize(x.nOutBpl * static_cast<size_t>(x.nHeight));
    for (int y = 0; y < x.nHeight; ++y)
      std::memcpy(&x.image[x.nOutBpl * y], &raw[x.nSaneBpl * y], x.nOutBpl);
    return TWRC_SUCCESS;
  }
  // Three-pass: one plane per frame, in whatever order the device sends them.
  std::vector<BYTE> planes[3];
  int lines[3] = {-1, -1, -1};
  size_t planeBpl[3] = {0, 0, 0};
  SANE_Parameters p = first;
  for (;;)
  {
    if (p.format < SANE_FRAME_RED || p.format > SANE_FRAME_BLUE || p.depth != 8 ||
        p.pixels_per_line != first.pixels_per_line || p.bytes_per_line < p.pixels_per_line)
      return TWRC_FAILURE;
    const int channel = p.format - SANE_FRAME_RED;
    planes[channel].clear();
    if (!ReadFrame(planes[channel], progress, status))
      return StatusCode(status);
    lines[channel] = FrameLines(p, planes[channel].size());
    planeBpl[channel] = static_cast<size_t>(p.bytes_per_line);
    if (p.last_frame)
      break;
    status = m.api.start(m.hDevice);
    if (status != SANE_STATUS_GOOD)
      return StatusCode(status);
    if (m.api.get_parameters(m.hDevice, &p) != SANE_STATUS_GOOD)
      return TWRC_FAILURE;
  }
  if (*std::min_element(lines, lines + 3) < 0)
    return TWRC_FAILURE; // a colour never came
  x.nHeight = *std::min_element(lines, lines + 3);
  x.image.resize(x.nOutBpl * static_cast<size_t>(x.nHeight));
  for (int c = 0; c < 3; ++c)
  {
    const size_t bpl = planeBpl[c];
    for (int y = 0; y < x.nHeight; ++y)
    {
      const BYTE* src = &planes[c][bpl * y];
      BYTE* dst = &x.image[x.nOutBpl * y + c];
      for (int i = 0; i < x.nWidth; ++i, dst += 3)
        *dst = src[i];
    }
  }
  return TWRC_SUCCESS;
}

// sane_start and the image's description; for a format the session cannot
// take, the description alone (with its true bits per pixel).
TW_UINT16 StartScan()
{
  CSaneManager& m = Manager();
  CSaneTransfer& x = m.xfer;
  if (x.bStarted)
    return TWRC_SUCCESS;
  if (!m.hDevice)
    return TWRC_FAILURE;
  // Options are read before the scan starts: a device may refuse them while it scans.
  const double dpi = Resolution();
  SANE_Status status = m.api.start(m.hDevice);
  if (status != SANE_STATUS_GOOD)
    return StatusCode(status);
  x.bStarted = true;
  x.lastData = CLOCK::now();
  SANE_Parameters p{};
  if (m.api.get_parameters(m.hDevice, &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
  {
    EndScan();
    return TWRC_FAILURE;
  }
  const bool threePass = p.format >= SANE_FRAME_RED && p.format <= SANE_FRAME_BLUE;
  TW_IMAGEINFO& info = x.info;
  info = TW_IMAGEINFO{};
  x.nWidth = p.pixels_per_line;
  if (p.format == SANE_FRAME_GRAY)
  {
    info.SamplesPerPixel = 1;
    info.PixelType = p.depth == 1 ? TWPT_BW : TWPT_GRAY;
  }
  else if (p.format == SANE_FRAME_RGB || threePass)
  {
    info.SamplesPerPixel = 3;
    info.PixelType = TWPT_RGB;
  }
  else
  {
    EndScan();
    return TWRC_FAILURE;
  }
  for (int s = 0; s < info.SamplesPerPixel; ++s)
    info.BitsPerSample[s] = static_cast<TW_INT16>(p.depth);
  info.BitsPerPixel = static_cast<TW_INT16>(p.depth * info.SamplesPerPixel);
  x.bSupported = (p.format == SANE_FRAME_GRAY && (p.depth == 1 || p.depth == 8)) ||
                 ((p.format == SANE_FRAME_RGB || threePass) && p.depth == 8);
  x.nOutBpl = (static_cast<size_t>(x.nWidth) * static_cast<size_t>(info.BitsPerPixel) + 7) / 8;
  x.nSaneBpl = static_cast<size_t>(p.bytes_per_line);
  // A three-pass line holds one colour only.
  if (x.nSaneBpl < (threePass ? x.nOutBpl / 3 : x.nOutBpl))
  {
    EndScan();
    return TWRC_FAILURE;
  }
  x.nHeight = p.lines;
  if (x.bSupported && (threePass || p.lines < 0))
  {
    x.bBuffered = true;
    const TW_UINT16 rc = ReadWholeImage(p);
    if (rc != TWRC_SUCCESS)
    {
      EndScan();
      return rc;
    }
  }
  info.ImageWidth = x.nWidth;
  info.ImageLength = x.nHeight;
  info.XResolution.Whole = static_cast<TW_INT16>(std::floor(dpi));
  info.XResolution.Frac = static_cast<TW_UINT16>((dpi - std::floor(dpi)) * 65536.0);
  info.YResolution = info.XResolution;
  return TWRC_SUCCESS;
}

TW_UINT16 ReadRows(TW_IMAGEMEMXFER& mem)
{
  CSaneManager& m = Manager();
  CSaneTransfer& x = m.xfer;
  if (!x.bStarted || !x.bSupported || !mem.Memory.TheMem || mem.Memory.Length < x.nOutBpl)
    return TWRC_FAILURE;
  const int firstRow = x.nRowsDone;
  const int wanted = static_cast<int>(std::min<size_t>(mem.Memory.Length / x.nOutBpl, size_t(x.nHeight - firstRow)));
  BYTE* dst = static_cast<BYTE*>(mem.Memory.TheMem);
  int rows = 0;
  if (x.bBuffered)
  {
    std::memcpy(dst, &x.image[x.nOutBpl * firstRow], x.nOutBpl * static_cast<size_t>(wanted));
    rows = wanted;
  }
  else
  {
    if (x.chunk.empty())
    {
      x.chunk.resize(kReadChunk);
      x.line.resize(x.nSaneBpl);
    }
    const CLOCK::time_point stripStart = CLOCK::now();
    while (rows < wanted)
    {
      if (x.nChunkPos == x.nChunkLen)
      {
        SANE_Int len = 0;
        const SANE_Status status =
          m.api.read(m.hDevice, x.chunk.data(), static_cast<SANE_Int>(x.chunk.size()), &len);
        if (status == SANE_STATUS_EOF)
          return TWRC_FAILURE; // the device ended before its last line
        if (status != SANE_STATUS_GOOD)
          return StatusCode(status);
        if (len < 0 || static_cast<size_t>(len) > x.chunk.size())
          return TWRC_FAILURE;
        if (len == 0 && !PauseAfterEmptyRead(x.lastData))
          return TWRC_FAILURE;
        if (len > 0)
          x.lastData = CLOCK::now();
        x.nChunkPos = 0;
        x.nChunkLen = static_cast<size_t>(len);
        if (CLOCK::now() - stripStart >= kStripWait)
          break; // the rows so far; the chunk waits for the next strip
        continue;
      }
      // Lines arrive in pieces of any size: a line is complete at bytes_per_line.
      const size_t n = std::min(x.nSaneBpl - x.nLineFill, x.nChunkLen - x.nChunkPos);
      std::memcpy(&x.line[x.nLineFill], &x.chunk[x.nChunkPos], n);
      x.nLineFill += n;
      x.nChunkPos += n;
      if (x.nLineFill == x.nSaneBpl)
      {
        std::memcpy(dst + x.nOutBpl * static_cast<size_t>(rows), x.line.data(), x.nOutBpl);
        x.nLineFill = 0;
        ++rows;
      }
    }
  }
  x.nRowsDone += rows;
  mem.Compression = 0;
  mem.BytesPerRow = static_cast<TW_UINT32>(x.nOutBpl);
  mem.Columns = static_cast<TW_UINT32>(x.nWidth);
  mem.Rows = static_cast<TW_UINT32>(rows);
  mem.XOffset = 0;
  mem.YOffset = static_cast<TW_UINT32>(firstRow);
  mem.BytesWritten = static_cast<TW_UINT32>(x.nOutBpl * static_cast<size_t>(rows));
  return x.nRowsDone == x.nHeight ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// --- the triplets -------------------------------------------------------------------------

void CloseDevice()
{
  CSaneManager& m = Manager();
  if (m.bEnabled && g_pUi)
    g_pUi->DisableSource();
  m.bEnabled = false;
  EndScan();
  if (m.hDevice)
    m.api.close(m.hDevice);
  m.hDevice = nullptr;
  m.strDevice.clear();
}

void ExitSane()
{
  CSaneManager& m = Manager();
  CloseDevice();
  if (m.bInit)
    m.api.exit();
  m.bInit = false;
  m.devices.clear();
}

TW_UINT16 ManagerCall(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
  CSaneManager& m = Manager();
  if (dat == DAT_PARENT && msg == MSG_OPENDSM)
  {
    if (m.bInit)
      return TWRC_FAILURE;
    SANE_Int version = 0;
    if (m.api.init(&version, nullptr) != SANE_STATUS_GOOD)
      return TWRC_FAILURE;
    m.bInit = true;
    return TWRC_SUCCESS;
  }
  if (!m.bInit)
    return TWRC_FAILURE;
  if (dat == DAT_PARENT && msg == MSG_CLOSEDSM)
  {
    ExitSane();
    return TWRC_SUCCESS;
  }
  if (dat != DAT_IDENTITY || !data)
    return TWRC_FAILURE;
  TW_IDENTITY& id = *static_cast<TW_IDENTITY*>(data);
  switch (msg)
  {
  case MSG_GETDEFAULT:
  {
    ListDevices();
    const int index = DefaultDevice();
    if (index < 0)
      return TWRC_FAILURE;
    FillIdentity(id, index);
    return TWRC_SUCCESS;
  }
  case MSG_USERSELECT:
  {
    if (!g_pUi)
      return TWRC_FAILURE;
    ListDevices();
    int current = IdentityDevice(id);
    if (current < 0)
      current = DefaultDevice();
    const int chosen = g_pUi->SelectSource(m.devices, current);
    if (chosen < 0 || chosen >= static_cast<int>(m.devices.size()))
      return TWRC_CANCEL;
    WriteProfileString(kSaneSection, kSaneDefaultKey, m.devices[static_cast<size_t>(chosen)].strName.c_str());
    FillIdentity(id, chosen);
    return TWRC_SUCCESS;
  }
  case MSG_OPENDS:
  {
    if (m.hDevice)
      return TWRC_FAILURE;
    ListDevices();
    int index = IdentityDevice(id);
    if (index < 0)
      index = DefaultDevice();
    if (index < 0)
      return TWRC_FAILURE;
    const std::string name = m.devices[static_cast<size_t>(index)].strName;
    if (m.api.open(name.c_str(), &m.hDevice) != SANE_STATUS_GOOD)
    {
      m.hDevice = nullptr;
      return TWRC_FAILURE;
    }
    m.strDevice = name;
    FillIdentity(id, index);
    return TWRC_SUCCESS;
  }
  case MSG_CLOSEDS:
    if (!m.hDevice)
      return TWRC_FAILURE;
    CloseDevice();
    return TWRC_SUCCESS;
  default:
    return TWRC_FAILURE;
  }
}

TW_UINT16 CapabilityCall(TW_UINT16 msg, TW_CAPABILITY* cap)
{
  if (!cap || !cap->hContainer || cap->ConType != TWON_ONEVALUE)
    return TWRC_FAILURE;
  auto* value = static_cast<TW_ONEVALUE*>(cap->hContainer);
  if (cap->Cap == ICAP_XFERMECH)
  {
    if (msg == MSG_SET)
      return value->Item == TWSX_MEMORY ? TWRC_SUCCESS : TWRC_FAILURE;
    value->ItemType = TWTY_UINT16;
    value->Item = TWSX_MEMORY;
    return TWRC_SUCCESS;
  }
  if (cap->Cap == ICAP_PIXELFLAVOR && msg != MSG_SET)
  {
    // SANE's line art has 0 for white.
    value->ItemType = TWTY_UINT16;
    value->Item = TWPF_VANILLA;
    return TWRC_SUCCESS;
  }
  return TWRC_FAILURE;
}

TW_UINT16 SourceCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
  CSaneManager& m = Manager();
  if (!m.hDevice || !data)
    return TWRC_FAILURE;
  if (dg == DG_CONTROL)
  {
    switch (dat)
    {
    case DAT_CAPABILITY: return CapabilityCall(msg, static_cast<TW_CAPABILITY*>(data));
    case DAT_EVENT:
    {
      auto& event = *static_cast<TW_EVENT*>(data);
      event.TWMessage = MSG_NULL;
      if (msg != MSG_PROCESSEVENT || !m.bEnabled || !g_pUi)
        return TWRC_NOTDSEVENT;
      event.TWMessage = g_pUi->SourceMessage(event.pEvent);
      return event.TWMessage != MSG_NULL ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
    }
    case DAT_USERINTERFACE:
    {
      auto& ui = *static_cast<TW_USERINTERFACE*>(data);
      if (msg == MSG_ENABLEDS)
      {
        if (m.bEnabled || !g_pUi || !g_pUi->EnableSource(g_options, ui.hParent, ui.ShowUI != 0))
          return TWRC_FAILURE;
        m.bEnabled = true;
        return TWRC_SUCCESS;
      }
      if (msg == MSG_DISABLEDS && m.bEnabled)
      {
        EndScan();
        g_pUi->DisableSource();
        m.bEnabled = false;
        return TWRC_SUCCESS;
      }
      return TWRC_FAILURE;
    }
    case DAT_PENDINGXFERS:
      if (msg != MSG_ENDXFER && msg != MSG_RESET)
        return TWRC_FAILURE;
      EndScan();
      static_cast<TW_PENDINGXFERS*>(data)->Count = 0; // one image per Scan
      return TWRC_SUCCESS;
    case DAT_SETUPMEMXFER:
    {
      if (msg != MSG_GET)
        return TWRC_FAILURE;
      const TW_UINT16 rc = StartScan();
      if (rc != TWRC_SUCCESS)
        return rc;
      const size_t row = std::max<size_t>(m.xfer.nOutBpl, 1);
      auto& setup = *static_cast<TW_SETUPMEMXFER*>(data);
      setup.MinBufSize = static_cast<TW_UINT32>(row);
      setup.MaxBufSize = 0xFFFFFFFFu;
      setup.Preferred = static_cast<TW_UINT32>(std::max<size_t>(kPreferredStrip / row, 1) * row);
      return TWRC_SUCCESS;
    }
    default: return TWRC_FAILURE;
    }
  }
  if (dg == DG_IMAGE && msg == MSG_GET)
  {
    switch (dat)
    {
    case DAT_IMAGEINFO:
    {
      const TW_UINT16 rc = StartScan();
      if (rc == TWRC_SUCCESS)
        *static_cast<TW_IMAGEINFO*>(data) = m.xfer.info;
      return rc;
    }
    case DAT_IMAGEMEMXFER: return ReadRows(*static_cast<TW_IMAGEMEMXFER*>(data));
    default: return TWRC_FAILURE; // no native transfer, no palettes
    }
  }
  return TWRC_FAILURE;
}

TW_UINT16 SaneDsmEntry(TW_IDENTITY*, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                       TW_MEMREF pData)
{
  CForeignAllocations foreign;
  if (!pDest)
    return DG == DG_CONTROL ? ManagerCall(DAT, MSG, pData) : TWRC_FAILURE;
  return SourceCall(DG, DAT, MSG, pData);
}

} // namespace

std::string SetSaneLibraryName(const std::string& name)
{
  std::string old = Manager().strLibrary;
  Manager().strLibrary = name;
  return old;
}

CSaneUserInterface* SetSaneUserInterface(CSaneUserInterface* ui)
{
  CSaneUserInterface* old = g_pUi;
  g_pUi = ui;
  return old;
}

const SANEAPI* SetSaneApiForTests(const SANEAPI* table)
{
  const SANEAPI* old = g_pTestApi;
  g_pTestApi = table;
  return old;
}

int SetSaneStallLimit(int milliseconds)
{
  const int old = static_cast<int>(g_stallLimit.count());
  g_stallLimit = std::chrono::milliseconds(std::max(milliseconds, 0));
  return old;
}

DSMENTRYPROC LoadSaneSourceManager()
{
  CForeignAllocations foreign;
  CSaneManager& m = Manager();
  if (g_pTestApi)
  {
    m.api = *g_pTestApi;
    m.bTestApi = true;
    return SaneDsmEntry;
  }
  if (!m.library.IsLoaded() && !m.library.Load(m.strLibrary))
    return nullptr;
  SANEAPI api;
  api.init = m.library.Find<decltype(api.init)>("sane_init");
  api.exit = m.library.Find<decltype(api.exit)>("sane_exit");
  api.get_devices = m.library.Find<decltype(api.get_devices)>("sane_get_devices");
  api.open = m.library.Find<decltype(api.open)>("sane_open");
  api.close = m.library.Find<decltype(api.close)>("sane_close");
  api.get_option_descriptor = m.library.Find<decltype(api.get_option_descriptor)>("sane_get_option_descriptor");
  api.control_option = m.library.Find<decltype(api.control_option)>("sane_control_option");
  api.start = m.library.Find<decltype(api.start)>("sane_start");
  api.get_parameters = m.library.Find<decltype(api.get_parameters)>("sane_get_parameters");
  api.read = m.library.Find<decltype(api.read)>("sane_read");
  api.cancel = m.library.Find<decltype(api.cancel)>("sane_cancel");
  if (!api.init || !api.exit || !api.get_devices || !api.open || !api.close || !api.get_option_descriptor ||
      !api.control_option || !api.start || !api.get_parameters || !api.read || !api.cancel)
  {
    m.library.Free(); // like a library without its entry point
    return nullptr;
  }
  m.api = api;
  return SaneDsmEntry;
}

void UnloadSaneSourceManager()
{
  CForeignAllocations foreign;
  CSaneManager& m = Manager();
  if (m.library.IsLoaded() || m.bTestApi)
    ExitSane();
  m.bTestApi = false;
  m.api = SANEAPI{};
  m.library.Free();
}

// SANE backends that read the device in a thread of their own ask for
// asynchronous cancellation of that thread, and sane_cancel (or a read that
// reaches the end) then cancels it wherever it runs: inside malloc or free
// too, which leaves the allocator's lock taken, and the program's next
// allocation of that size waits for ever. Asynchronous cancellation asked for
// by code of a SANE library is therefore served as deferred: the reader ends
// at its next cancellation point, the pipe write it loops on. Everyone else
// gets what they ask for. The program exports this definition, so that the
// backends it loads at run time bind to it ahead of the C library's.
extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int type, int* oldtype)
{
  using SETCANCELTYPE = int (*)(int, int*);
  static const SETCANCELTYPE next = reinterpret_cast<SETCANCELTYPE>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  if (!next)
    return EINVAL;
  if (type == PTHREAD_CANCEL_ASYNCHRONOUS)
  {
    Dl_info caller{};
    if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname)
    {
      const char* slash = std::strrchr(caller.dli_fname, '/');
      if (std::strncmp(slash ? slash + 1 : caller.dli_fname, "libsane", 7) == 0)
        type = PTHREAD_CANCEL_DEFERRED;
    }
  }
  return next(type, oldtype);
}
