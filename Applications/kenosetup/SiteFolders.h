#pragma once

namespace kenosetup {

struct Options;
class SetupTrail;

// The folders of the site, and the parents of its folder that were missing, with the end of day's
// PDF converter in bat/ and the display board's pictures in display/; each is listed in the trail
// as it is made.
void makeSiteFolders(const Options &options, SetupTrail &trail);

} // namespace kenosetup
