#include "SiteSetup.h"

#include "FirstRows.h"
#include "PrivateFile.h"
#include "SetupError.h"
#include "SetupOptions.h"
#include "SetupTrail.h"
#include "SiteCertificateFiles.h"
#include "SiteDataSource.h"
#include "SiteDatabase.h"
#include "SiteFolders.h"
#include "SiteSettings.h"
#include "StagedDataSource.h"
#include "StationRoles.h"

#include <core/data/DataSource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

std::string readText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw SetupError("cannot read " + path.string());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Secrets loadSite(SiteDatabase &db, const fs::path &schema, const Options &options)
{
    for (const auto &statement : schemaStatements(schema))
        db.exec(statement);
    Secrets secrets = seedRows(db, options);
    seedDemoSales(db, options.location);
    return secrets;
}

// The settings file goes last, just before the database's commit: its presence marks a finished
// site, and a commit that fails takes it back with everything else.
void finishSite(SiteDatabase &db, const Options &options, const Secrets &secrets, SetupTrail &trail)
{
    makeSiteCertificates(options, trail);
    // The master station proves itself to the host as any station does. On an embedded site it runs
    // in this very folder; on a larger one its certificate goes to its folder with BallBoard.ini.
    issueStationCertificate(options.home, static_cast<long>(secrets.masterTerminal), options.home, trail);
    const fs::path ini = options.home / "BallBoard.ini";
    trail.made(ini);
    writePrivateFile(ini, iniText(options));
    db.commit();
}

} // namespace

Secrets setUpSQLite(const Options &options, SetupTrail &trail)
{
    const fs::path database = options.home / "keno.db";
    if (fs::exists(database))
        throw SetupError(database.string() + " exists without BallBoard.ini: an earlier set-up did not "
                         "finish. Remove it and run kenosetup again.");
    const std::string text = dsnText(database);
    refuseForeignDataSource(options.home, text);
    makeSiteFolders(options, trail);
    writeDataSource(options.home, text, trail);
    // The driver's journal files go with a database that is taken back.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        trail.made(database.string() + suffix);
    writePrivateFile(database, "");   // it holds password hashes: this account's alone
    SiteDatabase db(options.home / "dsn" / "KENO.DSN");
    const Secrets secrets =
        loadSite(db, options.schema.empty() ? installedSchema("sqlite", KENO_SQLITE_SCHEMA) : options.schema, options);
    finishSite(db, options, secrets, trail);
    return secrets;
}

Secrets setUpPostgreSQL(const Options &options, SetupTrail &trail)
{
    std::string text;
    if (!options.dsn.empty()) {
        text = readText(options.dsn);
        if (core::resolveDataSource("FILEDSN=" + fs::absolute(options.dsn).string()).dialect
            != core::Dialect::PostgreSQL)
            throw SetupError(options.dsn.string() + " names no PostgreSQL database; nothing was changed.");
    } else {
        text = postgreSQLDsnText(options);
    }
    refuseForeignDataSource(options.home, text);

    const StagedDataSource staged(text);
    SiteDatabase db(staged.file());
    const std::vector<std::string> tables = db.existingTables();
    for (const std::string &table : tables) {
        if (table == "keno_game_config")
            throw SetupError("The database already holds a keno site; nothing was changed.");
    }
    if (!tables.empty())
        throw SetupError("The database is not empty (it holds the table " + tables.front()
                         + "); a site is set up only in an empty one. Nothing was changed.");
    const Secrets secrets = loadSite(
        db, options.schema.empty() ? installedSchema("postgresql", KENO_POSTGRESQL_SCHEMA) : options.schema, options);
    // The folders and the data-source file are made before the commit: a site folder that cannot be
    // made takes the database's tables back with it.
    makeSiteFolders(options, trail);
    writeDataSource(options.home, text, trail);
    // The stations log on with roles of their own, kenohost with the site's account.
    giveStationRoles(db, options.home, text, trail);
    finishSite(db, options, secrets, trail);
    return secrets;
}

} // namespace kenosetup
