#pragma once
// CEyeOneMeter: an Eye-One meter reached through its maker's library. The
// library's entries come as a table (EYEONEAPI) so that the meter can be
// driven by a loaded library or by a stand-in.
//
// Every library call and every write of the sample record or the paper
// reflectance is made under the record lock, so a paper measurement started from
// a dialog and the worker's measurement never overlap. Boxes are shown
// outside the lock: a worker waiting for an answer never holds up the
// user-interface thread.
#include "color/ColorMeter.h"

#include <memory>
#include <vector>

struct EYEONEAPI
{
  int (*Calibrate)();                                     // 0 success
  void (*TriggerMeasurement)();                           //
  int (*GetNumberOfSamples)();                            //
  int (*GetSpectrum)(float* reflectance, int index);         // 36 floats; 0 success
  void (*GetLab)(float* lab, int index);                  // L, a, b
  void (*SetSubstrate)(const float* reflectance);            // 36 floats
  void (*SetOption)(const char* key, const char* value);  //
  const char* (*GetOption)(const char* key);              //
  int (*GetButtonState)();                                // 4 while not pressed
  int (*IsConnected)();                                   // 0 when a device is there
  void (*GetDensities)(float* densities, int* autoIndex, int index); // 4 floats, 0..3
  // Only a simulated instrument has it (null for a real one): presses the
  // button for the program, so that the next poll of the button sees it.
  void (*PressButton)() = nullptr;
};

constexpr int EYEONE_SPECTRUM = 36;
constexpr int EYEONE_BUTTON_NOT_PRESSED = 4;
constexpr int IDS_EYEONE_NOT_CONNECTED = 61481;
constexpr int IDS_EYEONE_INVALID_DEVICE = 61482;
constexpr int IDS_EYEONE_PUT_ON_TILE = 61483;
constexpr int IDS_EYEONE_CALIBRATE_FAILED = 61484;
constexpr int IDS_EYEONE_CALIBRATE_OK = 61485;
extern const char EYEONE_DISPLAY_REFUSED[];
extern const char EYEONE_PAPER_PROMPT[];
extern const char EYEONE_PAPER_FAILED[];
extern const char EYEONE_PAPER_OK[];

class CEyeOneMeter : public CColorMeter
{
public:
  // api may be null or incomplete: Connect then refuses with 61481.
  explicit CEyeOneMeter(const EYEONEAPI* api);
  ~CEyeOneMeter() override;

  void WhiteCalibrate() override;
  void ZeroCalibrate() override {}
  int Connect(const std::string& name, const std::string& port) override;
  void SetupPort() override {}
  void MeasurePaper() override;
  void OnLine(char*, int) override {}

  bool Calibrate();
  bool HasPaperSpectrum();
  bool IsSimulated() const override;
  bool PressButton() override;

  // The worker's pause between two polls of the button, and between two
  // paper attempts while the meter is not calibrated.
  static constexpr int POLL_MS = 100;

protected:
  void ThreadProc() override;

private:
  bool Complete() const;
  bool IsDisplay();
  void WaitForButton();
  // Waits ms, ending early when the meter stops.
  void Sleep(int ms);
  void ReadSample(int index, ColorMeterSample& sample);

  const EYEONEAPI* m_api;
  std::unique_ptr<float[]> m_pPaper; // EYEONE_SPECTRUM floats, or none
};
