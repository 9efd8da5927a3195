/*
 * Lists and cancels print jobs by running the lpstat and cancel commands and reading their exit
 * status and output. Both go through one shared, replaceable runner, which by default starts a
 * QProcess and blocks until it ends or times out. The ids that listing returns are what cancelling
 * passes on.
 */
#include "design/PrintQueue.h"

#include <QProcess>
#include <QStringList>

#include <sstream>

namespace {

int RunProcess(const std::string& program, const std::vector<std::string>& args, std::string* out)
{
  QProcess p;
  QStringList list;
  for (const std::string& a : args)
    list << QString::fromStdString(a);
  // Error text joins the normal output, so CancelPrintJobs can hand it back as its message.
  p.setProcessChannelMode(QProcess::MergedChannels);
  // The C locale keeps lpstat's columns as this reader expects them.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(program), list);
  if (!p.waitForStarted(5000))
    return -1;
  if (!p.waitForFinished(15000))
  {
    p.kill();
    p.waitForFinished(1000);
    return -1;
  }
  if (out)
    *out = p.readAll().toStdString();
  // After a crash the exit code means nothing, so -1 stands in.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

CommandRunner& Runner()
{
  static CommandRunner runner = RunProcess;
  return runner;
}

} // namespace

CommandRunner SetCommandRunner(CommandRunner runner)
{
  CommandRunner old = Runner();
  Runner() = runner ? std::move(runner) : CommandRunner(RunProcess);
  return old;
}

// ok must not be null; it tells a failed lpstat from an empty queue, as both return no jobs.
std::vector<PRINTJOBINFO> ListPrintJobs(bool* ok)
{
  std::vector<PRINTJOBINFO> jobs;
  std::string out;
  // lpstat -o: one line per job, "<printer>-<number> <user> <size> <date>".
  const int status = Runner()("lpstat", {"-o"}, &out);
  *ok = status == 0;
  if (!*ok)
    return jobs;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream fields(line);
    std::string id;
    if (!(fields >> id))
      continue;
    // Printer names may hold dashes, so the last one splits: front-desk-42 gives printer
    // front-desk.
    const size_t dash = id.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= id.size() ||
        id.find_first_not_of("0123456789", dash + 1) != std::string::npos)
      continue;
    jobs.push_back({id, id.substr(0, dash)});
  }
  return jobs;
}

int CancelPrintJobs(const std::vector<PRINTJOBINFO>& jobs, std::string* error)
{
  if (jobs.empty())
    return 0;
  std::vector<std::string> args;
  for (const PRINTJOBINFO& j : jobs)
    args.push_back(j.strId);
  std::string out;
  const int status = Runner()("cancel", args, &out);
  // One status covers the whole list, so a failure never yields a partial count.
  if (status != 0)
  {
    if (error)
      *error = out.empty() ? std::string("cancel could not be run") : out;
    return -1;
  }
  return static_cast<int>(jobs.size());
}
