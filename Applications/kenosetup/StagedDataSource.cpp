/*
 * Holds a data-source text in a temporary folder that lasts as long as its object.
 */
#include "StagedDataSource.h"

#include "PrivateFile.h"
#include "SetupError.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace kenosetup {

StagedDataSource::StagedDataSource(const std::string &text)
{
    std::string pattern = (fs::temp_directory_path() / "kenosetup.XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw SetupError("cannot create a temporary folder in " + fs::temp_directory_path().string());
    // mkdtemp has put the real name over the X's; file() builds on m_folder, so this comes before
    // the write.
    m_folder = pattern;
    writePrivateFile(file(), text);
}

StagedDataSource::~StagedDataSource()
{
    // With an error code remove_all reports a failed removal without throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

} // namespace kenosetup
