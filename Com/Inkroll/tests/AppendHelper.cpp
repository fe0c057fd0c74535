// Appends transaction lines from a process of its own: inkroll_append_helper <location> <tag> <calls>.
// Each call carries the tag and its number in its notes, so the test can tell whose lines are whose.
#include <Inkroll/clsPrint.h>

#include <component/ComError.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string location = argv[1];
    const std::string tag = argv[2];
    const int calls = std::stoi(argv[3]);
    try {
        inkroll::clsPrint print;
        for (int call = 0; call < calls; ++call)
            print.PrintTrans("CT", "14:22:07", "7", tag, location, "N", "15", "1", std::to_string(call), "1", "5",
                             tag + " call " + std::to_string(call) + " " + std::string(300, '.'));
    } catch (const platform::ComError &error) {
        std::fprintf(stderr, "%s: %s\n", error.source().c_str(), error.description().c_str());
        return 1;
    }
    return 0;
}
