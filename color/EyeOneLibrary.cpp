/*
 * Builds an Eye-One meter on a library loaded at run time. The exported entries are looked up by
 * name into a table, and the meter returned owns both the table and the library, so they live as
 * long as it does. A failed load is not reported here; it shows later, when Connect finds the
 * table incomplete.
 */
#include "color/EyeOneLibrary.h"

#include "color/ColorMeterFactory.h"
#include "color/EyeOneMeter.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"

const char EYEONE_LIBRARY_KEY[] = "EyeOneLibrary";

namespace
{
// Owns the loaded library; the meter's worker ends before it is unloaded.
class CLoadedEyeOneMeter : public CEyeOneMeter
{
public:
  // The base is initialised before the members, so api.get() is read before api is moved from; the
  // table itself stays at the same address.
  explicit CLoadedEyeOneMeter(std::unique_ptr<CDynamicLibrary> library, std::unique_ptr<EYEONEAPI> api)
    : CEyeOneMeter(api.get()), m_library(std::move(library)), m_api(std::move(api))
  {
  }
  // The base destructor runs only after the members below are gone, too late for a worker that
  // still calls through the table, so the disconnect has to happen here.
  ~CLoadedEyeOneMeter() override { Disconnect(); }

private:
  // Members are destroyed in reverse order, so the library outlives the table that points into it.
  std::unique_ptr<CDynamicLibrary> m_library;
  std::unique_ptr<EYEONEAPI> m_api;
};
} // namespace

std::string GetEyeOneLibraryPath()
{
  return GetProfileString(METER_SECTION, EYEONE_LIBRARY_KEY, (GetProgramFolder() + "/libOrvoEyeOne.so").c_str());
}

std::unique_ptr<CColorMeter> MakeEyeOneMeter(const std::string& path)
{
  auto library = std::make_unique<CDynamicLibrary>();
  // make_unique value-initialises the table, so every entry is null if the load fails.
  auto api = std::make_unique<EYEONEAPI>();
  if(library->Load(path))
  {
    const CDynamicLibrary& l = *library;
    api->Calibrate = l.Find<int (*)()>("OrvoEyeOneCalibrate");
    api->TriggerMeasurement = l.Find<void (*)()>("OrvoEyeOneTriggerMeasurement");
    api->GetNumberOfSamples = l.Find<int (*)()>("OrvoEyeOneGetNumberOfSamples");
    api->GetSpectrum = l.Find<int (*)(float*, int)>("OrvoEyeOneGetSpectrum");
    api->GetLab = l.Find<void (*)(float*, int)>("OrvoEyeOneGetLab");
    api->SetSubstrate = l.Find<void (*)(const float*)>("OrvoEyeOneSetSubstrate");
    api->SetOption = l.Find<void (*)(const char*, const char*)>("OrvoEyeOneSetOption");
    api->GetOption = l.Find<const char* (*)(const char*)>("OrvoEyeOneGetOption");
    api->GetButtonState = l.Find<int (*)()>("OrvoEyeOneGetButtonState");
    api->IsConnected = l.Find<int (*)()>("OrvoEyeOneIsConnected");
    api->GetDensities = l.Find<void (*)(float*, int*, int)>("OrvoEyeOneGetDensities");
    // Only the stand-in exports it: a real instrument's library has none.
    api->PressButton = l.Find<void (*)()>("OrvoEyeOnePressButton");
  }
  return std::make_unique<CLoadedEyeOneMeter>(std::move(library), std::move(api));
}
