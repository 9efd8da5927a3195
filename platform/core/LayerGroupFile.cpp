#include "platform/core/LayerGroupFile.h"

#include "platform/core/File.h"
#include "platform/core/Profile.h"
#include "platform/core/SafeSave.h"

#include <filesystem>

namespace {

void AppendKey(std::string& text, const char* key, const std::string& value)
{
  text += key;
  text += '=';
  text += value;
  text += "\r\n";
}

} // namespace

bool SaveLayerGroupFile(const std::string& path, int activeLayer, const std::vector<GROUPFILELAYER>& layers)
{
  std::string text = "[GENERAL]\r\n";
  AppendKey(text, "LayerCount", std::to_string(layers.size()));
  AppendKey(text, "ActiveLayer", std::to_string(activeLayer));
  for (std::size_t i = 0; i < layers.size(); ++i)
  {
    const GROUPFILELAYER& layer = layers[i];
    // A line break would make the rest of the name a line of its own.
    if (layer.strFile.find_first_of("\r\n") != std::string::npos)
      return false;
    text += "\r\n[Layer" + std::to_string(i + 1) + "]\r\n";
    AppendKey(text, "file", layer.strFile);
    AppendKey(text, "LoadStatus", "YES");
    AppendKey(text, "DisplayStatus", layer.bDisplayed ? "YES" : "NO");
    AppendKey(text, "Opacity", std::to_string(layer.nOpacity));
  }

  const std::string target = ResolveWriteTarget(path);
  const std::string temp = PrepareTempFor(target);
  CFile file;
  if (!file.Open(temp, CFile::modeWrite | CFile::modeCreateExclusive))
    return false;
  try
  {
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
    ReplaceWithTemp(temp, target, path); // removes the temporary when it fails
  }
  catch (const CFileException&)
  {
    file.Close();
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
  }
  // Readers in this process see the new text, whatever the file's times.
  WritePrivateProfileString(nullptr, nullptr, nullptr, target.c_str());
  WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str());
  return true;
}
