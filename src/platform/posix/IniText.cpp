#include "platform/posix/IniText.h"

#include <cstdint>

namespace velmora::platform {
namespace {

constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::string_view upperHexDigits = "0123456789ABCDEF";

bool isKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

void appendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// An escaped character: a byte when it fits one, its UTF-8 otherwise.
void appendEscaped(std::string& out, std::uint32_t value) {
    if (value <= 0xFF) {
        out += static_cast<char>(value);
    } else {
        appendUtf8(out, value > 0x10FFFF ? 0xFFFD : value);
    }
}

// Reads up to `maxDigits` digits of `base` from text[i...]; advances i past them.
std::uint32_t number(std::string_view text, std::size_t& i, int base, std::size_t maxDigits) {
    std::uint32_t value = 0;
    for (std::size_t digits = 0; i < text.size() && digits < maxDigits; ++i, ++digits) {
        const int digit = hexValue(text[i]);
        if (digit < 0 || digit >= base) {
            break;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return value;
}

char simpleEscape(char c) {
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c; // \" \' \? \\ \; \, \= and anything unknown stand for themselves
    }
}

// Reads the escape after a backslash at text[i - 1]; advances i past it.
void readEscape(std::string_view text, std::size_t& i, std::string& out) {
    const char c = text[i];
    if (c == 'x' || c == 'X') {
        ++i;
        appendEscaped(out, number(text, i, 16, 8));
    } else if (c >= '0' && c <= '7') {
        appendEscaped(out, number(text, i, 8, 3));
    } else {
        out += simpleEscape(c);
        ++i;
    }
}

} // namespace

std::string escapedKey(std::string_view key) {
    std::string text;
    for (const char c : key) {
        if (isKeyCharacter(c)) {
            text += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            text += '%';
            text += upperHexDigits[byte >> 4];
            text += upperHexDigits[byte & 0xF];
        }
    }
    return text;
}

std::string unescapedKey(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string key;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u')) {
            i += 2;
            appendUtf8(key, number(text, i, 16, 4));
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            ++i;
            key += static_cast<char>(number(text, i, 16, 2));
        } else {
            key += text[i] == '\\' ? '/' : text[i];
            ++i;
        }
    }
    return key;
}

std::string escapedValue(std::string_view bytes) {
    std::string text = "\"";
    bool afterHexEscape = false;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A digit right after \x would be read as part of it, so it is escaped too.
        const bool hexAhead = afterHexEscape && hexValue(c) >= 0;
        if (byte < 0x20 || byte >= 0x7F || hexAhead) {
            text += "\\x";
            text += hexDigits[byte >> 4];
            text += hexDigits[byte & 0xF];
            afterHexEscape = true;
            continue;
        }
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
        afterHexEscape = false;
    }
    return text + "\"";
}

std::optional<std::string> unescapedValue(std::string_view text) {
    std::string value;
    std::size_t keptLength = 0; // without the unquoted blanks at the end
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            ++i;
        } else if (c == '\\' && i + 1 < text.size()) {
            ++i;
            readEscape(text, i, value);
        } else if (!quoted && c == ',') {
            return std::nullopt;
        } else if (!quoted && c == ';') {
            break; // a comment
        } else {
            value += c;
            ++i;
            if (!quoted && isBlank(c)) {
                continue; // kept only when something follows
            }
        }
        keptLength = value.size();
    }
    value.resize(keptLength);
    return value;
}

} // namespace velmora::platform
