/*
 * Keeps the table of station certificate serials as a small text file. Reading turns the lines
 * into a map, and writing replaces the file as a whole. A change to an existing table belongs in
 * changeStationCertificates, which holds a lock from the read to the write;
 * writeStationCertificates takes none itself, and its temporary file has a fixed name that two
 * writers would share.
 */
#include "StationCertificates.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace core {

std::map<long, std::string> readStationCertificates(const std::filesystem::path &file)
{
    std::map<long, std::string> table;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream fields(line);
        long station = 0;
        std::string serial;
        // "12 ab3f" gives station 12 the serial "AB3F"; a line without a serial, or with station 0
        // or less, is skipped.
        if (!(fields >> station >> serial) || station <= 0)
            continue;
        for (char &c : serial)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // When a station has two lines, the later one counts.
        table[station] = serial;
    }
    return table;
}

void writeStationCertificates(const std::filesystem::path &file, const std::map<long, std::string> &table)
{
    std::ostringstream text;
    // Only this heading and the table's lines are written, so other remarks in the old file do not
    // survive.
    text << "# The certificate each station proves itself with: station number, serial number.\n"
            "# Written by kenosetup station-certificate; a station without a line is refused by kenohost.\n";
    for (const auto &[station, serial] : table)
        text << station << ' ' << serial << '\n';
    const std::string body = text.str();
    const std::filesystem::path fresh = file.string() + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + fresh.string() + ": " + std::strerror(errno));
    // The data must be on disk before the rename, or a crash could leave the table's name on an
    // incomplete file.
    const bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(fresh.c_str(), file.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(fresh.c_str());
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(error));
    }
}

bool changeStationCertificates(const std::filesystem::path &file,
                               const std::function<bool(std::map<long, std::string> &)> &change)
{
    // The lock has a file of its own because each write puts a new file in the table's place; a
    // lock on the old one would not hold off a process opening the new.
    const std::filesystem::path lockPath = file.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        throw std::runtime_error("cannot open " + lockPath.string() + ": " + std::strerror(errno));
    int locked;
    // A signal can interrupt the wait, which then starts again.
    while ((locked = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        ::close(lock);
        throw std::runtime_error("cannot lock " + lockPath.string() + ": " + std::strerror(error));
    }
    try {
        auto table = readStationCertificates(file);
        const bool changed = change(table);
        // When change answers false the file stays untouched, even if the map was altered.
        if (changed)
            writeStationCertificates(file, table);
        ::close(lock); // lets the lock go
        return changed;
    } catch (...) {
        ::close(lock);
        throw;
    }
}

} // namespace core
