#pragma once
// The GUI half of the line, fill and shape tools: registers their property
// pages with the tool page factories (imaging/ToolFactory.h). The program
// calls it as it starts, after the tools.
void RegisterShapeToolPages();
