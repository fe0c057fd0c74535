#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What a command says of itself on --help, and what its manual page is made from. Texts are plain
// sentences; the help wraps them to the terminal's usual 80 columns.
struct CommandHelp {
    struct Entry {
        std::string term; // "--home DIR", "KENO_HOME", "$KENO_HOME/BallBoard.ini"
        std::string text;
    };

    std::string name;               // the command as typed: "kenohost"
    std::string summary;            // one line: what it is ("the component host of a keno site")
    std::vector<std::string> usage; // its forms after the name: "--home DIR [--location NAME]"
    std::vector<std::string> description; // paragraphs
    std::vector<Entry> options;     // its own options; --help and --version are added
    std::vector<Entry> environment;
    std::vector<Entry> files;
    // What each exit status means ("0", "1"); the command line's own status 2 is added unless the
    // command says what its 2 means itself.
    std::vector<Entry> exitStatus;
    std::vector<Entry> examples; // a command line as typed, and what it does
};

// What the rest of the command line is, once the options are read.
enum class Operands {
    None, // nothing: every word is an option or an option's value
    Any,  // words of the program's own from the first word that is not an option on
};

// The options every command answers, read before the program does anything else: --help prints
// the help on standard output and --version the version, each with exit status 0; an option the
// help does not list, an option without its value, or a word where the command takes none prints
// the fault, the usage and a pointer to --help on standard error, with exit status 2. The
// command's own options (those of help.options; a term with a second word takes a value) are left
// for the program to read. Returns the status to exit with now, or nothing when the program runs.
std::optional<int> answerCommandLine(int argc, char **argv, const CommandHelp &help,
                                     Operands operands = Operands::None);

// The texts the answers print, for a program that refuses a command line by its own rules: the
// usage lines with the pointer to --help, the whole help and the version line.
std::string usageText(const CommandHelp &help);
std::string helpText(const CommandHelp &help);
std::string versionText(const CommandHelp &help);
// The version alone, as versionText says it ("1.1.0+git20261216.964.994a470").
std::string programVersion();

// A window program that finds no display: Qt would print several lines and abort. Made just before
// the program's QApplication and finished once it stands, it ends such a start with one line on
// standard error ("drawhall: no display to show its windows on (DISPLAY is not set)") and exit
// status 1. What Qt says of its display while it starts is printed only when the start goes on.
class DisplayOpening {
public:
    explicit DisplayOpening(std::string program);
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening &) = delete;
    DisplayOpening &operator=(const DisplayOpening &) = delete;

    // The application stands: Qt's messages go where they went before.
    void opened();
};

// The line DisplayOpening prints for the environment a start had.
std::string noDisplayLine(const std::string &program);

} // namespace platform
