#include "platform/posix/IniPreferences.h"

#include "platform/posix/AtomicFile.h"
#include "platform/posix/IniText.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace velmora::platform {
namespace {

constexpr std::string_view byteArrayStart = "@ByteArray(";

std::string failure(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The file's bytes; empty when there is no file yet, none when it is there but unreadable. A
// link is followed; anything but a regular file at its end (a FIFO, whose open would wait for a
// writer, a device, a folder) is unreadable.
std::optional<std::string> readFile(const std::filesystem::path& file, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::string();
        }
        error = failure(file, errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = file.string() + ": not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::optional<std::string> bytes(std::in_place);
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            bytes->append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            error = failure(file, errno);
            bytes.reset();
            break;
        }
    }
    ::close(fd);
    return bytes;
}

// Makes the folder and any missing parents, private to the user as configuration folders are.
bool makeFolders(const std::filesystem::path& folder, std::string& error) {
    if (folder.empty() || ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        return true;
    }
    if (errno == ENOENT && folder.has_relative_path() && folder.parent_path() != folder &&
        makeFolders(folder.parent_path(), error)) {
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
            return true;
        }
    }
    if (error.empty()) {
        error = failure(folder, errno);
    }
    return false;
}

// Where a write goes: the end of the chain of links at `file`, so that a settings file kept
// elsewhere and linked here stays where it is. A link is read relative to its own folder.
std::filesystem::path writeTarget(const std::filesystem::path& file) {
    constexpr int maximumLinks = 40; // as the system's own resolution gives up
    std::filesystem::path target = file;
    for (int link = 0; link < maximumLinks; ++link) {
        struct stat info {};
        std::error_code error;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            break;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// What a stored value stands for as QSettings hands a value over as bytes: "@ByteArray(...)"
// is the bytes inside, "@String(...)" the text inside, a leading "@@" an escaped "@", and any
// other text its own bytes. The other "@Type(...)" forms are values of other types.
std::optional<std::string> dataOf(std::string_view value) {
    constexpr std::string_view stringStart = "@String(";
    constexpr std::string_view otherTypes[] = {"@Variant(", "@DateTime(", "@Rect(",
                                               "@Size(",    "@Point(",    "@Invalid("};
    if (!value.starts_with('@')) {
        return std::string(value);
    }
    if (value.ends_with(')')) {
        for (const std::string_view start : {byteArrayStart, stringStart}) {
            if (value.starts_with(start)) {
                return std::string(value.substr(start.size(), value.size() - start.size() - 1));
            }
        }
        for (const std::string_view start : otherTypes) {
            if (value.starts_with(start)) {
                return std::nullopt;
            }
        }
    }
    return std::string(value.starts_with("@@") ? value.substr(1) : value);
}

// Numbers are read and written in the C locale's form whatever the user's locale (Qt sets the
// process to it): "0.5", never "0,5". std::from_chars would do, but not every C++ library has
// it for floating point.
std::optional<double> parseNumber(const std::string& text) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    if (text.empty() || cLocale == nullptr) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double number = ::strtod_l(text.c_str(), &end, cLocale);
    return end == text.c_str() + text.size() ? std::optional(number) : std::nullopt;
}

// The shortest text that reads back as the same number; times in seconds keep all their digits
// ("1800000000", not "1.8e+09") so the file stays readable.
std::string numberText(double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    }
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e17);
    std::string text;
    for (int precision = plain ? 0 : 1; precision <= 40; ++precision) {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream << (plain ? std::fixed : std::defaultfloat) << std::setprecision(precision) << value;
        text = stream.str();
        if (parseNumber(text) == value) {
            break;
        }
    }
    return text;
}

} // namespace

IniPreferences::IniPreferences(std::filesystem::path file, Console& console)
    : m_file(std::move(file))
    , m_console(console) {
    std::string error;
    const auto bytes = readFile(m_file, error);
    if (!bytes) {
        // Each write tries again and says what is wrong; nothing is written over it meanwhile.
        m_console.line("Preferences: Cannot read " + error + "; using the defaults");
    }
    m_document = IniDocument::parse(bytes.value_or(std::string()));
}

std::optional<std::string> IniPreferences::value(std::string_view key) const {
    const auto stored = m_document.storedValue(key);
    return stored ? unescapedValue(*stored) : std::nullopt;
}

std::optional<std::string> IniPreferences::data(std::string_view key) const {
    const auto stored = value(key);
    return stored ? dataOf(*stored) : std::nullopt;
}

std::optional<std::string> IniPreferences::storedForm(std::string_view key) const {
    const auto stored = m_document.storedValue(key);
    if (!stored) {
        return std::nullopt;
    }
    // A list has no bytes of its own: the text of its line is what there is to keep.
    return unescapedValue(*stored).value_or(*stored);
}

std::optional<bool> IniPreferences::boolean(std::string_view key) const {
    const auto stored = value(key);
    if (stored == "true") {
        return true;
    }
    if (stored == "false") {
        return false;
    }
    return std::nullopt;
}

std::optional<double> IniPreferences::number(std::string_view key) const {
    const auto stored = value(key);
    return stored ? parseNumber(*stored) : std::nullopt;
}

void IniPreferences::setData(std::string_view key, std::string_view bytes) {
    write(key, escapedValue(std::string(byteArrayStart) + std::string(bytes) + ")"));
}

void IniPreferences::setBoolean(std::string_view key, bool value) {
    write(key, value ? "true" : "false");
}

void IniPreferences::setNumber(std::string_view key, double value) {
    write(key, numberText(value));
}

std::vector<std::string> IniPreferences::keys() const {
    return m_document.keys();
}

void IniPreferences::remove(std::string_view key) {
    m_unsaved.insert_or_assign(std::string(key), std::nullopt);
    write();
}

void IniPreferences::removeAll(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        m_unsaved.insert_or_assign(key, std::nullopt);
    }
    write();
}

void IniPreferences::write(std::string_view key, std::optional<std::string> storedValue) {
    m_unsaved.insert_or_assign(std::string(key), std::move(storedValue));
    write();
}

void IniPreferences::write() {
    std::string error;
    const auto onDisk = readFile(m_file, error);
    // What another writer changed in the meantime is kept; without a readable file the
    // session's own view is the base, and nothing is written over what could not be read.
    IniDocument merged = onDisk ? IniDocument::parse(*onDisk) : m_document;
    merged.apply(m_unsaved);
    if (onDisk && save(merged, error)) {
        m_unsaved.clear();
    } else {
        m_console.line("Preferences: Failed to write " + error);
    }
    m_document = std::move(merged);
    notifyChanged();
}

bool IniPreferences::save(const IniDocument& merged, std::string& error) const {
    const std::filesystem::path target = writeTarget(m_file);
    return makeFolders(target.parent_path(), error) && replaceFile(target, merged.text(), error);
}

} // namespace velmora::platform
