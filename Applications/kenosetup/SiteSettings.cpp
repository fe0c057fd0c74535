#include "SiteSettings.h"

#include "SetupOptions.h"
#include "SiteSecrets.h"

#include <core/security/PasswordHash.h>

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
    // Each serial device of a station has a port of its own: a port opened for one device is
    // refused to the next ("Port already open"), and two devices cannot share one line. The master
    // station may drive them all: the pole display of its writer form, the VCR deck, the keno board
    // and the ball blower. The keno board is one device whichever program drives it (the console's
    // VexaPort, a writer station's WriterVexaPort), so both keys name its one port. A station
    // without a device finds nothing on its port and goes on.
    ini << "[General]\n"
        << "CustomerDisplayPort=1\n"
        << "VCRPort=2\n"
        << "VexaPort=3\n"
        << "WriterVexaPort=3\n"
        << "BallBlowerPort=4\n"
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
