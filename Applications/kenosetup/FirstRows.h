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

// Every new site, embedded or on PostgreSQL, starts with one straight wager type, the station's
// default, with pay tables for 1 to 10 spots: a station's writer form reads its default type's
// unit at start-up and opens on nothing less, and the screens that set up a site's own games are
// reached from that form. Its managers replace it there with their own. Its code is not one of the
// pre-programmed board regions (SB, ST, SR, ...): the ticket server and the pay calculation play a
// ticket of such a code as the region's 40 numbers, not as the spots marked.
void seedDemoSales(SiteDatabase &db, const std::string &location);

} // namespace kenosetup
