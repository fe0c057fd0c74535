/*
 * Turns the command line into one step. commandWords makes the argument list into words, and Main
 * compares the first with the mode names and hands the following ones to the matching step, whose
 * StepEnd it returns unchanged.
 */
#include "Vaultkeeper.h"

#include <algorithm>

namespace vaultkeeper {

std::vector<std::string> commandWords(const std::vector<std::string> &arguments)
{
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line += (i ? " " : "") + arguments[i];

    std::vector<std::string> words;
    std::size_t start = 0;
    // A folder name with a blank is cut too: "rem2", "/srv/my files", "MAIN" gives the folder
    // /srv/my and the location files.
    for (std::size_t blank; (blank = line.find(' ', start)) != std::string::npos; start = blank + 1)
        words.push_back(line.substr(start, blank - start));
    words.push_back(line.substr(start));
    // Lets Main index up to words[3] unchecked; surplus words stay and are ignored.
    words.resize(std::max<std::size_t>(words.size(), 4));
    return words;
}

StepEnd Main(const std::vector<std::string> &arguments)
{
    const std::vector<std::string> words = commandWords(arguments);
    const std::string &mode = words[0];
    if (mode == "loc")
        return local_archive(words[1], words[2], words[3]);
    if (mode == "stage")
        return stage_day(words[1], words[2]);
    if (mode == "rem")
        return remote_archive(words[1]);
    if (mode == "rem2")
        return remote_archive2(words[1], words[2]);
    if (mode == "rem3")
        return remote_archive3(words[1], words[2]);
    return StepEnd::NotRun;
}

} // namespace vaultkeeper
