#pragma once
// The display colour of a mix of inks, for showing ink-channel images (.zus)
// on screen. The colour subsystem owns the real mixer (it knows the inks'
// Lab values from the ink definition table and the program's CMYK model) and
// installs it at start-up with SetInkMixFunction; until it does, the plain
// mixer below stands in.
#include "platform/core/Types.h"

// out: blue, green, red (the order of a 24-bit row); values: percent per
// channel; ids: the channels' ink ids; count: channels (at least 4 for the
// real mixer).
using InkMixFunction = void (*)(BYTE out[3], const short* values, const short* ids, int count);

// Installs a mixer; nullptr restores the plain one. Returns the previous one.
InkMixFunction SetInkMixFunction(InkMixFunction mixer);

// Mixes through the installed mixer.
void MixInkColorsForDisplay(BYTE out[3], const short* values, const short* ids, int count);

// The plain mixer: channels 1 to 4 are cyan, magenta, yellow and black
// whatever their ids (red = (255 - c) x (255 - k) / 255 with c = value x
// 2.55 ...); every further channel counts as an ink it cannot look up, which
// shows as white and lightens the mix by its share of the total amount.
void MixInkColorsPlain(BYTE out[3], const short* values, const short* ids, int count);
