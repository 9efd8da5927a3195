#pragma once
// File > Import ColorCard (command 20159): the chosen colour-block
// information files (.CCI) become chart pages (.zus beside each file, in a
// folder named after it), which the active print-job view places.
#include <string>
#include <vector>

class CMainFrame;

// Generates the charts of every file in turn with one reader, and places
// each file's charts in the active print-job view, if one is active. A file
// that fails stops the import: its charts made so far are placed, then the
// failure is thrown on for the command to report.
void ImportColorBlockCharts(CMainFrame* frame, const std::vector<std::string>& paths);

// The open dialog (several *.CCI files), then ImportColorBlockCharts.
void RunImportColorCard(CMainFrame* frame);

// Installs RunImportColorCard as the command's runner.
void InstallColorBlockChartImport();
