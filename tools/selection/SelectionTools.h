#pragma once
// The selection tools' one registration function: adds the factory of every
// tool of this library to the tool factory table (imaging/ToolFactory.h).
// The shell calls it from BuildProgram().
void RegisterSelectionTools();
