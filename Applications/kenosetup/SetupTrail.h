#pragma once

#include <filesystem>
#include <vector>

namespace kenosetup {

// What a set-up has made so far, so that one that fails leaves nothing behind: every folder and file
// it created, taken back newest first once the set-up has failed. Only what this run created is
// listed; a folder that was there before stays, and a folder something else put a file in stays
// too (removing a folder here never removes what is in it).
class SetupTrail {
public:
    SetupTrail() = default;
    ~SetupTrail();
    SetupTrail(const SetupTrail &) = delete;
    SetupTrail &operator=(const SetupTrail &) = delete;

    void made(const std::filesystem::path &path) { m_made.push_back(path); }
    // The set-up finished: what it made is the site.
    void keep() { m_made.clear(); }

private:
    std::vector<std::filesystem::path> m_made;
};

} // namespace kenosetup
