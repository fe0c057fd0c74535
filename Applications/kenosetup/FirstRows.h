#pragma once

#include "SiteSecrets.h"

#include <string>

namespace kenosetup {

struct Options;
class SiteDatabase;

// The rows a location needs before any station can run: its options, shift, engine state and VCR
// flags, this machine as its master station and a first administrator, with the desktop settings,
// the Admin Shell's password and the lookup lists the database's locations share. The passwords
// come back in the clear, for the operator to note; the database keeps only their hashes.
Secrets seedRows(SiteDatabase &db, const Options &options);

// A location's master station: the address and host name it finds its row by, and where it
// reaches the site's kenohost.
struct MasterStation {
    std::string address;
    std::string hostName;
    std::string componentServer;
};

// The rows of one location: its options (day 1 of its transaction files), shift 1, engine state
// and VCR flags, its register entry, its master station and its administrator. The station and the
// administrator get the next numbers of the site's, which no other location shares.
Secrets seedLocationRows(SiteDatabase &db, const std::string &location, const MasterStation &station);

// The rows the locations of the database share: desktop settings, the Admin Shell's password, the
// marquee's system lines, the board's theme and the lookup lists.
void seedSiteRows(SiteDatabase &db, Secrets &secrets);

// Every new site, embedded or on PostgreSQL, starts with one straight wager type, the station's
// default, with pay tables for 1 to 10 spots: a station's writer form reads its default type's
// unit at start-up and opens on nothing less, and the screens that set up a site's own games are
// reached from that form. Its managers replace it there with their own. Its code is not one of the
// pre-programmed board regions (SB, ST, SR, ...): the ticket server and the pay calculation play a
// ticket of such a code as the region's 40 numbers, not as the spots marked.
void seedDemoSales(SiteDatabase &db, const std::string &location);

} // namespace kenosetup
