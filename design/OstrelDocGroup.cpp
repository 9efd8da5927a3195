// COstrelDoc: the layer group file. A design of several layers is saved as
// one small profile-format text file that names each layer's image file,
// written in one safe save (platform/core/LayerGroupFile.h) and read through
// the profile functions (names match ignoring case):
//
//   [GENERAL]
//   LayerCount=<layers>           read: default 0, below 1 the file is refused
//   ActiveLayer=<index>           0-based, -1 none; read: default -1
//
//   [Layer<n>]                    n = 1 .. LayerCount, in layer order
//   file=<full path>              "UNKNOWN" for a layer that has no file
//   LoadStatus=YES                read: loaded only when "YES" (any case)
//   DisplayStatus=YES|NO          shown in the document's first view
//   Opacity=<percent>             read: default 100
//
// Values are read into at most 1023 characters.
#include "design/OstrelDoc.h"

#include "imaging/TiledImage.h"
#include "platform/core/LayerGroupFile.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "design/OstrelView.h"
#include "workbench/DesignFileDialog.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kMaxValue = 1023;
constexpr int IDS_SAVE_GROUP_AS = 85;

std::string ReadValue(const char* section, const char* key, const char* def, const std::string& path)
{
  std::string v = GetPrivateProfileString(section, key, def, path.c_str());
  if (v.size() > kMaxValue)
    v.resize(kMaxValue);
  return v;
}

// The number n of a section named "Layer<n>" (any case, no leading zeros),
// or 0.
int LayerSectionNumber(const std::string& name)
{
  if (name.size() < 6 || !EqualsNoCase(name.substr(0, 5), "layer"))
    return 0;
  std::string digits = name.substr(5);
  if (digits.size() > 10 || digits[0] == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  long long n = std::stoll(digits);
  return n <= std::numeric_limits<int>::max() ? static_cast<int>(n) : 0;
}

} // namespace

BOOL COstrelDoc::ReadGroupFile(const std::string& path, int* pWanted)
{
  const SPLITPATH split = SplitPath(path);
  m_pszDir = split.strDir;
  m_pszTitle = split.strName;
  m_bGroup = TRUE;
  for (CTiledImage* layer : m_aLayers)
    DeleteLayer(layer);
  m_aLayers.clear();
  m_nLayerCount = 0;
  m_nActiveLayer = -1;

  const int count = static_cast<int>(GetPrivateProfileInt("GENERAL", "LayerCount", 0, path.c_str()));
  if (count < 1)
    return FALSE;
  int wanted = static_cast<int>(GetPrivateProfileInt("GENERAL", "ActiveLayer", -1, path.c_str()));

  // Only sections that exist can load a layer: walking them (rather than
  // 1 .. LayerCount) keeps a huge count from stalling the open.
  std::vector<std::pair<int, std::string>> sections;
  for (const std::string& name : GetPrivateProfileSectionNames(path.c_str()))
    if (int n = LayerSectionNumber(name); n >= 1 && n <= count)
      sections.emplace_back(n, name);
  std::sort(sections.begin(), sections.end());
  sections.erase(std::unique(sections.begin(), sections.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 sections.end());

  COstrelView* view = GetFirstDesignView();
  for (const auto& [n, name] : sections)
  {
    const char* section = name.c_str();
    std::string load = ReadValue(section, "LoadStatus", "NO", path);
    if (load.empty() || !EqualsNoCase(load, "YES"))
      continue;
    std::string file = ReadValue(section, "file", "UNKNOWN", path);
    if (file.empty() || EqualsNoCase(file, "UNKNOWN"))
      continue;
    // A name without folder lies beside the group file.
    if (file[0] != '/')
      file = split.strDir + file;
    int index = LoadLayer(file.c_str());
    if (index < 0)
    {
      // The next save writes the group without the lost layer.
      m_bLayersChanged = TRUE;
      continue;
    }
    m_aLayers[static_cast<std::size_t>(index)]->m_nOpacity =
      static_cast<int>(GetPrivateProfileInt(section, "Opacity", 100, path.c_str()));
    if (wanted == n - 1)
      wanted = index;
    if (EqualsNoCase(ReadValue(section, "DisplayStatus", "NO", path), "YES") && view)
      view->m_visibleLayers.push_front(index);
  }
  *pWanted = wanted;
  return TRUE;
}

int COstrelDoc::WriteGroupFile()
{
  if (m_pszDir.empty() || m_pszTitle.empty())
    return SaveGroupAs();
  COstrelView* view = GetFirstDesignView();
  std::vector<GROUPFILELAYER> layers;
  for (int i = 0; i < m_nLayerCount; ++i)
  {
    CTiledImage* layer = m_aLayers[static_cast<std::size_t>(i)];
    GROUPFILELAYER entry;
    entry.strFile = GetLayerFilePath(layer);
    if (entry.strFile.empty())
      entry.strFile = "UNKNOWN";
    entry.bDisplayed =
      view && std::find(view->m_visibleLayers.begin(), view->m_visibleLayers.end(), i) != view->m_visibleLayers.end();
    entry.nOpacity = layer->m_nOpacity;
    layers.push_back(std::move(entry));
  }
  // A safe save: the group file as it was stays until the new one is whole.
  if (!SaveLayerGroupFile(m_pszDir + m_pszTitle + ".group", m_nActiveLayer, layers))
  {
    AfxMessageBox("Write Group File Failed", MB_OK);
    return IDNO;
  }
  m_bLayersChanged = FALSE;
  return IDYES;
}

int COstrelDoc::SaveGroupAs()
{
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strTitle = LoadString(IDS_SAVE_GROUP_AS);
  request.aFilters = NamedFilters({{IDS_FILTER_GROUP, "*.group"}});
  if (!m_pszTitle.empty())
    request.strFileName = m_pszTitle + ".group";
  std::string path = RunFileDialog(request, nullptr);
  if (path.empty())
    return IDCANCEL;
  const SPLITPATH split = SplitPath(path);
  if (!EqualsNoCase(split.strExt, ".group"))
    return IDNO;
  m_pszDir = split.strDir;
  m_pszTitle = split.strName;
  const int result = WriteGroupFile();
  // The design is its group file now, by that name in its window too.
  if (result == IDYES)
    SetPathName(m_pszDir + m_pszTitle + split.strExt, TRUE);
  return result;
}
