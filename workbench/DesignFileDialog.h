#pragma once
// The file dialogs of designs: File > Open, Save Layer As and Save Group As.
// A request says what the dialog offers; RunFileDialog shows it (the file
// dialog with preview) and returns the chosen path. Tests install a hook that
// answers instead of a dialog.
#include "platform/core/Types.h"
#include "workbench/MyFileDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

struct DESIGNFILEDIALOG
{
  BOOL bOpen = TRUE;
  std::string strTitle;
  FILEDIALOGFILTERS aFilters;
  // 1-based; 0 counts as 1. In: the filter selected first; out: the one in
  // use when the dialog closed.
  int nFilterIndex = 1;
  std::string strInitialDir; // empty: the dialog's own choice
  std::string strFileName;   // the name shown at first
  // An open dialog where several files may be chosen; out: every chosen
  // path in the dialog's order (RunFileDialog still returns the first).
  BOOL bMultiSelect = FALSE;
  std::vector<std::string> aChosenPaths;
};

// The chosen path, or empty for Cancel. The hook may change nFilterIndex
// and, for a multi-select request, fill aChosenPaths (left empty, it becomes
// the one path returned).
using FileDialogHook = std::function<std::string(DESIGNFILEDIALOG&)>;
// Returns the previous hook; an empty hook brings the real dialogs back.
FileDialogHook SetFileDialogHook(FileDialogHook hook);

// parent null: the main window.
std::string RunFileDialog(DESIGNFILEDIALOG& request, QWidget* parent);
// The dialog RunFileDialog would show, not yet run.
std::unique_ptr<CMyFileDialog> CreateDesignFileDialog(const DESIGNFILEDIALOG& request, QWidget* parent);

// The image types a layer loads from, each alone, named in the program's
// language: .zuf, .pcx, .bmp, .tif and the PostScript kinds.
FILEDIALOGFILTERS LayerImageFilters();
// File > Open: every type a design opens from, each alone and all together.
DESIGNFILEDIALOG MakeOpenDesignRequest();
