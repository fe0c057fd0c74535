// e2e_writer_station: one writer station of a site for the end-to-end tests. It starts as the
// station program does (the site's settings, the log-on form, the writer form) on the screen Qt is
// given (offscreen in the tests) and then works the station by the commands it reads, one a line,
// from its standard input, answering each with one line on its standard output
// (StationProtocol.h).
#include "WriterStation.h"

#include <writer/StationComponents.h>

#include <clock/Clock.h>
#include <core/KenoHome.h>
#include <core/StationComponentSettings.h>
#include <runtime/RuntimeFolder.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    int terminal = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--terminal") == 0)
            terminal = std::atoi(argv[i + 1]);
    if (terminal <= 0) {
        std::fprintf(stderr, "usage: e2e_writer_station --terminal N (commands on standard input)\n");
        return 2;
    }
    // The answers keep the standard output to themselves: whatever else the program prints goes to
    // its standard error, so it can never be read as an answer.
    const int answerFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    FILE *answers = ::fdopen(answerFd, "w");
    if (!answers)
        return 2;

    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("e2e_writer_station");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    platform::setComponentSettings(core::stationComponentSettings(core::iniFile()));
    writer::keepStationCalls(core::kenoHome());

    e2e::station::WriterStation station(terminal);
    std::string line;
    while (!station.finished() && std::getline(std::cin, line)) {
        QCoreApplication::processEvents();
        const e2e::station::Answer answer = station.perform(line);
        std::fprintf(answers, "%s\n", e2e::station::formatAnswer(answer).c_str());
        std::fflush(answers);
    }
    std::fclose(answers);
    return 0;
}
