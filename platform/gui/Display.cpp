/*
 * Checks whether the arguments or the environment name a window system, and covers the toolkit's
 * start-up with a guard that turns a fatal message into one stderr line and a fixed exit code. The
 * guard's constructor swaps in its own message handler, the handler stores what arrives, and the
 * destructor restores the old handler and replays the store. Qt's handler is a plain function
 * without an object, so the store and the old handler live in file-level pointers; two guards must
 * not be alive at once.
 */
#include "platform/gui/Display.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A variable that is set but empty counts as not set.
bool IsSet(const char* name)
{
  const char* v = std::getenv(name);
  return v && *v;
}

// Owns copies of the strings, because a QMessageLogContext holds raw pointers that need not
// outlive the handler call.
struct HeldMessage
{
  QtMsgType type;
  std::string category, file, function;
  int line;
  QString text;
};

QtMessageHandler g_previous = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

} // namespace

std::string MissingDisplayMessage(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return {};
  if (IsSet("QT_QPA_PLATFORM") || IsSet("WAYLAND_DISPLAY") || IsSet("DISPLAY"))
    return {};
  return "Orvo: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start Orvo from a desktop "
         "session, set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland), or set QT_QPA_PLATFORM=offscreen to run "
         "without a screen.";
}

std::string CDisplayStartGuard::FailureMessage(const char* toolkitText)
{
  std::string where;
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
    if (IsSet(name))
    {
      if (!where.empty())
        where += ", ";
      where += name;
      where += '=';
      where += std::getenv(name);
    }
  if (where.empty())
    where = "DISPLAY and WAYLAND_DISPLAY are not set";
  // The toolkit's first line says what failed; the rest is advice about
  // reinstalling that does not apply here.
  std::string reason = toolkitText ? toolkitText : "";
  if (size_t nl = reason.find('\n'); nl != std::string::npos)
    reason.resize(nl);
  std::string text = "Orvo: cannot open a display (" + where + ")";
  if (!reason.empty())
    text += ": " + reason;
  return text;
}

CDisplayStartGuard::CDisplayStartGuard()
{
  g_held = new std::vector<HeldMessage>;
  g_previous = qInstallMessageHandler(&CDisplayStartGuard::OnMessage);
}

CDisplayStartGuard::~CDisplayStartGuard()
{
  // The old handler goes back before the replay, so a message logged meanwhile cannot grow the
  // vector being walked.
  qInstallMessageHandler(g_previous);
  std::vector<HeldMessage>* held = g_held;
  g_held = nullptr;
  if (g_previous)
    for (const HeldMessage& m : *held)
    {
      QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
      g_previous(m.type, context, m.text);
    }
  delete held;
  g_previous = nullptr;
}

void CDisplayStartGuard::OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
  if (type == QtFatalMsg)
  {
    // The platform plug-in's own warnings name the cause ("could not
    // connect to display :1"); the fatal text itself only gives up.
    std::string reason;
    if (g_held)
      for (const HeldMessage& m : *g_held)
        if (m.category.rfind("qt.qpa", 0) == 0)
          reason += (reason.empty() ? "" : "; ") + m.text.toStdString();
    // Two held warnings "a" and "b" become "a; b"; with none held, the fatal text itself is the
    // reason.
    std::string line = FailureMessage(reason.empty() ? text.toLocal8Bit().constData() : reason.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Nothing of the half-started toolkit may run any more: no exit handlers.
    std::_Exit(NO_DISPLAY_EXIT_CODE);
  }
  if (g_held)
    g_held->push_back({type, context.category ? context.category : "", context.file ? context.file : "",
                       context.function ? context.function : "", context.line, text});
}
