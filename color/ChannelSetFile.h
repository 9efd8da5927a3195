#pragma once
// CChannelSetFile: the printer channel set of a .clr colour data file. It
// reads the file's channels as they stand (no printer check, no base
// subtraction, no clamping) and writes a Ver3 file whose channels are the
// file's channels in a new order: each printer channel takes one file
// channel, or none. Used by the Printer Channel Set dialog; engine code.
//
// The written layout (carriage return and line feed after every line, the
// trailing blanks kept):
//   Ver3
//   <printer>\t<count>
//   ErrorDiffusion
//   per channel: <name>\t<used>\t<text ink><blank>
//   base L a b                     "%12.4f" each, one blank apart
//   per channel: "<steps> ", "<limit> " (%12.4f), then one line per step of
//                ink, density, L, a, b
// A channel taken from none is written "N n n" with no steps and limit 0.
// The channel count stays the file's.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CHANNELSETRECORD
{
  static constexpr int MAX_STEPS = 20;

  std::string name;  // the ink name
  std::string flag2; // used flag
  std::string flag3; // text-ink flag
  std::int32_t steps = 0;
  double limit = 0.0;
  double values[MAX_STEPS][5] = {}; // ink fraction, density value, L, a, b
};

class CChannelSetFile
{
public:
  // The dialog has eight channel lists; a file of more channels is refused
  // rather than shown in part and written back with channels lost.
  static constexpr int MAX_CHANNELS = 8;
  static constexpr int NONE = -1; // a printer channel fed by no file channel

  // 1 when the file was read; 0 when the path is empty, the file cannot be
  // read, it names more than MAX_CHANNELS channels or a channel of more than
  // 20 steps (or a negative count), or it ends before every channel has its
  // name and two flags. A token that is not the number expected ends the
  // reading there: the fields after it stay empty or zero (nothing of an
  // earlier file is kept), and the result is still 1. A refused file leaves
  // no channels.
  int ReadColorFile(const std::string& path);

  // The list text of each file channel: its name, and for a name that an
  // earlier channel already has (without regard to case) the name followed
  // by " (<channel number>)", so that two channels of one name can be told
  // apart and both kept.
  std::vector<std::string> ItemTexts() const;

  // The file's text with printer channel k fed by file channel sources[k]
  // (0-based, or NONE). sources holds one entry per channel; missing
  // entries and entries out of range count as NONE.
  std::string Format(const std::vector<int>& sources) const;
  // Writes Format(sources) over path (through a temporary): 0, or -1 when
  // the file could not be written.
  int WriteColorFile(const std::string& path, const std::vector<int>& sources) const;

  std::string m_strPrinter;
  int m_nCount = 0;
  std::array<CHANNELSETRECORD, MAX_CHANNELS + 1> m_records; // the one after the last is the None record
  double m_dPaperBase = 0.0;
  double m_dPaperL = 0.0;
  double m_dPaperA = 0.0;
  double m_dPaperB = 0.0;
  int m_nVersion = 1; // 1 unversioned, 2 Ver2, 3 Ver3
};
