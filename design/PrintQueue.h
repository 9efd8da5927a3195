#pragma once
// The local printer queues, through the CUPS command-line tools: which jobs
// wait (lpstat) and deleting them (cancel). The commands run through a
// runner that tests replace.
#include <functional>
#include <string>
#include <vector>

struct PRINTJOBINFO
{
  std::string strId;      // "printer-123"
  std::string strPrinter; // "printer"
};

// Runs a program with arguments; returns its exit status (-1 when it could
// not be started) and its standard output in *out.
using CommandRunner = std::function<int(const std::string& program, const std::vector<std::string>& args,
                                        std::string* out)>;
// The runner in use; tests install their own and get the previous back.
CommandRunner SetCommandRunner(CommandRunner runner);

// The jobs waiting in the local queues, from "lpstat -o". *ok false when
// the printing system could not be asked.
std::vector<PRINTJOBINFO> ListPrintJobs(bool* ok);
// Deletes the jobs ("cancel <id> ..."); the number the printing system took,
// or -1 when cancel failed, with its message in *error.
int CancelPrintJobs(const std::vector<PRINTJOBINFO>& jobs, std::string* error);
