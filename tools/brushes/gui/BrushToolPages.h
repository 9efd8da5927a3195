#pragma once
// The GUI half of the brushes: registers their property pages with the tool
// page factories (imaging/ToolFactory.h) and the Pressure Pen Adjust dialog
// as the runner of command 20009. The shell calls it from
// RegisterBuiltTools() after the tools.
void RegisterBrushToolPages();
