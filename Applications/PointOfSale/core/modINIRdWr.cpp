#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <core/FileIdentity.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

constexpr std::size_t kValueCap = 254;   // what a 255-character buffer with its NUL could hold

std::string trimBlanks(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::optional<std::string> readFile(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(in), {}};
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    return content;
}

// Servers read their settings on every call (the commit check's wait, the log printer's folders),
// so what a file held is kept with its identity and read again only when one stat shows a change.
std::shared_ptr<const std::string> keptContent(const std::string &file)
{
    struct Kept {
        FileIdentity identity;
        std::shared_ptr<const std::string> content;
    };
    constexpr std::size_t kFilesKept = 32;   // a program reads a few settings files, not more
    static std::mutex mutex;
    static std::unordered_map<std::string, Kept> kept;

    const auto identity = fileIdentity(file);   // before the read: a change during it shows next time
    if (identity) {
        std::lock_guard lock(mutex);
        if (const auto it = kept.find(file); it != kept.end() && it->second.identity == *identity)
            return it->second.content;
    }
    auto content = readFile(file);
    if (!content)
        return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*content));
    if (identity && identity->settled()) {
        std::lock_guard lock(mutex);
        if (kept.size() >= kFilesKept)
            kept.clear();
        kept.insert_or_assign(file, Kept{*identity, shared});
    }
    return shared;
}

// Lines without their ends; a CR before the LF belongs to the end.
std::vector<std::string> splitLines(const std::string &content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The section a line opens, if it is a section header.
std::optional<std::string> sectionOf(const std::string &line)
{
    const std::string trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed[0] != '[')
        return std::nullopt;
    const auto close = trimmed.find(']');
    return trimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a "key=value" line, if it is one.
std::optional<std::string> keyOf(const std::string &line)
{
    const std::string trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed[0] == ';')
        return std::nullopt;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    return trimBlanks(trimmed.substr(0, equals));
}

std::string valueOf(const std::string &line)
{
    std::string value = trimBlanks(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

[[noreturn]] void invalidArgument()
{
    throw platform::ComError(5, "WriteIniValue", "Invalid procedure call or argument");
}

[[noreturn]] void fileAccessError(const std::string &file)
{
    throw platform::ComError(75, "WriteIniValue", "Path/File access error: " + file);
}

} // namespace

std::string ReadIniString(const std::string &file, const std::string &section, const std::string &key)
{
    const auto content = keptContent(file);
    if (!content)
        return "Unknown";
    bool inSection = false;
    bool sectionSeen = false;
    for (const auto &line : splitLines(*content)) {
        if (const auto name = sectionOf(line)) {
            // Only the first section of a name counts, as with Windows' own reader.
            if (inSection)
                break;
            inSection = !sectionSeen && sameName(*name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        if (const auto name = keyOf(line); name && sameName(*name, key)) {
            const std::string value = valueOf(line).substr(0, kValueCap);
            return value.empty() ? "Unknown" : value;
        }
    }
    return "Unknown";
}

std::string ReadIniValue(const std::string &file, const std::string &section, const std::string &key,
                         const std::string &defaultValue)
{
    std::string value = ReadIniString(file, section, key);
    const auto first = value.find_first_not_of(' ');
    value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(' ') - first + 1);
    return value != "Unknown" ? value : defaultValue;
}

void WriteIniValue(const std::string &file, const std::string &section, const std::string &key,
                   const std::string &value)
{
    const std::string lineBreaks("\r\n\0", 3);
    if (section.empty() || key.empty() || section.find_first_of(lineBreaks + "]") != std::string::npos
        || key.find_first_of(lineBreaks + "=") != std::string::npos || value.find_first_of(lineBreaks) != std::string::npos)
        invalidArgument();

    std::string content;
    if (const auto existing = readFile(file))
        content = *existing;
    else if (std::error_code ec; std::filesystem::exists(file, ec) || ec)
        fileAccessError(file);   // there but unreadable: never replace it blind
    const std::string lineEnd = content.empty() || content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines = splitLines(content);
    const std::string entry = key + "=" + value;

    std::optional<std::size_t> sectionAt;
    for (std::size_t i = 0; i < lines.size() && !sectionAt; ++i)
        if (const auto name = sectionOf(lines[i]); name && sameName(*name, section))
            sectionAt = i;
    if (!sectionAt) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    } else {
        std::size_t insertAt = *sectionAt + 1;
        bool replaced = false;
        for (std::size_t i = *sectionAt + 1; i < lines.size() && !sectionOf(lines[i]); ++i) {
            if (const auto name = keyOf(lines[i]); name && sameName(*name, key)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            if (!trimBlanks(lines[i]).empty())
                insertAt = i + 1;   // after the section's last line, before the blank lines that part it from the next
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }

    std::string updated;
    for (const auto &line : lines)
        updated += line + lineEnd;
    // The settings file holds the site key: the new one gets the old one's access rights (a new
    // file is its owner's alone), never what the umask would give it.
    const std::string temporary = file + ".new";
    struct stat old {};
    const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    std::remove(temporary.c_str());   // a leftover of a write that failed half-way
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fileAccessError(file);
    bool written = ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; written && done < updated.size();) {
        const ssize_t n = ::write(fd, updated.data() + done, updated.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    if (::close(fd) != 0 || !written) {
        std::remove(temporary.c_str());
        fileAccessError(file);
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        fileAccessError(file);
    }
}

} // namespace core
