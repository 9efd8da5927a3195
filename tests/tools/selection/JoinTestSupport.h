#pragma once
// What the join tests share: the join seams pointed at the harness (file
// dialog answers, the active layer replaced in the harness document), second
// images written by PIL or by our own writers, and colour reads.
#include "fileio/ImageFile.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/JoinTools.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CJoinBench
{
public:
  CJoinBench()
  {
    InstallImageFileLoader();
    m_oldChooser = SetJoinFileChooser([this] { return m_path; });
    m_oldSink = SetJoinLayerSink([this](COstrelView*, std::unique_ptr<CTiledImage> image) {
      m_bench.Host().ReplaceActiveLayer(image.get());
      m_results.push_back(std::move(image));
    });
  }
  ~CJoinBench()
  {
    g_paintContext.DeleteCurrentTool();
    SetJoinFileChooser(m_oldChooser);
    SetJoinLayerSink(m_oldSink);
  }
  CJoinBench(const CJoinBench&) = delete;
  CJoinBench& operator=(const CJoinBench&) = delete;

  // The layer the harness document shows now.
  CTiledImage* Layer() { return m_bench.Host().ActiveLayer(); }
  // Writes image to the bench folder in the format of the extension.
  std::string Save(CTiledImage& image, const std::string& name)
  {
    const std::string path = m_bench.Folder() + "/" + name;
    CImageFile file;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".zuf")
    {
      CTiledImage copy(image);
      file.SaveZuf(path.c_str(), &copy, 1);
    }
    else
      file.Save(path.c_str(), &image, 0);
    return path;
  }

  CToolBench m_bench;
  std::string m_path; // what the file dialog answers, "" = Cancel
  std::vector<std::unique_ptr<CTiledImage>> m_results;

private:
  JoinFileChooser m_oldChooser;
  JoinLayerSink m_oldSink;
};

inline std::string RunAndRead(const std::string& command)
{
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r"))
  {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
      out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// The stored value at (x, y): the index of an indexed image.
inline DWORD Raw(CTiledImage& image, int x, int y)
{
  DWORD v = 0;
  image.GetPixelRaw(&v, x, y);
  return v;
}

// The colour shown at (x, y): 0x00RRGGBB through the palette of an indexed image.
inline DWORD ColourAt(CTiledImage& image, int x, int y)
{
  DWORD v = 0;
  image.GetPixelColor(&v, x, y);
  return v & 0xFFFFFF;
}
