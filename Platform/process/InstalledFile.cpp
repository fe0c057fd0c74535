/*
 * Finds files and sibling programs from the running executable's own path, read from the
 * /proc/self/exe link; a lookup tries the program's folder first and falls back to the build tree.
 */
#include <process/InstalledFile.h>

#include <system_error>

namespace platform {

std::filesystem::path programFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self.parent_path();
}

std::filesystem::path installedFile(const std::filesystem::path &besideProgram,
                                    const std::filesystem::path &buildTreePath)
{
    const std::filesystem::path folder = programFolder();
    if (!folder.empty()) {
        // Resolves ".." by text alone: /opt/a with ../b/c gives /opt/b/c.
        const std::filesystem::path installed = (folder / besideProgram).lexically_normal();
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // not installed.
        if (std::filesystem::exists(installed, error))
            return installed;
    }
    return buildTreePath;
}

std::filesystem::path siblingProgram(const std::filesystem::path &buildTreePath)
{
    const std::filesystem::path folder = programFolder();
    if (folder.empty())
        return buildTreePath.filename();
    return installedFile(buildTreePath.filename(), folder.parent_path() / buildTreePath);
}

} // namespace platform
