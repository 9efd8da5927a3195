/*
 * Drives the instrument through the function table, with a worker thread that measures whenever
 * the button is pressed. Connect checks the device, calibrates, sets the options and starts the
 * worker, which first insists on a paper spectrum and then loops: wait for the button, measure,
 * publish. Dialogs can calibrate or measure the paper meanwhile; the record lock keeps their
 * library calls apart from the worker's, and m_wake.bRunning tells the worker to end.
 */
#include "color/EyeOneMeter.h"

#include "platform/core/StringTable.h"

#include <chrono>
#include <cstring>

const char EYEONE_DISPLAY_REFUSED[] = "Unsupported:No Eye-one,have i1Display!";
const char EYEONE_PAPER_PROMPT[] = "Place eye-one on paper and press OK!";
const char EYEONE_PAPER_FAILED[] = "Get Paper Spectrum faied!";
const char EYEONE_PAPER_OK[] = "Get Paper Spectrum succeed!";

namespace
{
const char MODE[] = "MeasurementMode";
const char SINGLE[] = "SingleReflectance";
const char SCANNING[] = "ScanningReflectance";

// Building a std::string from null is undefined, so an option without a value reads as empty text
// and matches no device type.
std::string OptionText(const char* value) { return value ? value : ""; }
} // namespace

CEyeOneMeter::CEyeOneMeter(const EYEONEAPI* api) : m_api(api) { m_strName = "Eye_one"; }

CEyeOneMeter::~CEyeOneMeter() { Disconnect(); }

// PressButton is left out because it is optional; IsSimulated tests it separately.
bool CEyeOneMeter::Complete() const
{
  const EYEONEAPI* a = m_api;
  return a && a->Calibrate && a->TriggerMeasurement && a->GetNumberOfSamples && a->GetSpectrum && a->GetLab &&
         a->SetSubstrate && a->SetOption && a->GetOption && a->GetButtonState && a->IsConnected && a->GetDensities;
}

bool CEyeOneMeter::IsDisplay()
{
  auto lock = LockRecord();
  return OptionText(m_api->GetOption("DeviceType")) == "EyeOneDisplay";
}

bool CEyeOneMeter::HasPaperSpectrum()
{
  auto lock = LockRecord();
  return m_pPaper != nullptr;
}

void CEyeOneMeter::Sleep(int ms)
{
  std::unique_lock<std::mutex> lock(m_wake.mutex);
  // The predicate keeps a spurious wake-up from cutting the pause short, and makes the call return
  // at once if the meter has already stopped.
  m_wake.cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_wake.bRunning; });
}

int CEyeOneMeter::Connect(const std::string&, const std::string&)
{
  // Complete must come first: it proves that IsConnected can be called.
  if(!Complete() || m_api->IsConnected() != 0)
  {
    Box(LoadString(IDS_EYEONE_NOT_CONNECTED));
    return 0;
  }
  std::string type = OptionText(m_api->GetOption("DeviceType"));
  // This test must precede the prefix test below, which "EyeOneDisplay" would also pass.
  if(type == "EyeOneDisplay")
  {
    Box(EYEONE_DISPLAY_REFUSED);
    return 0;
  }
  if(type.compare(0, 6, "EyeOne") != 0)
  {
    Box(LoadString(IDS_EYEONE_INVALID_DEVICE));
    return 0;
  }
  // A failed calibration does not refuse the connection: the worker tries once more, then waits
  // for WhiteCalibrate to succeed.
  m_bCalibrated = Calibrate();
  {
    auto lock = LockRecord();
    m_api->SetOption("Recognition", "yes");
    m_api->SetOption("Beep", "yes");
    m_api->SetOption("Colorimetric.Illumination", "D50");
    m_api->SetOption("ColorSpaceDescription.Type", "CIELab");
    m_api->SetOption(MODE, SINGLE);
  }
  return StartThread() ? 1 : 0;
}

bool CEyeOneMeter::IsSimulated() const { return Complete() && m_api->PressButton; }

bool CEyeOneMeter::PressButton()
{
  // Until the meter is calibrated and has the paper the worker does not
  // wait for the button: a press kept until then would measure long after
  // it was asked for, so it is refused.
  if(!IsSimulated() || !m_wake.bRunning || !m_bCalibrated || !HasPaperSpectrum())
    return false;
  auto lock = LockRecord();
  m_api->PressButton();
  return true;
}

bool CEyeOneMeter::Calibrate()
{
  // Calibration switches the measurement mode, so the current one is saved here and put back at
  // the end, on failure too. Both modes must calibrate, and scanning is tried only after single
  // succeeds.
  std::string mode;
  {
    auto lock = LockRecord();
    mode = OptionText(m_api->GetOption(MODE));
  }
  Box(LoadString(IDS_EYEONE_PUT_ON_TILE));
  bool ok;
  {
    auto lock = LockRecord();
    m_api->SetOption(MODE, SINGLE);
    ok = m_api->Calibrate() == 0;
    if(ok)
    {
      m_api->SetOption(MODE, SCANNING);
      ok = m_api->Calibrate() == 0;
    }
    m_api->SetOption(MODE, mode.c_str());
  }
  Box(LoadString(ok ? IDS_EYEONE_CALIBRATE_OK : IDS_EYEONE_CALIBRATE_FAILED));
  return ok;
}

void CEyeOneMeter::WhiteCalibrate() { m_bCalibrated = Calibrate(); }

void CEyeOneMeter::MeasurePaper()
{
  if(!m_wake.bRunning || !m_bCalibrated)
    return;
  {
    auto lock = LockRecord();
    // The old paper is dropped before the prompt, so a failed attempt leaves none, and the worker
    // then measures against the absolute white base.
    m_pPaper.reset();
    m_api->SetOption(MODE, SINGLE);
  }
  Box(EYEONE_PAPER_PROMPT);
  METERRECORD record;
  {
    auto lock = LockRecord();
    auto paper = std::make_unique<float[]>(EYEONE_SPECTRUM);
    m_api->TriggerMeasurement();
    if(m_api->GetSpectrum(paper.get(), 0) != 0)
    {
      // The box waits for an answer, so the lock is released first.
      lock.unlock();
      Box(EYEONE_PAPER_FAILED);
      return;
    }
    m_pPaper = std::move(paper);
    record = m_record;
  }
  Box(EYEONE_PAPER_OK);
  // The paper becomes the reference white, published as sample 0 with L 100, a and b 0 and no
  // density. Fields not set here keep their values from the last record.
  ColorMeterSample& white = record.samples[0];
  white.L = 100;
  white.a = 0;
  white.b = 0;
  white.dAutoDensity = 0;
  record.nCount = 1;
  record.bPaper = 1;
  PublishRecord(record);
}

// Takes no lock itself: the caller holds the record lock from the trigger until the last sample is
// read, so no other measurement can come between.
void CEyeOneMeter::ReadSample(int index, ColorMeterSample& sample)
{
  float lab[3] = {0, 0, 0};
  float densities[4] = {0, 0, 0, 0};
  int autoIndex = 0;
  m_api->GetLab(lab, index);
  m_api->GetDensities(densities, &autoIndex, index);
  sample.L = lab[0];
  sample.a = lab[1];
  sample.b = lab[2];
  // The library's index picks one of four densities: bound it before use.
  sample.nAutoDensityIndex = autoIndex >= 0 && autoIndex < 4 ? autoIndex : 0;
  sample.dAutoDensity = densities[sample.nAutoDensityIndex];
  for(int i = 0; i < 4; ++i)
    sample.dDensity[i] = densities[i];
}

// Returns on a press, but also when the meter stops, so the caller must check bRunning again. The
// lock is held only for each poll and not during the pause, which lets a dialog's paper
// measurement in.
void CEyeOneMeter::WaitForButton()
{
  if(IsDisplay())
    return;
  for(;;)
  {
    int state;
    {
      auto lock = LockRecord();
      state = m_api->GetButtonState();
    }
    if(state != EYEONE_BUTTON_NOT_PRESSED || !m_wake.bRunning)
      return;
    Sleep(POLL_MS);
  }
}

void CEyeOneMeter::ThreadProc()
{
  if(!m_bCalibrated)
    m_bCalibrated = Calibrate();
  while(m_wake.bRunning && !HasPaperSpectrum())
  {
    // Uncalibrated, the paper step does nothing: wait for a calibration
    // from a dialog without spinning.
    if(!m_bCalibrated)
      Sleep(POLL_MS);
    MeasurePaper();
  }
  while(m_wake.bRunning)
  {
    {
      auto lock = LockRecord();
      m_api->SetOption("Colorimetric.Illumination", "D50");
      m_api->SetOption("ColorSpaceDescription.Type", "CIELab");
    }
    WaitForButton();
    if(!m_wake.bRunning)
      return;
    auto lock = LockRecord();
    // The paper can be missing even after the loop above, when a later MeasurePaper from a dialog
    // is still prompting or has failed.
    if(m_pPaper)
    {
      m_api->SetOption("Colorimetric.WhiteBase", "Paper");
      m_api->SetOption("Colorimetric.DensityStandard", "ANSIA");
      m_api->SetSubstrate(m_pPaper.get());
    }
    else
    {
      m_api->SetOption("Colorimetric.WhiteBase", "Absolute");
      m_api->SetOption("Colorimetric.DensityStandard", "ANSIA");
    }
    // Starting from a copy means that a strip given up halfway leaves the shared record untouched.
    METERRECORD record = m_record;
    if(m_nMeasureMode == 0)
    {
      m_api->SetOption(MODE, SINGLE);
      m_api->TriggerMeasurement();
      ReadSample(0, record.samples[0]);
      record.nCount = 1;
    }
    else
    {
      m_api->SetOption("Recognition", "yes");
      m_api->SetOption(MODE, SCANNING);
      m_api->TriggerMeasurement();
      // A strip with the wrong number of patches is dropped whole: the owner is told and the
      // worker goes back to waiting for the button.
      if(m_api->GetNumberOfSamples() != EXPECTED_SCAN_COUNT)
      {
        lock.unlock();
        PostToOwner(WM_METER_STRIP_COUNT);
        continue;
      }
      for(int i = 0; i < EXPECTED_SCAN_COUNT; ++i)
        ReadSample(i, record.samples[i]);
      record.nCount = EXPECTED_SCAN_COUNT;
    }
    record.bPaper = 0;
    lock.unlock();
    PublishRecord(record);
  }
}
