#pragma once
// The GUI half of the line, fill and shape tools: registers their property
// pages with the tool page factories (imaging/ToolFactory.h). The shell calls
// it from BuildProgram() after the tools.
void RegisterShapeToolPages();
