#include "SiteSettings.h"

#include "SetupOptions.h"
#include "SiteSecrets.h"

#include <core/PasswordHash.h>

#include <sstream>

namespace kenosetup {

std::string folderText(const char *folder)
{
    return std::string(folder) + "/";
}

std::string iniText(const Options &options)
{
    const core::PasswordCost cost = core::passwordCost();
    std::ostringstream ini;
    ini << "[General]\n"
        << "VexaPort=3\n"
        << "VCRPort=1\n"
        << "CustomerDisplayPort=1\n"
        << "BallBlowerPort=3\n"
        << "DebugPath=" << folderText("debug") << "\n"
        << "BatPath=" << folderText("bat") << "\n"
        << "ArchivePath=" << folderText("archive") << "\n"
        << "TranslogPath=" << folderText("translog") << "\n"
        << "ReportsPath=" << folderText("reports") << "\n"
        << "LinkCipherKey=" << randomDigits(6) << "\n"
        << "\n[Components]\n"
        << "Address=127.0.0.1\n"
        << "Port=" << options.componentPort << "\n"
        << "SiteKey=" << randomHex(32) << "\n"
        << "\n[Security]\n"
        << "PasswordOpsLimit=" << cost.opsLimit << "\n"
        << "PasswordMemLimit=" << cost.memLimit << "\n";
    return ini.str();
}

} // namespace kenosetup
