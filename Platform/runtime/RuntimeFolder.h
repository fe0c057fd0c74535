#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Qt and the local sockets keep their per-user files (locks, sockets) in $XDG_RUNTIME_DIR. A login
// session sets it; a service, a container or a test run often does not, and then Qt warns on every
// start and each program would pick a folder of its own. Called first thing in every main: when
// the variable is unset it names a private folder in the temporary folder ("runtime-<user>", the
// one Qt falls back to), created 0700. A path that exists and is not this user's private folder is
// not used: the variable stays unset and the answer is empty.
std::optional<std::filesystem::path> prepareRuntimeFolder();

// The runtime folder of one working folder: a private folder in the user's runtime folder, named
// after the working folder's absolute path ("keno-" and 16 hex digits). Programs of two working
// folders on one machine keep their locks and sockets apart in them, while every program of one
// working folder, however it spells the path, agrees on the same. Made 0700 when missing; empty
// when there is no private runtime folder to make it in, or its name is taken by something else.
std::optional<std::filesystem::path> runtimeFolderFor(const std::filesystem::path &workingFolder);

// Why runtimeFolderFor has no folder for a working folder, in words for the person who starts the
// program: the path that is not this user's private folder and what to do. Programs refuse to start
// with it rather than keep their locks and sockets where other users could plant their own.
std::string noRuntimeFolderMessage(const std::filesystem::path &workingFolder);

} // namespace platform
