// COstrelApp::DeleteTempFiles: the print-job workspace makes its temporary
// image files in the program folder, named "zoz..." and ending in "pcx" or
// "zus"; those a previous run left behind go at start-up.
#include "shell/OstrelApp.h"

#include <cctype>
#include <filesystem>

namespace {

bool IsWorkspaceTempName(const std::string& name)
{
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  if (name.size() < 3)
    return false;
  std::string head, tail;
  for (std::size_t i = 0; i < 3; ++i)
  {
    head += lower(name[i]);
    tail += lower(name[name.size() - 3 + i]);
  }
  return head == "zoz" && (tail == "zus" || tail == "pcx");
}

} // namespace

void COstrelApp::DeleteTempFiles()
{
  std::error_code ec;
  for (std::filesystem::directory_iterator it(m_szAppDir, ec), end; !ec && it != end; it.increment(ec))
  {
    std::error_code typeError;
    if (it->is_directory(typeError) || !IsWorkspaceTempName(it->path().filename().string()))
      continue;
    std::error_code removeError;
    std::filesystem::remove(it->path(), removeError);
  }
}
