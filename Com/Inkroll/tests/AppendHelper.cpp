// Appends transaction lines from a process of its own:
// inkroll_append_helper <location> <tag> <calls> [<largest file size>].
// Each call carries the tag and its number in its notes, so the test can tell whose lines are whose.
// With a largest file size the process may write no file beyond it (a disk that fills up): it then
// stops at the first refused call, says its number and error on stdout and answers 3.
#include <Inkroll/clsPrint.h>

#include <component/ComError.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5)
        return 2;
    const std::string location = argv[1];
    const std::string tag = argv[2];
    const int calls = std::stoi(argv[3]);
    if (argc == 5) {
        std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG instead
        const rlim_t largest = std::stoull(argv[4]);
        const rlimit limit{largest, largest};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }
    int call = 0;
    try {
        inkroll::clsPrint print;
        for (; call < calls; ++call)
            print.PrintTrans("CT", "14:22:07", "7", tag, location, "N", "15", "1", std::to_string(call), "1", "5",
                             tag + " call " + std::to_string(call) + " " + std::string(300, '.'));
    } catch (const platform::ComError &error) {
        if (argc == 5) {
            std::printf("%d %ld\n", call, error.number());
            return 3;
        }
        std::fprintf(stderr, "%s: %s\n", error.source().c_str(), error.description().c_str());
        return 1;
    }
    return 0;
}
