#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// The text of keys and values in an INI file of the form QSettings writes, read and written as
// bytes: no character conversion touches them, so UTF-8 (or any byte) in a value comes back
// exactly as it was stored.
//
// A key is percent-encoded outside letters, digits, "_", "-" and "."; a value may be quoted,
// holds backslash escapes (\" \\ \n \t \xHH, octal \0 and the like), and an unquoted comma
// makes it a list.

std::string escapedKey(std::string_view key);
std::string unescapedKey(std::string_view text);

// The value as stored after "=": quoted, with every byte outside printable ASCII escaped.
std::string escapedValue(std::string_view bytes);
// The bytes a stored value stands for; none when it is a list (not one value). Raw bytes pass
// unchanged; an escaped character above 0xFF becomes its UTF-8.
std::optional<std::string> unescapedValue(std::string_view text);

} // namespace velmora::platform
