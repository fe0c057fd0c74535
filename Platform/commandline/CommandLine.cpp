/*
 * Builds the usage, help and version texts from a CommandHelp and answers the standard options
 * before a program does its own work. helpText starts from usageText and adds its sections through
 * section, entryLines and wrapped; refuse prints the same usage after a fault. The rest holds back
 * Qt's messages while a window application is made: DisplayOpening's constructor installs
 * holdOrEnd, which stores messages or ends the process at a fatal one, and opened() restores the
 * earlier handler and replays what was stored. Both sides share one process-wide Opening under its
 * mutex.
 */
#include <commandline/CommandLine.h>

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kWidth = 79;      // the text ends before a terminal's 80th column
constexpr std::size_t kEntryText = 24;  // where an entry's text starts
constexpr std::size_t kEntryTerm = 2;   // where its term starts

// The words of `text` in lines that start at `indent` (the first at `firstIndent`, which the caller
// has already filled) and end before kWidth.
std::string wrapped(const std::string &text, std::size_t firstIndent, std::size_t indent)
{
    // Reading by >> splits at any white space, so line breaks and runs of spaces in the text
    // become single spaces; an empty text gives just the line break.
    std::istringstream words(text);
    std::string out, word;
    std::size_t column = firstIndent;
    bool lineEmpty = true;
    while (words >> word) {
        // The 1 is the space before the word: at column 70 a word of 8 letters ends at 79 and
        // stays, one of 9 moves down. A word is never split, so one wider than the line runs past
        // the margin.
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + '\n';
}

std::string entryLines(const CommandHelp::Entry &entry)
{
    std::string out(kEntryTerm, ' ');
    out += entry.term;
    std::size_t column = kEntryTerm + entry.term.size();
    // Two spaces at least part term and text: a term of 20 characters ends at column 22 and shares
    // its line, one of 21 does not. This also keeps the subtraction below from going under zero.
    if (column + 2 > kEntryText) { // a long term has its text below it
        out += '\n';
        column = 0;
    }
    out += std::string(kEntryText - column, ' ');
    return out + wrapped(entry.text, kEntryText, kEntryText);
}

std::string section(const char *title, const std::vector<CommandHelp::Entry> &entries)
{
    if (entries.empty())
        return {};
    std::string out = std::string("\n") + title + ":\n";
    for (const CommandHelp::Entry &entry : entries)
        out += entryLines(entry);
    return out;
}

const std::vector<CommandHelp::Entry> &standardOptions()
{
    static const std::vector<CommandHelp::Entry> options = {
        {"--help", "print this help and exit"},
        {"--version", "print the version and exit"},
    };
    return options;
}

// The option a word names, if the help lists it.
const CommandHelp::Entry *ownOption(const CommandHelp &help, const std::string &word)
{
    for (const CommandHelp::Entry &entry : help.options) {
        // Without a space find gives npos and substr takes the whole term, so "--home DIR" is
        // known as "--home" and "--quiet" as itself.
        const std::string name = entry.term.substr(0, entry.term.find(' '));
        if (name == word)
            return &entry;
    }
    return nullptr;
}

int refuse(const CommandHelp &help, const std::string &fault)
{
    std::cerr << help.name << ": " << fault << "\n" << usageText(help);
    return 2;
}

} // namespace

std::string usageText(const CommandHelp &help)
{
    std::string out;
    // A command that lists no forms still gets one usage line, its bare name, from a single empty
    // form.
    const std::vector<std::string> forms = help.usage.empty() ? std::vector<std::string>{""} : help.usage;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // Both leads are 7 characters wide, so the names stand under each other; for "demo" the
        // form and its wrapped lines start at column 12.
        const std::string lead = (i == 0 ? "Usage: " : "  or:  ") + help.name;
        out += lead;
        if (forms[i].empty())
            out += '\n';
        else
            out += ' ' + wrapped(forms[i], lead.size() + 1, lead.size() + 1);
    }
    return out + "Try '" + help.name + " --help' for more information.\n";
}

std::string helpText(const CommandHelp &help)
{
    std::string out = usageText(help);
    // Searched from the end, because usageText puts the pointer to --help last.
    out.erase(out.rfind("Try '")); // the help itself follows
    std::string summary = help.summary;
    if (!summary.empty())
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    out += wrapped(summary + ".", 0, 0);
    for (const std::string &paragraph : help.description)
        out += '\n' + wrapped(paragraph, 0, 0);
    std::vector<CommandHelp::Entry> options = help.options;
    options.insert(options.end(), standardOptions().begin(), standardOptions().end());
    out += section("Options", options);
    out += section("Environment", help.environment);
    out += section("Files", help.files);
    std::vector<CommandHelp::Entry> statuses = help.exitStatus;
    if (std::none_of(statuses.begin(), statuses.end(), [](const CommandHelp::Entry &e) { return e.term == "2"; }))
        statuses.push_back({"2", "the command line is not one it takes: the fault and the usage on standard error"});
    out += section("Exit status", statuses);
    out += section("Examples", help.examples);
    return out;
}

std::string versionText(const CommandHelp &help)
{
    return help.name + " (keno) " KENO_VERSION "\n";
}

std::string programVersion()
{
    return KENO_VERSION;
}

std::optional<int> answerCommandLine(int argc, char **argv, const CommandHelp &help, Operands operands)
{
    // The first word that decides ends the loop: "--help --bogus" prints the help, "--bogus
    // --help" is refused.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help") {
            std::cout << helpText(help) << std::flush;
            return 0;
        }
        if (word == "--version") {
            std::cout << versionText(help) << std::flush;
            return 0;
        }
        if (word.size() > 1 && word[0] == '-') {
            const CommandHelp::Entry *option = ownOption(help, word);
            if (!option)
                return refuse(help, "unknown option '" + word + "'");
            // The value is stepped over unread, so in "--home --help" the second word is the
            // folder and no help is printed.
            if (option->term.find(' ') != std::string::npos && ++i >= argc)
                return refuse(help, "option '" + word + "' needs a value");
            continue;
        }
        if (operands == Operands::Any)
            return std::nullopt; // the rest is the program's to read
        return refuse(help, "unexpected argument '" + word + "'");
    }
    return std::nullopt;
}

// ---- DisplayOpening ----------------------------------------------------------------------------

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

// lock guards the other fields, since Qt calls the handler on whichever thread logs. active is
// true from the constructor to the first opened().
struct Opening {
    std::mutex lock;
    bool active = false;
    std::string program;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};

Opening &opening()
{
    static Opening state;
    return state;
}

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Opening &state = opening();
    std::lock_guard guard(state.lock);
    if (type == QtFatalMsg) {
        // The only fatal message while the application is made is Qt's: no platform could start.
        std::fputs((noDisplayLine(state.program) + "\n").c_str(), stderr);
        // _Exit need not flush stdio. It also runs no exit handlers; one that logged would come
        // back here and wait for the lock this thread holds.
        std::fflush(stderr);
        std::_Exit(1);
    }
    state.held.push_back({type, context.category ? context.category : "", text});
}

} // namespace

std::string noDisplayLine(const std::string &program)
{
    const auto variable = [](const char *name) -> std::string {
        const char *value = std::getenv(name);
        return value ? value : "";
    };
    std::string why;
    // The first variable that is not empty gives the reason, in the order of these tests; set but
    // empty counts as unset.
    if (const std::string platform = variable("QT_QPA_PLATFORM"); !platform.empty())
        why = "the display platform " + platform + " does not start";
    else if (const std::string display = variable("DISPLAY"); !display.empty())
        why = "DISPLAY=" + display + " does not answer";
    else if (const std::string wayland = variable("WAYLAND_DISPLAY"); !wayland.empty())
        why = "WAYLAND_DISPLAY=" + wayland + " does not answer and DISPLAY is not set";
    else
        why = "DISPLAY is not set";
    return program + ": no display to show its windows on (" + why + ")";
}

DisplayOpening::DisplayOpening(std::string program)
{
    // The state is shared, so only one opening may stand at a time: a second would drop the
    // first's messages and save holdOrEnd itself as previous.
    Opening &state = opening();
    std::lock_guard guard(state.lock);
    state.program = std::move(program);
    state.held.clear();
    state.active = true;
    state.previous = qInstallMessageHandler(holdOrEnd);
}

DisplayOpening::~DisplayOpening()
{
    // Covers a scope left without opened(): the handler is put back and the held messages are
    // still printed.
    opened();
}

void DisplayOpening::opened()
{
    std::vector<HeldMessage> held;
    {
        Opening &state = opening();
        std::lock_guard guard(state.lock);
        if (!state.active)
            return;
        state.active = false;
        qInstallMessageHandler(state.previous);
        held.swap(state.held);
    }
    // Replayed after the lock is released, so the program's handler runs without it. Only the
    // category survives in the context; file, line and function were not kept.
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace platform
