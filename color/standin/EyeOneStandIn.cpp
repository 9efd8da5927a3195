// A stand-in for the Eye-One maker's library, for tests and for
// users without an instrument. It answers every entry the meter uses, appends
// each call as a line to the file named by ORVO_EYEONE_LOG (when set) and
// follows the script named by ORVO_EYEONE_SCRIPT (when set), one "key=value"
// a line:
//   present=0|1           0: a device is there (default 0)
//   device=<text>         DeviceType (default EyeOnePro)
//   calibrate=<n,n,...>   answers of the calibrations in turn, then 0
//   reflectance=<n>       answer of every reflectance read (default 0)
//   samples=<n>           samples of each measurement (default: 1 a patch,
//                         20 a strip scan)
//   presses=<n>           button presses before it reports none (default 0)
//   lab=<L,a,b>           Lab of sample 0; sample i adds i to L (default 50,0,0)
//   densities=<c,m,y,k,auto>  (default 0.1,0.2,0.3,0.4,0)
//   patch=<L,a,b,c,m,y,k,auto>  one measured patch; the lines form a queue:
//                         each measurement read after a trigger (its Lab or
//                         densities) takes the next one, and the last stays
//                         once they are used up, so a script can play a
//                         whole card patch by patch. The paper's measurement,
//                         read as a spectrum, takes none. Without patch lines
//                         lab= and densities= answer every measurement.
// The script is read at the first call, and again when the variable names
// another file.
//
// Without a script it is a simulated instrument a user can work with: no
// button is ever pressed by itself, and OrvoEyeOnePressButton, which only
// the stand-in exports, presses it for the program (the measure windows'
// Measure button), so each call gives one reading of the values above.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct STATE
{
  bool bLoaded = false;
  std::string strScript; // the script read, from the environment
  int nPresent = 0;
  std::vector<int> calibrations;
  int nSpectrum = 0;
  int nSamples = -1; // -1: one a patch, 20 a strip scan
  int nPresses = 0;
  float lab[3] = {50, 0, 0};
  float densities[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  int nAuto = 0;
  std::vector<std::vector<float>> patches; // L, a, b, c, m, y, k, auto each
  size_t nNextPatch = 0;
  bool bTriggered = false; // a trigger whose measurement no read took yet
  std::map<std::string, std::string> options{{"DeviceType", "EyeOnePro"}, {"MeasurementMode", "SingleReflectance"}};
  std::string optionText;
};
std::mutex g_mutex;
STATE g_state;

std::vector<float> Numbers(const std::string& text)
{
  std::vector<float> out;
  std::stringstream in(text);
  std::string item;
  while(std::getline(in, item, ','))
  {
    // The C locale's numbers whatever the host program's locale is.
    const char* first = item.c_str();
    while (*first == ' ' || *first == '\t')
      ++first;
    float value = 0;
    std::from_chars(first, item.c_str() + item.size(), value);
    out.push_back(value);
  }
  return out;
}

// Under g_mutex.
STATE& State()
{
  const char* script = std::getenv("ORVO_EYEONE_SCRIPT");
  const std::string scriptPath = script ? script : "";
  if(g_state.bLoaded && g_state.strScript == scriptPath)
    return g_state;
  g_state = STATE();
  g_state.bLoaded = true;
  g_state.strScript = scriptPath;
  std::FILE* f = script ? std::fopen(script, "r") : nullptr;
  if(!f)
    return g_state;
  char line[512];
  while(std::fgets(line, sizeof line, f))
  {
    std::string text(line);
    while(!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    size_t eq = text.find('=');
    if(eq == std::string::npos)
      continue;
    std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    std::vector<float> n = Numbers(value);
    if(key == "device")
      g_state.options["DeviceType"] = value;
    else if(key == "present" && !n.empty())
      g_state.nPresent = static_cast<int>(n[0]);
    else if(key == "calibrate")
      for(float v : n)
        g_state.calibrations.push_back(static_cast<int>(v));
    else if(key == "reflectance" && !n.empty())
      g_state.nSpectrum = static_cast<int>(n[0]);
    else if(key == "samples" && !n.empty())
      g_state.nSamples = static_cast<int>(n[0]);
    else if(key == "presses" && !n.empty())
      g_state.nPresses = static_cast<int>(n[0]);
    else if(key == "lab" && n.size() >= 3)
      std::memcpy(g_state.lab, n.data(), sizeof g_state.lab);
    else if(key == "densities" && n.size() >= 5)
    {
      std::memcpy(g_state.densities, n.data(), sizeof g_state.densities);
      g_state.nAuto = static_cast<int>(n[4]);
    }
    else if(key == "patch" && n.size() >= 8)
      g_state.patches.push_back(n);
  }
  std::fclose(f);
  return g_state;
}

// Under g_mutex. The first read of a measurement after its trigger moves
// Lab and densities to the next patch of the queue.
void TakePatch(STATE& s)
{
  if(!s.bTriggered || s.patches.empty())
    return;
  s.bTriggered = false;
  const std::vector<float>& p = s.patches[std::min(s.nNextPatch, s.patches.size() - 1)];
  if(s.nNextPatch < s.patches.size())
    ++s.nNextPatch;
  std::memcpy(s.lab, p.data(), sizeof s.lab);
  std::memcpy(s.densities, p.data() + 3, sizeof s.densities);
  s.nAuto = static_cast<int>(p[7]);
}

// Under g_mutex.
void Log(const std::string& call)
{
  const char* path = std::getenv("ORVO_EYEONE_LOG");
  if(!path)
    return;
  if(std::FILE* f = std::fopen(path, "a"))
  {
    std::fprintf(f, "%s\n", call.c_str());
    std::fclose(f);
  }
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) int OrvoEyeOneCalibrate()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  STATE& s = State();
  Log("Calibrate");
  if(s.calibrations.empty())
    return 0;
  int answer = s.calibrations.front();
  s.calibrations.erase(s.calibrations.begin());
  return answer;
}
__attribute__((visibility("default"))) void OrvoEyeOneTriggerMeasurement()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  State().bTriggered = true;
  Log("Measure");
}
__attribute__((visibility("default"))) int OrvoEyeOneGetNumberOfSamples()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  Log("Count");
  STATE& s = State();
  if(s.nSamples >= 0)
    return s.nSamples;
  return s.options["MeasurementMode"] == "ScanningReflectance" ? 20 : 1;
}
__attribute__((visibility("default"))) int OrvoEyeOneGetSpectrum(float* reflectance, int index)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  Log("Reflectance " + std::to_string(index));
  for(int i = 0; i < 36; ++i)
    reflectance[i] = 0.9f;
  return State().nSpectrum;
}
__attribute__((visibility("default"))) void OrvoEyeOneGetLab(float* lab, int index)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  STATE& s = State();
  TakePatch(s);
  Log("Lab " + std::to_string(index));
  lab[0] = s.lab[0] + static_cast<float>(index);
  lab[1] = s.lab[1];
  lab[2] = s.lab[2];
}
__attribute__((visibility("default"))) void OrvoEyeOneSetSubstrate(const float*)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  State();
  Log("Substrate");
}
__attribute__((visibility("default"))) void OrvoEyeOneSetOption(const char* key, const char* value)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  State().options[key] = value;
  Log(std::string("Set ") + key + "=" + value);
}
__attribute__((visibility("default"))) const char* OrvoEyeOneGetOption(const char* key)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  STATE& s = State();
  Log(std::string("Get ") + key);
  s.optionText = s.options[key];
  return s.optionText.c_str();
}
__attribute__((visibility("default"))) int OrvoEyeOneGetButtonState()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  STATE& s = State();
  if(s.nPresses > 0)
  {
    --s.nPresses;
    Log("Button pressed");
    return 0;
  }
  return 4;
}
__attribute__((visibility("default"))) void OrvoEyeOnePressButton()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  ++State().nPresses;
  Log("Press");
}
__attribute__((visibility("default"))) int OrvoEyeOneIsConnected()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  Log("Present");
  return State().nPresent;
}
__attribute__((visibility("default"))) void OrvoEyeOneGetDensities(float* densities, int* autoIndex, int index)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  STATE& s = State();
  TakePatch(s);
  Log("Densities " + std::to_string(index));
  std::memcpy(densities, s.densities, sizeof s.densities);
  *autoIndex = s.nAuto;
}
}
