#pragma once
// CMinoltaMeter: a colorimeter that sends one text line per measurement
// ("L 98.46 a- 0.24 b+ 2.31") on a serial line. The worker assembles lines
// from what the port delivers (CMinoltaLineBuffer) and hands each to OnLine,
// which stores one sample and tells the owner.
#include "color/ColorMeter.h"

#include <atomic>
#include <cstddef>
#include <functional>

// Line assembly of at most 512 bytes a line, line feed included. Bytes after
// the last line feed wait for the next read. When the buffer is full without a
// line feed its bytes are dropped and the caller is told once for the run of
// bytes (until the next line feed), so reading goes on.
class CMinoltaLineBuffer
{
public:
  static constexpr size_t LINE_BYTES = 512;
  // Free room for the next read.
  size_t Room() const { return LINE_BYTES - m_nFill; }
  char* Tail() { return m_buffer + m_nFill; }
  // After count bytes were read into Tail(): hands every complete line to
  // onLine (a writable copy, its length with the line feed), then drops a
  // full buffer that holds no line feed. Returns true when bytes were dropped
  // for the first time since the last line feed.
  bool Add(size_t count, const std::function<void(char*, int)>& onLine);
  // Feeds any number of bytes through Add in reads of at most the room.
  int Feed(const char* bytes, size_t length, const std::function<void(char*, int)>& onLine);
  size_t Fill() const { return m_nFill; }

private:
  char m_buffer[LINE_BYTES];
  size_t m_nFill = 0;
  bool m_bDropping = false;
};

class CMinoltaMeter : public CColorMeter
{
public:
  CMinoltaMeter();
  ~CMinoltaMeter() override;

  void WhiteCalibrate() override;
  void ZeroCalibrate() override;
  int Connect(const std::string& name, const std::string& port) override;
  void SetupPort() override;
  void MeasurePaper() override {}
  void OnLine(char* line, int length) override;

  // The number after the first digit, signed by a '-' met before it; throws
  // the integer 1 when the text ends before a digit.
  static double ParseNumber(const char* text);
  // L, a and b of a line (zero-terminated); throws the integer 1 when a letter
  // or its number is missing.
  static void ParseLine(const char* line, double& L, double& a, double& b);

  int GetAcknowledge() const { return m_nAcknowledge; }

  static constexpr int WHITE_LOOKS = 11;
  static constexpr int WHITE_LOOK_MS = 10000;

protected:
  void ThreadProc() override;

private:
  // -1 idle, 0 waiting for the answer to "WM", 1 answered.
  std::atomic<int> m_nAcknowledge{-1};
};

// Texts the instrument's dialogs show in every language.
extern const char METER_DATA_ERROR[];
extern const char METER_WHITE_FAILED[];
extern const char METER_ZERO_QUESTION[];
extern const char METER_ZERO_FAILED[];
constexpr int IDS_METER_CONNECT_FAILED = 61486;
