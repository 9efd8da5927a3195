#include "ProgramStart.h"

#include "fileio/ColorChartFile.h"
#include "fileio/ImageFile.h"
#include "fileio/gui/PostScriptDialogs.h"
#include "platform/core/Profile.h"
#include "rip/PrinterFactory.h"
#include "rip/PrinterRegistry.h"
#include "shell/BuildProgram.h"
#include "shell/OstrelApp.h"
#include "shell/RipPreviewInstall.h"

#include <algorithm>
#include <vector>

namespace {

// Keys of a settings file match without regard to ASCII case.
bool SameKey(const std::string& a, const std::string& b)
{
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return fold(x) == fold(y);
         });
}

} // namespace

void InstallProgramServices()
{
  // Layers open through the image model, which reads files through fileio.
  InstallImageFileLoader();
  // Colour-block charts are saved as .zus through the image files.
  InstallColorChartWriter();
  // The PostScript import asks for pages and resolution in its dialogs.
  InstallPostScriptDialogs();
  // The printer's colour data makes its device through the printer factory.
  InstallPrinterFactory();
  // The design view's RIP preview screens through the screening library.
  InstallRipPreviewScreening();
}

void ApplyDefaultSettings(const std::string& defaults)
{
  const std::string& profile = GetProfilePath();
  for (const std::string& section : GetPrivateProfileSectionNames(defaults.c_str()))
  {
    const std::vector<std::string> have = GetPrivateProfileKeys(section.c_str(), profile.c_str());
    for (const std::string& key : GetPrivateProfileKeys(section.c_str(), defaults.c_str()))
    {
      if (std::any_of(have.begin(), have.end(), [&](const std::string& k) { return SameKey(k, key); }))
        continue;
      const std::string value = GetPrivateProfileString(section.c_str(), key.c_str(), "", defaults.c_str());
      WriteProfileString(section.c_str(), key.c_str(), value.c_str());
    }
  }
}

BOOL StartProgram(COstrelApp& app)
{
  BuildProgram();
  if (!app.InitInstance())
    return FALSE;
  SetPrinterFolder(app.m_szAppDir);
  ApplyDefaultSettings(app.m_szAppDir + "/" + DEFAULT_SETTINGS_FILE);
  // The image files read the profile's PlexoTiff option the application took
  // at start-up (PackBits for 1-bit TIFF saves).
  g_nPlexoTiff = app.m_nPlexoTiff;
  return TRUE;
}
