#pragma once
// The error box of an exception that left a commit, for the tools' catch-all
// handlers: call it inside catch (...). Memory goes to the memory box, a file
// exception to the file box, a string id to its message, anything else to
// "System Error".
void ReportCaughtException();
