#pragma once

// The log printing server as the administration stores reach it, registered in-process: every
// printed transaction line is kept so that a test can see what was printed and what was not. Two
// stations may print at once, as they may through the real server.

#include <component/ComponentRegistry.h>

#include <mutex>
#include <string>
#include <vector>

struct PrintRecorder {
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    static std::mutex &linesMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    std::string PrintTrans(std::string type, std::string, std::string logId, std::string terminal,
                           std::string location, std::string inkrolling, std::string, std::string, std::string,
                           std::string, std::string, std::string notes)
    {
        const std::lock_guard lock(linesMutex());
        lines().push_back(type + "|" + logId + "|" + terminal + "|" + location + "|" + inkrolling + "|" + notes);
        return "";
    }

    static void install()
    {
        lines().clear();
        platform::registerClass<PrintRecorder>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &PrintRecorder::PrintTrans, platform::optionalArguments(6));
    }
    static void uninstall() { platform::unregisterClass("Inkroll.clsPrint"); }
};
