#pragma once
// The GUI half of the brushes: registers their property pages with the tool
// page factories (imaging/ToolFactory.h): the library's registration, which
// BuildProgram() calls after the tools. The shell's own registration installs
// the Pressure Pen Adjust dialog (RunPressurePenAdjust) as the runner of
// command 20009 and its file dialog as the templates' chooser.
// It also installs the Shape dialog as the spheroid profile's editor.
void RegisterBrushToolPages();
