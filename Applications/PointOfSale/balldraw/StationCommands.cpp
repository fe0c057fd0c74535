/*
 * Starts outside programs for the station and measures its memory load. Both ways of starting a
 * program leave it detached and take an empty answer from the process library as a failure; the
 * registered command runner turns that into error 53, the printer pause into false.
 */
#include "StationCommands.h"

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <process/Process.h>

#include <sys/sysinfo.h>

#include <memory>

namespace balldraw {

namespace {

std::function<int()> &memorySource()
{
    static std::function<int()> source;
    return source;
}

struct RemoteShell {
    std::string Execute(std::string commandLine)
    {
        if (platform::startCommandLine(commandLine).empty())
            throw platform::ComError(53, "RemoteShell.Execute", "File not found: " + commandLine);
        return "";
    }
};

} // namespace

void registerRemoteShell()
{
    platform::registerClass<RemoteShell>("RemoteShell.Execute", platform::TransactionAttribute::NotSupported)
        .member("Execute", &RemoteShell::Execute);
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

bool startPrinterPause(const std::string &printerControlFolder)
{
    // The whole path is one word: a folder with blanks must not split it.
    return !platform::startDetached(joinPath(printerControlFolder, "printerpause.bat"), {}).empty();
}

int memoryLoadPercent()
{
    if (memorySource())
        return memorySource()();
    struct sysinfo info {};
    if (sysinfo(&info) != 0 || info.totalram == 0)
        return 0;
    const double total = static_cast<double>(info.totalram);
    const double available = static_cast<double>(info.freeram) + static_cast<double>(info.bufferram);
    // The counters share one unit, so it cancels out in the ratio. The cast cuts the fraction off:
    // 1000 total with 150 free and 104 buffered is 74.6, returned as 74. Page cache is not among
    // the available memory and counts as load.
    return static_cast<int>((total - available) * 100.0 / total);
}

void setMemoryLoadSourceForTests(std::function<int()> source)
{
    memorySource() = std::move(source);
}

} // namespace balldraw
