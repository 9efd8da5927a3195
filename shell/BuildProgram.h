#pragma once
// The program's tools, commands and dialogs: every library that adds some
// has one registration function, named beside its add_library with
// orvo_program_library() (cmake/OrvoTargets.cmake); the shell links each
// such library and BuildProgram() calls their functions, after the shell's
// own. The program's start-up (StartProgram, app/ProgramStart.h) calls it
// before the application starts, and so does every test that starts the
// application; calling it again registers the same factories and runners
// again.
void BuildProgram();
