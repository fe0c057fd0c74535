#pragma once

#include <filesystem>

namespace platform {

// The folder of this program's file, symbolic links followed (a program started through a link in
// /usr/bin is in the folder the link points into); empty when the system does not say.
std::filesystem::path programFolder();

// A file that is installed with this program: at besideProgram, a path relative to the program's
// folder, when it is there (the installed programs share one folder and their data sits at a fixed
// path from it), else at buildTreePath, where the build tree keeps it. The installed file wins, so
// a program installed on the machine that built it never runs the build tree's siblings.
std::filesystem::path installedFile(const std::filesystem::path &besideProgram,
                                    const std::filesystem::path &buildTreePath);

// A sibling program: installed, the one of that file name beside this program; in the build tree,
// where each program has a folder of its own, at buildTreePath from the parent of this program's
// folder. The bare file name when the system does not say where this program is, so that the
// search path finds it.
std::filesystem::path siblingProgram(const std::filesystem::path &buildTreePath);

} // namespace platform
