#pragma once

#include <filesystem>
#include <string>

namespace kenosetup {

// A private folder for the data-source file while the database is checked: the site folder gets
// it only once the database is known to be empty.
class StagedDataSource {
public:
    explicit StagedDataSource(const std::string &text);
    ~StagedDataSource();
    StagedDataSource(const StagedDataSource &) = delete;
    StagedDataSource &operator=(const StagedDataSource &) = delete;

    std::filesystem::path file() const { return m_folder / "KENO.DSN"; }

private:
    std::filesystem::path m_folder;
};

} // namespace kenosetup
