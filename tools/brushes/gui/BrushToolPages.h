#pragma once
// The GUI half of the brushes: registers their property pages with the tool
// page factories (imaging/ToolFactory.h). The shell calls it from
// RegisterBuiltTools() after the tools, and there also installs the Pressure
// Pen Adjust dialog (RunPressurePenAdjust) as the runner of command 20009.
// It also installs the Shape dialog as the spheroid profile's editor.
void RegisterBrushToolPages();
