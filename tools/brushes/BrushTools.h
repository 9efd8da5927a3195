#pragma once
// The brush tools' one registration function: adds the factory of every
// tool of this library to the tool factory table (imaging/ToolFactory.h) and
// builds the application's tablet pressure table from the stored curve. 
// BuildProgram() calls it as the program starts.
void RegisterBrushTools();
