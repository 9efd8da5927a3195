#include "rip/PrintJob.h"

#include "color/ColorDataCheck.h"
#include "imaging/TiledImage.h"
#include "jobs/CheckBar.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "rip/JobPreview.h"
#include "rip/PrinterRegistry.h"
#include "rip/RipFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <utility>

namespace
{

std::mutex g_seamMutex;
PrintJobDialog g_dialog;
PrintJobMessageBox g_messageBox;

int ShowMessage(const std::string& text, bool yesNo)
{
  PrintJobMessageBox box;
  {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    box = g_messageBox;
  }
  if (box)
    return box(text, yesNo);
  std::fprintf(stderr, "%s\n", text.c_str());
  return yesNo ? IDNO : IDOK;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The file name of a profile path: after the last separator of either kind.
std::string FileNamePart(const std::string& path)
{
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A profile name as the settings give it, made a path: the defaults are files
// of the program's profile folders, and names match without regard to case.
std::string ResolveProfile(const std::string& name, const char* defaultFile)
{
  std::string path = name;
  if (EqualNoCase(name, "default"))
    path = GetPrinterFolder() + defaultFile;
  if (EqualNoCase(path, "none") || path.empty())
    return path;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string found = FindFileNoCase(path);
  return found.empty() ? path : found;
}

} // namespace

PrintJobDialog SetPrintJobDialog(PrintJobDialog dialog)
{
  std::lock_guard<std::mutex> lock(g_seamMutex);
  return std::exchange(g_dialog, std::move(dialog));
}

PrintJobMessageBox SetPrintJobMessageBox(PrintJobMessageBox box)
{
  std::lock_guard<std::mutex> lock(g_seamMutex);
  return std::exchange(g_messageBox, std::move(box));
}

std::string PrintFailureText(std::exception_ptr failure)
{
  try
  {
    std::rethrow_exception(failure);
  }
  catch (const CMemoryException&)
  {
    return LoadString(IDS_OUT_OF_MEMORY);
  }
  catch (const std::bad_alloc&)
  {
    return LoadString(IDS_OUT_OF_MEMORY);
  }
  catch (const CException& e)
  {
    return e.GetErrorMessage();
  }
  catch (int id)
  {
    return LoadString(id);
  }
  catch (const char* text)
  {
    return text ? text : LoadString(IDS_SYSTEM_ERROR);
  }
  catch (const std::string& text)
  {
    return text;
  }
  catch (...)
  {
  }
  return LoadString(IDS_SYSTEM_ERROR);
}

CPrintJob::CPrintJob(const std::string& tempFolder)
  : CPrinterSession(), CPrintJobItems(static_cast<CColorData&>(*this)), m_sourceCache(tempFolder)
{
  // Every wait of the source cache and of the halftone pool ends when the
  // job must stop, so stopping never hangs on either.
  m_sourceCache.SetAbortCheck([this] { return m_pipeline.ShouldStop(); });
  m_pool.SetCancelCheck([this] { return m_pipeline.ShouldStop(); });
  m_pool.SetBandDoneHandler([this] { m_pipeline.WakeHalftoner(); });
  LoadColorSettings();
  LoadSettings();
}

CPrintJob::~CPrintJob()
{
  if (m_bPrinting)
    Stop();
  m_pipeline.RequestStop();
  m_pipeline.Join();
  // The checks ask the pipeline, which goes before the cache and the pool do.
  m_sourceCache.SetAbortCheck(nullptr);
  m_pool.SetCancelCheck(nullptr);
  m_pool.Stop();
  ReleaseSourceRefs();
  FreeTransforms();
}

void CPrintJob::FreeTransforms()
{
  if (m_hRgbTransform)
    cmsDeleteTransform(m_hRgbTransform);
  if (m_hCmykTransform)
    cmsDeleteTransform(m_hCmykTransform);
  m_hRgbTransform = m_hCmykTransform = nullptr;
  m_bTransformsReady = FALSE;
}

void CPrintJob::LoadSettings()
{
  if (m_pPrinter)
  {
    const std::string section = m_pPrinter->m_strPrinterName;
    const char* sec = section.c_str();
    m_bAdjustInk = static_cast<int>(GetProfileInt(sec, "AdjustInk", 0)) != 0;
    m_nInkLimit = static_cast<int>(GetProfileInt(sec, "PermitUpperLimitOfTotal", 400)) * 255 / 100;
    // atof's reading in the C locale: the desktop's decimal comma does not
    // change what the profile says.
    m_dSizeAdjustSoftWidth = CLocaleStrtod(GetProfileString(sec, "SizeAdjustSoftWidth", "100").c_str());
    m_dSizeAdjustSoftLength = CLocaleStrtod(GetProfileString(sec, "SizeAdjustSoftLength", "100").c_str());
    m_dSizeAdjustTrueWidth = CLocaleStrtod(GetProfileString(sec, "SizeAdjustTrueWidth", "100").c_str());
    m_dSizeAdjustTrueLength = CLocaleStrtod(GetProfileString(sec, "SizeAdjustTrueLength", "100").c_str());
    // The colour data file named by ColorFileDir was loaded with the printer's
    // colour settings just before.
  }
  m_strInputRGBProfile = GetProfileString("ICCProfile", "InputRGBProfileName", "default");
  m_strInputCMYKProfile = GetProfileString("ICCProfile", "InputCMYKProfileName", "default");
  m_strOutputCMYKProfile = GetProfileString("ICCProfile", "OutputCMYKProfileName", "default");
  if (m_nDensitySelector == 1)
  {
    m_strInputRGBProfile = "default";
    m_strInputCMYKProfile = "none";
    m_strOutputCMYKProfile = "default";
  }
  m_strInputRGBProfile = ResolveProfile(m_strInputRGBProfile, "profile/input/sRGB Color Space Profile.ICM");
  m_strOutputCMYKProfile = ResolveProfile(m_strOutputCMYKProfile, "profile/output/DefaultCMYK.icm");
  m_strInputCMYKProfile = ResolveProfile(m_strInputCMYKProfile, "profile/output/DefaultCMYK.icm");
  if (EqualNoCase(m_strInputCMYKProfile, "none"))
    m_strInputCMYKProfile = m_strOutputCMYKProfile;

  m_dBarStripWidth = 4.0;
  m_nBarTint = 255;
  m_nBarFlags = 0;
  m_dBarDistance = 4.0;
  FreeTransforms();
  if (!CreateColorTransforms())
    throw IDS_ICC_PROFILE_ERROR;
}

int CPrintJob::CreateColorTransforms()
{
  FreeTransforms();
  if (m_inputRGB.Open(m_strInputRGBProfile) != 1)
    return 0;
  if (m_outputCMYK.Open(m_strOutputCMYKProfile) != 1)
    return 0;
  const bool cmykOpen = m_inputCMYK.Open(m_strInputCMYKProfile) == 1;

  // Precalculated (optimised) transforms: built once here, then shared
  // read-only by every thread that renders.
  m_hRgbTransform = cmsCreateTransform(m_inputRGB.m_hProfile, TYPE_RGB_8, m_outputCMYK.m_hProfile, TYPE_CMYK_8,
                                       INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
  if (cmykOpen && !EqualNoCase(FileNamePart(m_strInputCMYKProfile), FileNamePart(m_strOutputCMYKProfile)))
    m_hCmykTransform = cmsCreateTransform(m_inputCMYK.m_hProfile, TYPE_CMYK_8, m_outputCMYK.m_hProfile,
                                          TYPE_CMYK_8, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);

  if (cmykOpen)
    m_inputCMYK.CreateLabTransforms(TYPE_CMYK_8, INTENT_PERCEPTUAL, 3);
  const int rgbLab = m_inputRGB.CreateLabTransforms(TYPE_RGB_8, INTENT_PERCEPTUAL, 3);
  const int outLab = m_outputCMYK.CreateLabTransforms(TYPE_CMYK_8, INTENT_PERCEPTUAL, 2);
  m_bTransformsReady = m_hRgbTransform && rgbLab && outLab;
  return m_bTransformsReady ? 1 : 0;
}

void CPrintJob::AddSourceRef(const PRINTSOURCE& source)
{
  if (m_bMeasuring)
    return;
  {
    std::lock_guard<std::mutex> lock(m_refMutex);
    m_aSourceRefs.push_back(source);
  }
  m_sourceCache.AddRef(source);
}

void CPrintJob::ReleaseSourceRef(const PRINTSOURCE& source)
{
  {
    std::lock_guard<std::mutex> lock(m_refMutex);
    const auto held = std::find(m_aSourceRefs.begin(), m_aSourceRefs.end(), source);
    if (held == m_aSourceRefs.end())
      return; // not one of ours: never give back another's reference
    m_aSourceRefs.erase(held);
  }
  m_sourceCache.Release(source);
}

void CPrintJob::ReleaseSourceRefs()
{
  std::vector<PRINTSOURCE> held;
  {
    std::lock_guard<std::mutex> lock(m_refMutex);
    held.swap(m_aSourceRefs);
  }
  for (const PRINTSOURCE& source : held)
    m_sourceCache.Release(source);
}

int CPrintJob::GetHeldSourceRefs() const
{
  std::lock_guard<std::mutex> lock(m_refMutex);
  return static_cast<int>(m_aSourceRefs.size());
}

CRipFileHeader CPrintJob::MakeRipHeader(const CPlacedImage* list) const
{
  CRipFileHeader header;
  header.m_strVersion = "002";
  header.m_strPrinter = m_pPrinter->m_strPrinterName;
  {
    char date[64] = {}, time[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    char name[160];
    std::snprintf(name, sizeof name, "%s_%s", date, time);
    header.m_strJobName = name;
  }
  header.m_strMode = GetPrinterDevice()->GetModeText();
  std::replace(header.m_strMode.begin(), header.m_strMode.end(), ' ', '_');
  header.m_nReserved = 1;
  header.m_dXRes = m_dHorResolution;
  header.m_dYRes = m_dVerResolution;
  header.m_dWidth = m_dJobWidth;
  header.m_dHeight = m_dJobLength;
  const int channels = GetJobChannelCount();
  header.m_dLeft = (m_nBarFlags & PRINTBAR_LEFT) ? m_dLeftPos - (channels * m_dBarStripWidth + m_dBarDistance)
                                                 : m_dLeftPos;
  header.m_dTop = m_dTopPos;
  header.m_nWidth = TruncateCount(m_dJobWidth * m_dHorResolution * INCHES_PER_MILLIMETRE + m_nLeftBarDots);
  header.m_nRows = MillimetresToDots(m_dJobLength, m_dVerResolution);
  header.m_nLeft = TruncateCount(m_dHorResolution * m_dLeftPos * INCHES_PER_MILLIMETRE - m_nLeftBarDots);
  header.m_nTop = MillimetresToDots(m_dTopPos, m_dVerResolution);
  header.m_nChannels = channels;
  for (int c = 0; c < channels && c < RIP_MAX_CHANNELS; ++c)
    header.m_strChannel[c] = GetChannelName(m_aJobChannels[static_cast<std::size_t>(c)].nPrinterChannel);

  const double mediaWidthCm =
    m_dHorResolution > 0 ? GetPrinterDevice()->m_nMediaWidth / m_dHorResolution * 2.54 : 0.0;
  // The bars as the job's items print them, in the colours the layout
  // shows its strips in.
  JOBPREVIEWBARS bars;
  bars.dStripWidth = m_dBarStripWidth;
  bars.nTint = m_nBarTintPercent;
  bars.nPosition = m_nBarFlags;
  bars.dDistance = m_dBarDistance;
  const JOBTESTBARPATCHES patches = BuildTestBarPatches(m_nBarTintPercent);
  CTiledImage strips[CJobPreviewBuilder::STRIPS];
  const CTiledImage* stripImages[CJobPreviewBuilder::STRIPS];
  for (int k = 0; k < CJobPreviewBuilder::STRIPS; ++k)
  {
    // Cyan, magenta, yellow, black; the patches are kept black first.
    const auto& bgr = patches[static_cast<std::size_t>(CJobPreviewBuilder::STRIPS - 1 - k)];
    BYTE pixel[3 + 8] = {bgr[0], bgr[1], bgr[2]};
    strips[k].AllocateTiles(1, 1, 24, 4, 0, 0);
    strips[k].WriteRow(pixel, 0);
    stripImages[k] = &strips[k];
  }
  std::unique_ptr<CTiledImage> preview =
    CJobPreviewBuilder::BuildPreview(list, bars, mediaWidthCm, 300, stripImages);
  if (preview)
  {
    const int w = preview->m_nWidth, h = preview->m_nHeight;
    header.m_nPreviewWidth = w;
    header.m_nPreviewHeight = h;
    header.m_pPreview.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 255);
    for (int y = 0; y < h; ++y)
      preview->GetRow(0, y, w, header.m_pPreview.data() + static_cast<std::size_t>(y) * w * 3, 0xFFFFFF);
  }
  return header;
}

void CPrintJob::Run(const CPlacedImage* list, double stripWidth, int tintPercent, int barFlags, double distance,
                    double, double, double, double)
{
  std::exception_ptr failure;
  bool lost = false;    // the printer went away while the job printed
  bool started = false; // the stages ran
  try
  {
    if (!GetPrinterDevice())
      throw IDS_PRINTER_SET_ERROR;
    if (!GetPrinterDevice()->m_bUsable)
      throw IDS_DLL_LOAD_ERROR;

    // A job run again converts with a thread of its own again.
    m_sourceCache.StartThread();
    m_nCopies = 1;
    m_nGap = 0;
    // The measuring pass only sizes the job: its items read nothing, so they
    // take no source references the renderer would never give back.
    m_bMeasuring = true;
    try
    {
      BuildItems(list, stripWidth, tintPercent, barFlags, distance, TRUE);
    }
    catch (...)
    {
      m_bMeasuring = false;
      throw;
    }
    m_bMeasuring = false;
    if (m_aItems.empty())
    {
      m_sourceCache.StopThread();
      return;
    }
    // Colour data that give none of the job's inks any ink would send blank
    // rows and end as a finished print: refused before anything is asked or
    // sent.
    if (!JobGivesInk())
      throw CMessageException(LoadStringWith(
        IDS_JOB_GIVES_NO_INK, {GetProfileString(m_pPrinter->m_strPrinterName.c_str(), "ColorFileDir", "")}));

    PRINTJOBDIALOGDATA data;
    data.strPrinterName = m_pPrinter->m_strPrinterName;
    data.strMode = GetPrinterDevice()->GetModeText();
    data.dJobWidth = m_dJobWidth;
    data.dJobLength = m_dJobLength;
    data.dLeft = m_dLeftPos;
    data.dTop = m_dTopPos;
    PrintJobDialog dialog;
    {
      std::lock_guard<std::mutex> lock(g_seamMutex);
      dialog = g_dialog;
    }
    if (!dialog || !dialog(data))
    {
      FreeItems();
      m_sourceCache.StopThread();
      return;
    }
    m_nCopies = std::clamp(data.nCopies, 1, 100);
    // Whole millimetres: a gap typed in centimetres or inches lands a hair off.
  m_nGap = TruncateCount(data.dGap);
    m_bOutputPrinter = data.bPrinter;
    m_bOutputRipFile = data.bRipFile;
    m_strRipFile = data.strRipFile;

    BuildItems(list, stripWidth, tintPercent, barFlags, distance, FALSE);

    m_bPrinting = true;
    if (m_bOutputRipFile)
      GetPrinterDevice()->OpenRipFile(m_strRipFile, MakeRipHeader(list));

    BeginJob();
    if (!GetPrinterDevice()->m_bUsable)
    {
      Stop();
      m_bPrinting = false;
      return;
    }

    const std::string caption = LoadString(IDS_PRINTING);
    CTimedProgressCtrl progress(m_nJobRows, caption.c_str());
    StartThreads();
    started = true;
    // The calling thread keeps its priority: raising the user-interface thread
    // above the workers would only starve them while it polls.
    CPrinterDevice& device = *GetPrinterDevice();
    while (!device.m_bCancel && device.m_bUsable && !m_pipeline.IsDone())
    {
      m_pipeline.WaitProgress(CBandPipeline::WAIT_SLICE);
      if (progress.Step(m_pipeline.GetCurrentRow() - m_nTopOffset + 1) == VK_ESCAPE)
      {
        m_pipeline.SetPause(true);
        if (ShowMessage(LoadString(IDS_CANCEL_PRINTING), true) == IDYES)
          device.m_bCancel = TRUE;
        m_pipeline.SetPause(false);
      }
    }
    lost = !device.m_bUsable;
  }
  catch (...)
  {
    failure = std::current_exception();
  }
  // Stop first, so no stage is still printing while a message is open.
  Stop();
  if (started && GetPrinterDevice() && !GetPrinterDevice()->m_bUsable)
    lost = true;
  m_bPrinting = false;
  if (!failure)
    failure = m_pipeline.GetFailure();
  if (!failure)
    failure = std::exchange(m_stopFailure, nullptr);
  m_stopFailure = nullptr;
  // One message: a lost printer says so, whatever its stages threw on the way.
  if (lost)
    ShowMessage(LoadString(IDS_PRINT_ERROR), false);
  else if (failure)
    Report(failure);
}

bool CPrintJob::JobGivesInk() const
{
  const CColorData& data = *this;
  return m_aJobChannels.empty() ||
         std::any_of(m_aJobChannels.begin(), m_aJobChannels.end(),
                     [&](const PRINTJOBCHANNEL& ch) { return ChannelGivesInk(data, ch.nPrinterChannel); });
}

void CPrintJob::Report(std::exception_ptr failure) const
{
  ShowMessage(PrintFailureText(failure), false);
}

void CPrintJob::BeginJob()
{
  if (!GetPrinterDevice())
    throw CMessageException("no printer");
  if (!m_bTransformsReady)
    throw IDS_ICC_PROFILE_ERROR;
  m_nLeftOffset = MillimetresToDots(m_dLeftPos, m_dHorResolution);
  m_nTopOffset = MillimetresToDots(m_dTopPos, m_dVerResolution);
  m_nJobWidthDots = MillimetresToDots(m_dJobWidth, m_dHorResolution);
  m_nJobRows = MillimetresToDots(m_dJobLength, m_dVerResolution);
  m_nTotalRows = m_nJobRows + m_nTopOffset;
  m_nRowWidth = m_nLeftOffset + m_nJobWidthDots;
  GetPrinterDevice()->SetOutputTargets(m_bOutputRipFile, m_bOutputPrinter);
  GetPrinterDevice()->Reopen();
  GetPrinterDevice()->StartJob(m_nTotalRows, m_nRowWidth);
}

std::vector<BANDITEM> CPrintJob::MakeBandItems() const
{
  std::vector<BANDITEM> items;
  for (const CPrintItem& item : m_aItems)
  {
    BANDITEM b;
    b.pszFile = item.m_source.strFile.c_str();
    b.nPage = item.m_source.nPage;
    b.dXRes = item.m_source.dXRes;
    b.dYRes = item.m_source.dYRes;
    b.x0 = item.m_nSrcLeft;
    b.y0 = item.m_nSrcTop;
    b.x1 = item.m_nSrcRight;
    b.y1 = item.m_nSrcBottom;
    b.nRotation = item.m_nRotate;
    b.bMirror = item.m_bMirror;
    b.nX = item.m_nX;
    b.nY = item.m_nY;
    b.nWidth = item.m_nWidth;
    b.nLength = item.m_nLength;
    b.nPairs = std::min(static_cast<int>(item.m_aPairs.size()), BAND_MAX_ITEM_INKS);
    for (int p = 0; p < b.nPairs; ++p)
    {
      b.aPairs[p][0] = item.m_aPairs[static_cast<std::size_t>(p)].nChannel;
      b.aPairs[p][1] = item.m_aPairs[static_cast<std::size_t>(p)].nInk;
    }
    items.push_back(b);
  }
  return items;
}

void CPrintJob::StartThreads()
{
  m_bandItems = MakeBandItems();
  BANDCOLOR color;
  color.hRgbToCmyk = m_hRgbTransform;
  color.hCmykToCmyk = m_hCmykTransform;
  color.bAdjustInk = m_bAdjustInk;
  color.nInkLimit = m_nInkLimit;
  m_pRenderer = std::make_unique<CBandRenderer>(m_sourceCache, color);
  m_pRenderer->SetThreads(m_nRenderThreads);
  m_pRenderer->SetProgress([this] { m_pipeline.SignalProgress(); });
  m_pRenderer->SetRelease([this](const PRINTSOURCE& source) { ReleaseSourceRef(source); });

  BANDJOB job;
  job.nRowWidth = m_nRowWidth;
  job.nJobRows = m_nJobRows;
  job.nTopOffset = m_nTopOffset;
  job.nBandHeight = m_nBandRows;
  job.nChannels = std::min(GetJobChannelCount(), static_cast<int>(CPrinterDevice::MAX_CHANNELS));
  for (int c = 0; c < job.nChannels; ++c)
  {
    const int printer = m_aJobChannels[static_cast<std::size_t>(c)].nPrinterChannel;
    job.byPrinterChannel[c] = static_cast<BYTE>(printer);
    job.nPartner[c] = printer >= 0 && printer < GetChannelCount()
                        ? m_aChannels[static_cast<std::size_t>(printer)].nSameInk
                        : -1;
  }
  // The first band waits for its sources' conversion, nothing else: it
  // starts now, while the stages set up their pool and band buffers.
  RequestSourcesAhead(0);
  m_pipeline.Start(job, GetPrinterDevice(), this);
}

void CPrintJob::BeginRead(int)
{
  const int channels = std::min(GetJobChannelCount(), static_cast<int>(CPrinterDevice::MAX_CHANNELS));
  const short* tables[CPrinterDevice::MAX_CHANNELS] = {};
  for (int c = 0; c < channels; ++c)
  {
    const int printer = m_aJobChannels[static_cast<std::size_t>(c)].nPrinterChannel;
    if (printer >= 0 && printer < GetChannelCount())
      tables[c] = m_aChannels[static_cast<std::size_t>(printer)].nHalftone;
  }
  m_pool.Start(m_nRowWidth - m_nRightBarDots, channels, tables);
  if (m_nBarFlags & (PRINTBAR_LEFT | PRINTBAR_RIGHT))
    m_testBar.Build(m_nBarStripDots, static_cast<BYTE>(std::clamp(m_nBarTint, 0, 255)));
}

void CPrintJob::RequestSourcesAhead(int first)
{
  for (const BANDITEM& item : m_bandItems)
    if (item.nY - 3000 <= first && first <= item.nY)
      m_sourceCache.Request(item.Source());
}

void CPrintJob::ReadBand(BANDBLOCK& block, int, int first, int last)
{
  // Conversion of the files the next bands need runs ahead of them.
  RequestSourcesAhead(first);

  BANDTARGET target;
  target.nChannels = std::min(GetJobChannelCount(), static_cast<int>(BAND_MAX_CHANNELS));
  for (int c = 0; c < target.nChannels; ++c)
    target.apChannels[c] = block.pChannel[c].data();
  target.nStride = m_nRowWidth;
  target.nRows = m_pipeline.GetBandHeight() + 1;
  target.nLeftOffset = m_nLeftOffset;
  m_pRenderer->RenderBand(m_bandItems, first, last, m_nJobRows, target);
  FinishBand(block, last - first + 1, first);
}

void CPrintJob::FinishBand(BANDBLOCK& block, int rows, int first)
{
  if (!(m_nBarFlags & (PRINTBAR_LEFT | PRINTBAR_RIGHT)) || m_nBarStripDots <= 0)
    return;
  const int channels = std::min(GetJobChannelCount(), static_cast<int>(CPrinterDevice::MAX_CHANNELS));
  const int width = m_nRowWidth;
  auto stamp = [&](int start) {
    for (int i = 0; i < rows; ++i)
    {
      if (!IsRowCovered(first + i))
        continue;
      for (int c = 0; c < channels; ++c)
      {
        const BYTE* pattern = m_testBar.GetNextRow();
        const int column = start + c * m_nBarStripDots;
        // A bar never writes past the row (a layout narrower than its bars).
        const int count = std::min(m_nBarStripDots, width - column);
        if (column >= 0 && count > 0)
          std::memcpy(block.pChannel[c].data() + static_cast<std::size_t>(i) * width + column, pattern,
                      static_cast<std::size_t>(count));
      }
    }
  };
  if (m_nBarFlags & PRINTBAR_LEFT)
    stamp(std::max(0, m_nLeftOffset - m_nLeftBarDots));
  if (m_nBarFlags & PRINTBAR_RIGHT)
    stamp(width - m_nRightBarDots);
}

int CPrintJob::HalftoneBuffers(BANDBLOCK& block, BYTE** buffers) const
{
  const int channels = std::min(GetJobChannelCount(), static_cast<int>(CPrinterDevice::MAX_CHANNELS));
  for (int c = 0; c < channels; ++c)
    buffers[c] = block.pChannel[c].data();
  return channels;
}

void CPrintJob::HalftoneBand(BANDBLOCK& block)
{
  BYTE* buffers[CPrinterDevice::MAX_CHANNELS] = {};
  HalftoneBuffers(block, buffers);
  if (!m_pool.Run(buffers, m_nRowWidth - m_nRightBarDots, m_nRowWidth, block.nRows, m_nLeftOffset) &&
      !m_pipeline.ShouldStop())
    throw IDS_SYSTEM_ERROR; // a pool that stopped by itself never hands out a band as dots
}

bool CPrintJob::StartHalftone(BANDBLOCK& block)
{
  BYTE* buffers[CPrinterDevice::MAX_CHANNELS] = {};
  HalftoneBuffers(block, buffers);
  const CHalftonePool::BANDSTATUS status =
    m_pool.Submit(buffers, m_nRowWidth - m_nRightBarDots, m_nRowWidth, block.nRows, m_nLeftOffset);
  if (status == CHalftonePool::BAND_LEFT)
    return PoolLeftBand();
  return status == CHalftonePool::BAND_PENDING;
}

bool CPrintJob::TakeHalftoned()
{
  const CHalftonePool::BANDSTATUS status = m_pool.Collect();
  if (status == CHalftonePool::BAND_LEFT)
    return PoolLeftBand();
  return status == CHalftonePool::BAND_DONE;
}

bool CPrintJob::PoolLeftBand() const
{
  // A pool that stopped by itself never hands out a band as dots; when the
  // run stops, the writer sends no more bands anyway.
  if (!m_pipeline.ShouldStop())
    throw IDS_SYSTEM_ERROR;
  return false;
}

void CPrintJob::AbandonHalftone()
{
  m_pool.Cancel();
}

void CPrintJob::Stop(int)
{
  if (!m_pipeline.IsDone())
  {
    if (GetPrinterDevice() && GetPrinterDevice()->m_bHonoursCancel)
      GetPrinterDevice()->m_bCancel = TRUE;
    m_pipeline.RequestStop();
  }
  m_pipeline.Join();
  // No stage reads sources or hands out bands any more: the conversion thread
  // and the channel workers end too, so no thread of the job outlives Run.
  m_sourceCache.StopThread();
  m_pool.Stop();
  m_pRenderer.reset();
  m_bandItems.clear();
  // Items a stopped run never reached (and items without rows) still hold
  // their sources; the converted files go now, not when the job is destroyed.
  ReleaseSourceRefs();
  if (GetPrinterDevice() && m_bPrinting)
  {
    try
    {
      GetPrinterDevice()->EndJob();
    }
    catch (...)
    {
      if (!m_stopFailure)
        m_stopFailure = std::current_exception();
    }
    try
    {
      GetPrinterDevice()->Close();
    }
    catch (...)
    {
      if (!m_stopFailure)
        m_stopFailure = std::current_exception();
    }
  }
  FreeItems();
}
