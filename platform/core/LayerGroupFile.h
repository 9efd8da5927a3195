#pragma once
// The layer group file (".group"): a profile-format text that names the image
// file of each layer of a design. Designs and the group-file printer write
// it here; it is read through the profile functions (Profile.h).
//
//   [GENERAL]
//   LayerCount=<layers>
//   ActiveLayer=<index>           0-based, -1 none
//
//   [Layer<n>]                    n = 1 .. LayerCount, in layer order
//   file=<full path>
//   LoadStatus=YES
//   DisplayStatus=YES|NO
//   Opacity=<percent>
#include <string>
#include <vector>

struct GROUPFILELAYER
{
  std::string strFile;
  bool bDisplayed = false;
  int nOpacity = 100;
};

// Writes the group to path as the profile functions write a new file (CR LF
// lines, a blank line before every section but the first), as a safe save:
// the text goes to a temporary beside the file, created exclusively after
// the temporaries of killed saves are removed, and replaces the file only
// when complete; a symbolic link stays and the file it names is replaced.
// False, with the file as it was and no temporary left, when it cannot be
// written or a file name holds a line break.
bool SaveLayerGroupFile(const std::string& path, int activeLayer, const std::vector<GROUPFILELAYER>& layers);
