#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// The lines of an INI file, kept as they are: an edit changes the line of its key and no other,
// so comments, other sections, unknown lines and the exact bytes of every other value survive.
// Keys live in the [General] section (or before any section), as QSettings keeps keys without
// a group. A UTF-8 byte order mark before the first line is no part of it.
class IniDocument {
public:
    static IniDocument parse(std::string_view text);

    std::string text() const;

    // The stored text after "=" (still escaped) of the key's last line, or none.
    std::optional<std::string> storedValue(std::string_view key) const;
    // The new stored text of each key (still escaped), or none to remove it.
    using Changes = std::map<std::string, std::optional<std::string>, std::less<>>;

    // Replaces the key's last line, or adds one at the end of [General] (made when missing).
    void set(std::string_view key, std::string_view storedValue);
    // Removes every line of the key.
    void remove(std::string_view key);
    // All the changes in one pass over the lines, as set and remove would make them one by one.
    void apply(const Changes& changes);
    // The keys, each once, in the order of their first line.
    std::vector<std::string> keys() const;

private:
    struct Line {
        std::string text;
        bool isGeneral = false;         // in [General] or before any section
        std::optional<std::string> key; // the unescaped key of a "key=value" line
        bool isHeader = false;
    };

    std::optional<std::size_t> lastLineOf(std::string_view key) const;
    std::size_t insertionPoint();

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false; // kept in front of the text as it was found
};

} // namespace velmora::platform
