// Orvo's entry point. For now it starts the platform services the engine needs
// (the tile memory and its swap file) and shows the empty main window.
#include "imaging/TileMemory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemInfo.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  // The profile is named after the English title so that changing the
  // language does not lose the settings.
  SetProfilePath(ChooseProfilePath(LoadString(IDS_APP_TITLE)));
  SetStringLanguage(static_cast<int>(GetProfileInt("General", "Language", GetLocaleLanguage())));
  QString title = QString::fromStdString(LoadString(IDS_APP_TITLE));
  try
  {
    g_tileMemory.Init();
  }
  catch (const CFileException& e)
  {
    QMessageBox::critical(nullptr, title, QString::fromStdString(e.GetErrorMessage() + "\n" + e.m_strFileName));
    return 1;
  }

  QMainWindow window;
  window.setWindowTitle(title);
  window.resize(1024, 768);
  window.show();
  return app.exec();
}
