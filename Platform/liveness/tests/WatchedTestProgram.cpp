// A program to watch in tests: it serves its liveness endpoint and obeys the word in a control
// file, read every 20 ms: "hang" stops its event loop until the word changes, "wait" does the same
// marked as waiting for a server, "exit" ends it, any other word lets it run.
//
//   liveness_test_program CONTROL_FILE [ENDPOINT_DELAY_MS]
//
// ENDPOINT_DELAY_MS makes it start serving only that long after it started (a program that is
// slow to show its screen); -1 never serves.

#include <liveness/Liveness.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

QByteArray word(const QString &file)
{
    QFile control(file);
    if (!control.open(QIODevice::ReadOnly))
        return {};
    return control.readAll().trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString control = QString::fromLocal8Bit(argv[1]);
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 0;

    platform::LivenessEndpoint endpoint;
    if (delayMs >= 0) {
        QTimer::singleShot(delayMs, &app, [&endpoint] {
            if (!endpoint.listen())
                QCoreApplication::exit(3);
        });
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        while (word(control) == "hang")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (word(control) == "wait") {
            platform::markWaitingForServer(true);
            while (word(control) == "wait")
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            platform::markWaitingForServer(false);
        }
        if (word(control) == "exit")
            QCoreApplication::quit();
    });
    poll.start(20);
    return app.exec();
}
