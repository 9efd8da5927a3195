#pragma once
// The tool cursors the design view and the tools' windows share, drawn as
// pictures (ToolCursors.cpp).
#include <QCursor>

// The colour-pick cursor of the seed colour picker.
constexpr int TOOL_CURSOR_PICK = 135;

// The picture of tool cursor id: the colour pick (135) and the selection
// tools' combine modes (205, 213-219, 221); a cross for any other id.
QCursor ToolCursor(int id);
