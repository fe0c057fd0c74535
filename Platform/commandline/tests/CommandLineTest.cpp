// The options every command answers, the help's layout, and the one-line end of a window program
// without a display.
#include <commandline/CommandLine.h>

#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Its entries reach the cases of the layout: options with and without a value, a file term of 24
// characters and an example of 21, both too long to share a line with their text, and no status 2,
// so that helpText adds its own.
platform::CommandHelp demoHelp()
{
    platform::CommandHelp help;
    help.name = "demo";
    help.summary = "a command of the tests";
    help.usage = {"--home DIR [--quiet]", "--home DIR --dsn FILE"};
    help.description = {"It stands for every command of the system."};
    help.options = {{"--home DIR", "the site folder"}, {"--dsn FILE", "a data-source file"}, {"--quiet", "say less"}};
    help.environment = {{"KENO_HOME", "the site folder when --home is not given"}};
    help.files = {{"$KENO_HOME/BallBoard.ini", "the settings"}};
    help.exitStatus = {{"0", "it ran"}, {"1", "it failed"}};
    help.examples = {{"demo --home /srv/site", "works on /srv/site"}};
    return help;
}

struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs answerCommandLine on the words, with "demo" put in front as the program name. std::cout and
// std::cerr write to string buffers during the call and get their own buffers back before the
// strings are read.
Answer answer(std::vector<std::string> words, platform::Operands operands)
{
    words.insert(words.begin(), "demo");
    std::vector<char *> argv;
    // The pointers lead into the strings of words, so words must not change after this loop; that
    // is why the name is inserted first.
    for (std::string &word : words)
        argv.push_back(word.data());
    // As for main, argv ends in a null pointer that argc does not count.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    std::streambuf *const savedOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf *const savedErr = std::cerr.rdbuf(err.rdbuf());
    Answer result;
    result.status = platform::answerCommandLine(static_cast<int>(words.size()), argv.data(), demoHelp(), operands);
    std::cout.rdbuf(savedOut);
    std::cerr.rdbuf(savedErr);
    result.out = out.str();
    result.err = err.str();
    return result;
}

struct Case {
    const char *name;
    std::vector<std::string> words;
    platform::Operands operands;
    std::optional<int> status;     // nothing: the program runs
    const char *out;               // what standard output begins with ("" for nothing at all)
    const char *errFirstLine;      // standard error's first line ("" for nothing at all)
};

const platform::Operands None = platform::Operands::None;
const platform::Operands Any = platform::Operands::Any;

// WordsOfTheProgram and OptionBeforeTheProgramsWords belong together: with Any, reading stops at
// "loc", so a "--bogus" after it is left to the program, while one before it is refused.
const Case kCases[] = {
    {"Nothing", {}, None, std::nullopt, "", ""},
    {"OwnOptionsRun", {"--home", "/srv/site", "--quiet"}, None, std::nullopt, "", ""},
    {"Help", {"--help"}, None, 0, "Usage: demo --home DIR [--quiet]\n", ""},
    {"HelpAfterOwnOptions", {"--home", "/srv/site", "--help"}, None, 0, "Usage: demo", ""},
    {"HelpBeforeAnUnknownOption", {"--help", "--bogus"}, None, 0, "Usage: demo", ""},
    {"Version", {"--version"}, None, 0, "demo (keno) ", ""},
    {"UnknownLongOption", {"--bogus"}, None, 2, "", "demo: unknown option '--bogus'"},
    {"UnknownShortOption", {"-h"}, None, 2, "", "demo: unknown option '-h'"},
    {"UnknownOptionAfterOwnOnes", {"--home", "x", "--bogus"}, None, 2, "", "demo: unknown option '--bogus'"},
    {"OptionWithoutItsValue", {"--home"}, None, 2, "", "demo: option '--home' needs a value"},
    {"WordWhereNoneIsTaken", {"stray"}, None, 2, "", "demo: unexpected argument 'stray'"},
    {"DashAloneIsAWord", {"-"}, None, 2, "", "demo: unexpected argument '-'"},
    {"WordsOfTheProgram", {"loc", "--bogus"}, Any, std::nullopt, "", ""},
    {"OptionBeforeTheProgramsWords", {"--bogus", "loc"}, Any, 2, "", "demo: unknown option '--bogus'"},
    {"HelpBeforeTheProgramsWords", {"--help", "loc"}, Any, 0, "Usage: demo", ""},
};

class CommandLineAnswer : public testing::TestWithParam<Case> {};

TEST_P(CommandLineAnswer, ExitsOrRunsAsTheOptionsSay)
{
    const Case &c = GetParam();
    const Answer result = answer(c.words, c.operands);
    EXPECT_EQ(result.status, c.status);
    // Nothing at all needs a check of its own, because every text begins with "".
    if (*c.out == '\0') {
        EXPECT_EQ(result.out, "");
    } else {
        // rfind from position 0 can match only at the start, which makes this a test of the
        // prefix. It spares the table the whole help and the version, which comes from the build.
        EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
    }
    if (*c.errFirstLine == '\0') {
        EXPECT_EQ(result.err, "");
    } else {
        // The fault, then the usage and where to read more.
        EXPECT_EQ(result.err, std::string(c.errFirstLine) + "\n" + platform::usageText(demoHelp()));
    }
}

// The case's name becomes part of the test's name, so it must be unique in the table and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Words, CommandLineAnswer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(CommandLineHelp, UsageNamesEveryFormAndPointsToHelp)
{
    EXPECT_EQ(platform::usageText(demoHelp()),
              "Usage: demo --home DIR [--quiet]\n"
              "  or:  demo --home DIR --dsn FILE\n"
              "Try 'demo --help' for more information.\n");
    platform::CommandHelp bare = demoHelp();
    // Without forms usageText falls back to the bare name, with no space after it.
    bare.usage.clear();
    EXPECT_EQ(platform::usageText(bare), "Usage: demo\nTry 'demo --help' for more information.\n");
}

TEST(CommandLineHelp, SaysWhatItIsItsOptionsEnvironmentFilesExitStatusAndExamples)
{
    // Compared whole, so a change to any column or blank line shows. In the text of status 2 the
    // first line ends exactly at column 79: 24 of indent and 55 of text; "usage" would pass the
    // limit.
    EXPECT_EQ(platform::helpText(demoHelp()),
              "Usage: demo --home DIR [--quiet]\n"
              "  or:  demo --home DIR --dsn FILE\n"
              "A command of the tests.\n"
              "\n"
              "It stands for every command of the system.\n"
              "\n"
              "Options:\n"
              "  --home DIR            the site folder\n"
              "  --dsn FILE            a data-source file\n"
              "  --quiet               say less\n"
              "  --help                print this help and exit\n"
              "  --version             print the version and exit\n"
              "\n"
              "Environment:\n"
              "  KENO_HOME             the site folder when --home is not given\n"
              "\n"
              "Files:\n"
              "  $KENO_HOME/BallBoard.ini\n"
              "                        the settings\n"
              "\n"
              "Exit status:\n"
              "  0                     it ran\n"
              "  1                     it failed\n"
              "  2                     the command line is not one it takes: the fault and the\n"
              "                        usage on standard error\n"
              "\n"
              "Examples:\n"
              "  demo --home /srv/site\n"
              "                        works on /srv/site\n");
    // A command that says what its 2 means is not contradicted.
    platform::CommandHelp own = demoHelp();
    own.exitStatus = {{"2", "no step was named"}};
    const std::string text = platform::helpText(own);
    // The two line breaks show that this entry closes its section, with no added status below it.
    EXPECT_NE(text.find("  2                     no step was named\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("not one it takes"), std::string::npos) << text;
}

// Long texts wrap within 79 columns, a wrapped entry keeps its text's column, and no word is lost.
TEST(CommandLineHelp, WrapsLongTextsWithoutLosingAWord)
{
    platform::CommandHelp help = demoHelp();
    std::string paragraph, entryText;
    // The numbers make each word distinct, so one lost, doubled or out of place breaks the
    // searches at the end. Each word is followed by one space, the form in which the output is put
    // together again below.
    for (int i = 0; i < 40; ++i) {
        paragraph += "paragraphword" + std::to_string(i) + " ";
        entryText += "entryword" + std::to_string(i) + " ";
    }
    help.usage = {paragraph};
    help.description = {paragraph};
    help.options = {{"--long VALUE", entryText}};
    const std::string text = platform::helpText(help);

    std::istringstream lines(text);
    std::string line, words;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        // The entry's first line starts with its term and is left out of the column check;
        // "--help" ends the entry because the standard options follow the command's own.
        if (line.rfind("  --long VALUE", 0) == 0) {
            inEntry = true;
        } else if (inEntry && line.rfind("  --help", 0) == 0) {
            inEntry = false;
        } else if (inEntry) {
            EXPECT_EQ(line.find_first_not_of(' '), 24u) << line;
        }
        words += line + " ";
    }
    // Splitting at white space and joining with single spaces undoes line breaks and indents, so
    // the wrapped text can be compared with what went in.
    std::istringstream all(words);
    std::string word, seen;
    while (all >> word)
        seen += word + " ";
    EXPECT_NE(seen.find(paragraph), std::string::npos); // the usage form, whole and in order
    EXPECT_NE(seen.find(entryText), std::string::npos);
    const std::size_t first = seen.find(paragraph);
    EXPECT_NE(seen.find(paragraph, first + 1), std::string::npos); // and the description
}

// ---- no display ----

class Environment {
public:
    // Sets the variables for the object's lifetime, a null value meaning unset. A name may be
    // listed only once: values are restored in the same order, so a repeated name would end with
    // its first new value.
    explicit Environment(std::vector<std::pair<const char *, const char *>> values)
    {
        for (const auto &[name, value] : values) {
            const char *old = std::getenv(name);
            // Copied before the change, since the pointer from getenv may not outlast a setenv.
            // The optional keeps a variable that was unset apart from one that was empty.
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~Environment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    // The names are kept as pointers and must outlive the object; the tests pass string literals.
    std::vector<std::pair<const char *, std::optional<std::string>>> m_saved;
};

// For the three variables nullptr means unset and "" means set but empty; line is the whole text
// expected.
struct DisplayCase {
    const char *name;
    const char *platform, *display, *wayland;
    const char *line;
};

// EmptyDisplay shows that empty counts as unset, and PlatformChosen, with DISPLAY set too, that
// QT_QPA_PLATFORM is named first.
const DisplayCase kDisplayCases[] = {
    {"NothingSet", nullptr, nullptr, nullptr, "demo: no display to show its windows on (DISPLAY is not set)"},
    {"EmptyDisplay", "", "", "", "demo: no display to show its windows on (DISPLAY is not set)"},
    {"Display", nullptr, ":99", nullptr, "demo: no display to show its windows on (DISPLAY=:99 does not answer)"},
    {"WaylandAlone", nullptr, nullptr, "wayland-0",
     "demo: no display to show its windows on (WAYLAND_DISPLAY=wayland-0 does not answer and DISPLAY is not set)"},
    {"PlatformChosen", "eglfs", ":99", nullptr,
     "demo: no display to show its windows on (the display platform eglfs does not start)"},
};

class NoDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(NoDisplay, LineNamesWhatTheStartHad)
{
    const DisplayCase &c = GetParam();
    // Must stay a named object: it puts the variables back when it is destroyed, after the check.
    const Environment environment({{"QT_QPA_PLATFORM", c.platform}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}});
    EXPECT_EQ(platform::noDisplayLine("demo"), c.line);
}

INSTANTIATE_TEST_SUITE_P(Environments, NoDisplay, testing::ValuesIn(kDisplayCases),
                         [](const testing::TestParamInfo<DisplayCase> &info) { return std::string(info.param.name); });

// The body of the death test, run in a child process. The start is expected to end inside
// QGuiApplication's constructor, through holdOrEnd with status 1; should the application stand
// after all, the exit with 0 makes the test fail.
void startWithoutADisplay()
{
    const Environment environment({{"QT_QPA_PLATFORM", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}});
    // QGuiApplication keeps referring to argc and argv, so they are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "demo";
    char *argv[] = {name, nullptr};
    // Made before the application, so that holdOrEnd is in place when Qt reports that no platform
    // starts.
    platform::DisplayOpening opening("demo");
    QGuiApplication app(argc, argv);
    opening.opened();
    std::exit(0);
}

// Qt's own end is an abort with several lines; the program's is one line and status 1.
TEST(DisplayOpening, AStartWithoutADisplayEndsWithOneLine)
{
    // In this style the child runs the test program anew up to this statement, instead of going on
    // from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Anchored at both ends, the pattern allows nothing else on standard error, so a message of
    // Qt's that slipped through would fail the test.
    EXPECT_EXIT(startWithoutADisplay(), testing::ExitedWithCode(1),
                "^demo: no display to show its windows on \\(DISPLAY is not set\\)\n$");
}

// Qt takes a plain function as its handler, which can capture nothing, so the texts are gathered
// in a global that the test clears first.
std::vector<std::string> g_seen;
void keep(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_seen.push_back(text.toStdString());
}

// What Qt says while a start goes well reaches the program's own handler once it stands, and what
// it says afterwards goes there directly.
TEST(DisplayOpening, AStartThatStandsPassesQtsMessagesOn)
{
    g_seen.clear();
    // Installed before the opening is made, because the opening's constructor saves the handler it
    // finds and later replays to it.
    const QtMessageHandler before = qInstallMessageHandler(keep);
    {
        platform::DisplayOpening opening("demo");
        qWarning("while opening");
        // The warning is held: the program's handler sees nothing until opened().
        EXPECT_TRUE(g_seen.empty());
        opening.opened();
        EXPECT_EQ(g_seen, std::vector<std::string>{"while opening"});
        qWarning("afterwards");
    }
    // The destructor has called opened() a second time by now; the list below shows that this
    // neither repeated the held message nor changed the handler.
    qWarning("after the opening ended");
    qInstallMessageHandler(before);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"while opening", "afterwards", "after the opening ended"}));
}

} // namespace
