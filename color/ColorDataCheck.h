#pragma once
// Whether colour data hold measurements and whether they put ink down: the
// checks that keep colour data nobody measured from being saved, bound to a
// printer or printed through.
//
// A channel is measured when one of its steps reads an L, a or b other than
// 0: a meter or a hand reading never gives exactly 0 0 0, while the rows of
// a measurement left empty read as 0 and give such steps. Data that give no
// ink leave every channel at 0 % whatever the picture asks, so a print
// through them sends blank rows. Engine code.
#include "color/ColorData.h"

#include <string>
#include <vector>

// What the checks' callers say (string tables).
constexpr int IDS_INKS_NOT_MEASURED = 62230;       // nothing measured: not saved
constexpr int IDS_SOME_INKS_NOT_MEASURED = 62231;  // "%s": the inks; save anyway?
constexpr int IDS_CARD_INKS_NOT_MEASURED = 62232;  // nothing measured: no colour card
constexpr int IDS_COLOR_FILE_GIVES_NO_INK = 62233; // "%s": the file; not bound
constexpr int IDS_JOB_GIVES_NO_INK = 62234;        // "%s": the printer's file; nothing sent

// The channels the checks look at: those marked used, or every channel when
// none is. texts as CColorData::Save takes them (channel c - 1's used mark
// at texts[4c + 2], "y" for used); without texts the printer's used marks.
std::vector<int> MarkedChannels(const CColorData& data, const std::vector<std::string>* texts = nullptr);

// Whether the channel holds a measurement (above).
bool ChannelMeasured(const INKCHANNEL& channel);
// The marked channels (MarkedChannels) that hold no measurement.
std::vector<int> UnmeasuredChannels(const CColorData& data, const std::vector<std::string>* texts = nullptr);

// Whether the channel puts ink down: some input value reaches at least one
// level of the halftoner's 2550 on the data's selected density curve, as
// the channel's plain table would hold it.
bool ChannelGivesInk(const CColorData& data, int channel);

enum class ColorFileInk
{
  Gives,  // some marked channel puts ink down
  None,   // the file reads whole and none of its marked channels does
  Unread, // the file does not read whole: the caller's own checks decide
};

// A .clr file judged as a print on the printer it names would read it
// (CColorData::Load), with that density selector (0 or 1). Its marked
// channels are those its texts mark used.
ColorFileInk JudgeColorFileInk(const std::string& path, int densitySelector);
