#include "DisplayPictures.h"

#include "SetupError.h"
#include "SetupTrail.h"

#include <BallBoard/BallPictures.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kenosetup {

namespace {

// The numbers are drawn in a font, which takes a GUI application; kenosetup runs on servers with
// no display, and shows nothing, so it draws on the offscreen platform whatever the caller's is.
class DrawingApplication {
public:
    DrawingApplication()
    {
        if (QCoreApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without XDG_RUNTIME_DIR (a set-up run as the service's account, sudo -u keno) Qt would make
        // its runtime folder runtime-<user> in the temporary folder and leave it there: it gets a
        // private one for the drawing instead, removed with the application.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            std::error_code error;
            std::string pattern = (std::filesystem::temp_directory_path(error) / "kenosetup-XXXXXX").string();
            if (!error && ::mkdtemp(pattern.data())) {
                m_runtime = pattern;
                qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_runtime.string()));
            }
        }
        // Qt's notes on the platform it starts (no runtime folder on a server, say) are no news to
        // the operator; its failures are.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "kenosetup: %s\n", qPrintable(text));
        });
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    ~DrawingApplication()
    {
        if (!m_application)
            return;
        m_application.reset();
        qInstallMessageHandler(m_previous);
        if (!m_runtime.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_runtime, ignored);
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    DrawingApplication(const DrawingApplication &) = delete;
    DrawingApplication &operator=(const DrawingApplication &) = delete;

private:
    int m_argc = 1;
    char m_name[10] = "kenosetup";
    char *m_argv[2] = {m_name, nullptr};
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QGuiApplication> m_application;
    std::filesystem::path m_runtime;
};

} // namespace

void writeDisplayPictures(const std::filesystem::path &display,
                          const std::function<void(const std::filesystem::path &)> &makeFolder, SetupTrail &trail)
{
    makeFolder(display);
    const DrawingApplication application;
    for (const ballboard::BallUse use : ballboard::kBallUses) {
        const std::filesystem::path folder = display / ballboard::ballSet(use).folder;
        makeFolder(folder);
        try {
            // Readable by the station users' group whatever the umask, as the site's other shared files are.
            ballboard::writeMissingBallPictures(folder, use, [&](const std::filesystem::path &file) {
                trail.made(file);
                namespace fs = std::filesystem;
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                                fs::perm_options::replace);
            });
        } catch (const std::exception &error) {
            throw SetupError(error.what());
        }
    }
}

} // namespace kenosetup
