#pragma once

#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/posix/IniDocument.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Preferences in an INI file of the form QSettings reads and writes. Values are bytes: a data
// value is stored as "@ByteArray(...)" with escapes and read back byte for byte, with no
// character conversion on the way; a text value reads as data too, as its bytes, the way
// QSettings hands one over. A list (an unquoted comma) is no value of any type. Each write
// reads the file again, changes the lines of the keys written in this session and nothing
// else, and replaces the file atomically; where the file is a link, the file it leads to.
//
// A file that is there but cannot be read (or is no regular file: a FIFO, a device, a folder)
// prints one line and the session starts from the defaults. A write that cannot reach the file
// prints one line naming the file and the reason; the value holds for the rest of the session
// and the next write tries again.
class IniPreferences : public Preferences {
public:
    IniPreferences(std::filesystem::path file, Console& console);

    std::optional<std::string> data(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;

    void setData(std::string_view key, std::string_view bytes) override;
    void setBoolean(std::string_view key, bool value) override;
    void setNumber(std::string_view key, double value) override;
    std::optional<std::string> storedForm(std::string_view key) const override;
    std::vector<std::string> keys() const override;
    void remove(std::string_view key) override;
    void removeAll(const std::vector<std::string>& keys) override;

    std::string location() const override { return m_file.string(); }
    const std::filesystem::path& filePath() const { return m_file; }

private:
    std::optional<std::string> value(std::string_view key) const;
    // Stores the key's new text (none removes it) and writes the file.
    void write(std::string_view key, std::optional<std::string> storedValue);
    // Writes the file with every change it does not hold yet.
    void write();
    bool save(const IniDocument& merged, std::string& error) const;

    std::filesystem::path m_file;
    Console& m_console;
    IniDocument m_document; // the file as last read, with this session's changes
    // The changes the file does not hold yet: they go with every write until one succeeds.
    std::map<std::string, std::optional<std::string>, std::less<>> m_unsaved;
};

} // namespace velmora::platform
