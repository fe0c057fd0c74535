// kenosetup: sets up an embedded keno site from nothing in one folder: the folders, BallBoard.ini,
// the SQLite data source, the schema and the rows a location needs before any station can run
// (options, shift, engine state, VCR flags, desktop settings, lookup lists, this machine as the
// master station and a first administrator). A folder that already holds a site is left as it is.
//
//   kenosetup --home DIR [--location NAME] [--schema FILE]

#include <core/ADOUtility.h>
#include <core/KenoCodes.h>
#include <core/PasswordHash.h>
#include <core/SYSGetComputerName.h>
#include <core/StationAddress.h>

#include <sodium.h>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kDefaultLocation = "MAIN";
constexpr int kComponentPort = 7470;

struct Options {
    fs::path home;
    std::string location = kDefaultLocation;
    fs::path schema = KENO_SQLITE_SCHEMA;
};

struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void usage()
{
    std::cerr << "usage: kenosetup --home DIR [--location NAME] [--schema FILE]\n";
}

// The location name becomes part of file names (the day's transaction file), so it is kept to
// letters, digits, '-' and '_'.
bool validLocation(const std::string &name)
{
    if (name.empty() || name.size() > 20)
        return false;
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::optional<Options> parseArguments(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (argument == "--home")
            options.home = value;
        else if (argument == "--location")
            options.location = value;
        else if (argument == "--schema")
            options.schema = value;
        else
            return std::nullopt;
    }
    if (options.home.empty())
        return std::nullopt;
    return options;
}

// Random values come from the operating system's generator (libsodium reads getrandom).
std::string randomDigits(int count)
{
    std::string digits(1, static_cast<char>('1' + randombytes_uniform(9)));   // no leading zero
    while (static_cast<int>(digits.size()) < count)
        digits += static_cast<char>('0' + randombytes_uniform(10));
    return digits;
}

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

// Writes a new file that only this account may read (it may hold the site key), replacing nothing.
void writePrivateFile(const fs::path &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SetupError("cannot create " + path.string());
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            throw SetupError("cannot write " + path.string());
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw SetupError("cannot write " + path.string());
}

std::string folderText(const fs::path &folder)
{
    return (folder / "").string();   // readers append file names directly
}

std::string iniText(const fs::path &home)
{
    const core::PasswordCost cost = core::passwordCost();
    std::ostringstream ini;
    ini << "[General]\n"
        << "VexaPort=3\n"
        << "VCRPort=1\n"
        << "CustomerDisplayPort=1\n"
        << "BallBlowerPort=3\n"
        << "DebugPath=" << folderText(home / "debug") << "\n"
        << "BatPath=" << folderText(home / "bat") << "\n"
        << "ArchivePath=" << folderText(home / "archive") << "\n"
        << "TranslogPath=" << folderText(home / "translog") << "\n"
        << "ReportsPath=" << folderText(home / "reports") << "\n"
        << "LinkCipherKey=" << randomDigits(6) << "\n"
        << "\n[Components]\n"
        << "Address=127.0.0.1\n"
        << "Port=" << kComponentPort << "\n"
        << "SiteKey=" << randomHex(32) << "\n"
        << "\n[Security]\n"
        << "PasswordOpsLimit=" << cost.opsLimit << "\n"
        << "PasswordMemLimit=" << cost.memLimit << "\n";
    return ini.str();
}

std::string dsnText(const fs::path &database)
{
    return "[ODBC]\nDriver=SQLite3\nDatabase=" + database.string() + "\nTimeout=10000\nJournalMode=WAL\n";
}

// The statements of a schema script: it is split where a line ends with ";", and chunks holding
// only comments are left out.
std::vector<std::string> schemaStatements(const fs::path &script)
{
    std::ifstream file(script);
    if (!file)
        throw SetupError("cannot read the schema " + script.string());
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    std::vector<std::string> statements;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(";\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string chunk = text.substr(start, end - start);
        std::istringstream lines(chunk);
        bool hasCode = false;
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos && line.compare(first, 2, "--") != 0)
                hasCode = true;
        }
        if (hasCode)
            statements.push_back(chunk);
        start = end + 2;
    }
    return statements;
}

// Every write goes through here: a refused statement stops the set-up with the database's text.
class SiteDatabase {
public:
    explicit SiteDatabase(const fs::path &dsnFile) : m_ado(core::Deliverable::drawhall)
    {
        m_ado.DSN("FILEDSN=" + dsnFile.string());
    }

    void exec(const std::string &statement, const platform::VariantList &params = {})
    {
        if (m_ado.ExecuteSQL(statement, params))
            throw SetupError(m_ado.LastErrorDescription() + "\nin: " + statement);
    }

    std::int64_t insert(const std::string &statement, const platform::VariantList &params,
                        const std::string &keyColumn)
    {
        const auto key = m_ado.InsertReturningKey(statement, params, keyColumn);
        if (!key)
            throw SetupError(m_ado.LastErrorDescription() + "\nin: " + statement);
        return *key;
    }

private:
    core::ADOUtility m_ado;
};

// The display board program sits beside this one in the build tree.
std::string displayProgram()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return "BALL_BOARD";
    return (self.parent_path().parent_path() / "BallBoard" / "BALL_BOARD").string();
}

struct Secrets {
    std::int64_t adminLogId = 0;
    std::string adminPassword;
    std::string shellPassword;
};

Secrets seedRows(SiteDatabase &db, const Options &options)
{
    const std::string &location = options.location;
    const std::string hostName = core::GetMachineName();
    const std::string address = core::stationAddress();

    const std::int64_t terminal = db.insert(
        "INSERT INTO keno_terminal_config (IPAddress, Gateway, SubNetMask, KenoType, TerminalType, "
        "ParentIPAddress, NumOfSecondsBetweenBalls, DefaultKenoType, TerminalLocation, Active, "
        "AllowWriterDrawerReports, rng, rngWhere, GameLocation, prodmtsserver, devmtsserver, "
        "prodreportsserver, devreportsserver, postgamescreenflag, postgamescreenstart, "
        "postgamescreenshowtime, numberofanimations, PrinterParameter, vexaBoard, vcr, "
        "TopTenWinnersDisplay, HostName, NumOfMonitors, EnableScreen, PrinterSpeed, PrinterHeat, "
        "SideBarCode, standalone) VALUES (?, '', '', '1', ?, '', 3, '', ?, ?, '1', ?, '1', ?, '', '', '', "
        "'', 'N', 0, 0, 0, 'E', 'N', 'N', 'N', ?, 1, 'FALSE', 'G', 10, 'N', 'N')",
        {address, std::string(core::kTerminalMaster), location, std::string(core::kActive),
         std::string(core::kRngOn), location, hostName},
        "TerminalNum");

    db.exec("INSERT INTO keno_game_config (GameLocation, MinWinGMApproval, MinWinGMVideo, "
            "MinWinOfficialNotify, MinGameTimeOpen, MinAmountInAggregateCalc, MinWaysFifty, MinWaysQuarter, "
            "MinWaysDime, LatePayLimit, LatePayLimitMulti, MinGamesOnMulti, DaysTransArchived, "
            "FiscalYearStartMonth, MaxGamesOnTicket, MaxWinSatelite, MaxWager, MaxAggregateWinAmount, "
            "GameRange, Shift, NumOfPaidsGenerated, NumOfVoidsGenerated, CasinoName, WhereDrawTicketPrinted, "
            "BallsDrawnPerGame, NumberOfBalls, MaxNumsInGroup, GameStartTime, GameFinishTime, Parlay_Active, "
            "Permutation_Active, LatePayAuthRequired, GamesNotArchived, Inkrolling, BallDrawDelaySecs, "
            "OffSiteArchive, DaysBeforeArchive, AutoStart, AutoClose, AutoBoardClear, AutoGame, "
            "WageringAvailability, ShutdownGame, TransLogNum) VALUES (?, 1500, 1500, 10000, 300, 0, 2, 4, 10, "
            "30, 30, 2, 30, 1, 20, 600, 100, 250000, 999, 1, 1, 1, ?, ?, 20, 80, 10, '00:00:00', '23:59:59', "
            "'N', 'N', 'N', 100, 'N', 3, 'N', 30, 0, 0, 0, 0, 'Y', 'N', 1)",
            {location, location, terminal});
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES (?, 1)", {location});
    db.exec("INSERT INTO keno_vcr (GameLocation, VCRShouldBeOn, VCRIsOn) VALUES (?, 'N', 'N')", {location});

    Secrets secrets;
    secrets.adminPassword = randomDigits(8);
    secrets.adminLogId = db.insert(
        "INSERT INTO keno_writer (password, FirstName, MiddleInit, LastName, UserName, SecurityLevel, "
        "Active, GameLocation, TerminalNum) VALUES (?, 'Site', '', 'Administrator', 'admin', ?, ?, ?, 0)",
        {core::hashPassword(secrets.adminPassword), core::kLevelAdministrator, std::string(core::kActive),
         location},
        "LogId");

    db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, fOpenGame, "
            "intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, intTerminalNum, strLogId, "
            "intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, intGameRange, intNumGames, "
            "MaxBallsDrawn, StartTime, gamestatus) VALUES (?, ?, 0, 0, 0, 0, 0, '', 0, 0, 1, ?, ?, 300, 0, 0, 0, "
            "999, 0, 20, '00:00:00', ?)",
            {location, location, terminal, std::to_string(secrets.adminLogId), core::kEngineIdle});

    // The desktop settings and lookup lists are shared by every location of the database.
    const std::pair<const char *, std::string> desktop[] = {
        {"PrinterControl", folderText(options.home / "bat")},
        {"DisplayExe", displayProgram()},
        {"fUseHostName", "False"}};
    for (const auto &[name, value] : desktop)
        db.exec("INSERT INTO Keno_Desktop_Config (Name, value) VALUES (?, ?)", {name, value});

    // The Admin Shell's password is a setting like any other: a random code, stored hashed.
    secrets.shellPassword = randomDigits(8);
    db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('DEPLOY', 'FALSE', '')");
    db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('PASSWORD', ?, '')",
            {core::hashPassword(secrets.shellPassword)});

    const std::pair<const char *, const char *> terminalTypes[] = {
        {"M", "Master"}, {"V", "Display"}, {"W", "Writer"}, {"S", "Satellite"}};
    for (const auto &[type, description] : terminalTypes)
        db.exec("INSERT INTO keno_terminal_type (Terminal_Type, description) VALUES (?, ?)", {type, description});
    db.exec("INSERT INTO keno_type (type_number, description) VALUES ('1', 'Keno')");
    for (const int percentage : {0, 1, 2, 3, 4, 5})
        db.exec("INSERT INTO keno_progressive_percentages (Percentage) VALUES (?)", {percentage});
    return secrets;
}

int setUp(const Options &options)
{
    const fs::path home = fs::absolute(options.home);
    const fs::path ini = home / "BallBoard.ini";
    const fs::path database = home / "keno.db";
    if (fs::exists(ini)) {
        std::cout << "A keno site is already set up in " << home.string() << "; nothing was changed.\n";
        return 0;
    }
    if (fs::exists(database))
        throw SetupError(database.string() + " exists without BallBoard.ini: an earlier set-up did not "
                         "finish. Remove it and run kenosetup again.");
    // A data-source file that an unfinished set-up of ours left behind is rewritten; any other one
    // (readers find it whatever the case of its name) points at a database someone set up, a
    // PostgreSQL site say, and must not be replaced.
    const fs::path dsnFile = home / "dsn" / "KENO.DSN";
    std::error_code listError;
    for (const auto &entry : fs::directory_iterator(home / "dsn", listError)) {
        std::string name = entry.path().filename().string();
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "keno.dsn")
            continue;
        std::ifstream existing(entry.path(), std::ios::binary);
        std::stringstream text;
        text << existing.rdbuf();
        if (entry.path() != dsnFile || !existing || text.str() != dsnText(database))
            throw SetupError(entry.path().string() + " already names a site database; nothing was changed. "
                             "Remove it to set up an embedded site here.");
    }

    fs::create_directories(home);
    for (const char *folder : {"dsn", "spool/TicketPrinter", "spool/Inkroller", "debug", "translog", "archive",
                               "reports", "bat"})
        fs::create_directories(home / folder);
    // The end of day starts it there to turn the closed day's transaction log into a PDF.
    fs::copy_file(KENO_PDF_CONVERTER, home / "bat" / "ConvertToPDF.bat", fs::copy_options::skip_existing);

    // Everything below reads the site's own settings: none of the caller's.
    setenv("KENO_HOME", home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");

    fs::remove(dsnFile);
    writePrivateFile(dsnFile, dsnText(database));

    Secrets secrets;
    try {
        writePrivateFile(database, "");   // it holds password hashes: this account's alone
        SiteDatabase db(dsnFile);
        for (const auto &statement : schemaStatements(options.schema))
            db.exec(statement);
        secrets = seedRows(db, Options{home, options.location, options.schema});
    } catch (...) {
        // Leave no half-built database behind, so that the next run starts clean.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(database.string() + suffix);
        throw;
    }

    // The settings file goes last: its presence marks a finished site.
    writePrivateFile(ini, iniText(home));

    std::cout << "Keno site set up in " << home.string() << " for location " << options.location << ".\n"
              << "\nFirst administrator: log id " << secrets.adminLogId << ", password "
              << secrets.adminPassword << "\n"
              << "Admin Shell password: " << secrets.shellPassword << "\n"
              << "These passwords are shown only this once and are stored only as hashes: note them now.\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = parseArguments(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    if (!validLocation(options->location)) {
        std::cerr << "kenosetup: a location name is 1 to 20 letters, digits, '-' or '_'.\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "kenosetup: the random number generator could not start.\n";
        return 1;
    }
    try {
        return setUp(*options);
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}
