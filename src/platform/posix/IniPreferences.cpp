#include "platform/posix/IniPreferences.h"

#include "platform/posix/AtomicFile.h"
#include "platform/posix/IniText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

constexpr std::string_view byteArrayStart = "@ByteArray(";

std::string failure(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The file's bytes; empty when there is no file yet, none when it is there but unreadable.
std::optional<std::string> readFile(const std::filesystem::path& file, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::string();
        }
        error = failure(file, errno);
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

// The shortest text that reads back as the same number; times in seconds keep all their digits
// ("1800000000", not "1.8e+09") so the file stays readable.
std::string numberText(double value) {
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e17);
    char buffer[64];
    const auto result =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

IniPreferences::IniPreferences(std::filesystem::path file, Console& console)
    : m_file(std::move(file))
    , m_console(console) {
    std::string ignored; // an unreadable file reads as empty; a write says what is wrong
    m_document = IniDocument::parse(readFile(m_file, ignored).value_or(std::string()));
}

std::optional<std::string> IniPreferences::value(std::string_view key) const {
    const auto stored = m_document.storedValue(key);
    return stored ? unescapedValue(*stored) : std::nullopt;
}

std::optional<std::string> IniPreferences::data(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->starts_with(byteArrayStart) || !stored->ends_with(')')) {
        return std::nullopt;
    }
    return stored->substr(byteArrayStart.size(), stored->size() - byteArrayStart.size() - 1);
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
    if (!stored || stored->empty()) {
        return std::nullopt;
    }
    double number = 0;
    const char* end = stored->data() + stored->size();
    const auto [parsed, error] = std::from_chars(stored->data(), end, number);
    if (error != std::errc() || parsed != end) {
        return std::nullopt;
    }
    return number;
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
    write(key, std::nullopt);
}

void IniPreferences::write(std::string_view key, std::optional<std::string> storedValue) {
    m_unsaved.insert_or_assign(std::string(key), std::move(storedValue));
    std::string error;
    const auto onDisk = readFile(m_file, error);
    // What another writer changed in the meantime is kept; without a readable file the
    // session's own view is the base, and nothing is written over what could not be read.
    IniDocument merged = onDisk ? IniDocument::parse(*onDisk) : m_document;
    for (const auto& [changedKey, changedValue] : m_unsaved) {
        changedValue ? merged.set(changedKey, *changedValue) : merged.remove(changedKey);
    }
    if (onDisk && save(merged, error)) {
        m_unsaved.clear();
    } else {
        m_console.line("Preferences: Failed to write " + error);
    }
    m_document = std::move(merged);
    notifyChanged();
}

bool IniPreferences::save(const IniDocument& merged, std::string& error) const {
    return makeFolders(m_file.parent_path(), error) && replaceFile(m_file, merged.text(), error);
}

} // namespace velmora::platform
