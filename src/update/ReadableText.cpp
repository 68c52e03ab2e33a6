#include "update/ReadableText.h"

namespace velmora::core {
namespace {

constexpr std::string_view ellipsis = "\u2026";

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the excerpt ends: the byte offset past the last character kept, or npos when the whole
// text fits.
std::size_t cutPosition(std::string_view text, std::size_t maxCharacters, std::size_t maxLines) {
    std::size_t characters = 0;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) {
            continue;
        }
        if (characters == maxCharacters) {
            return i;
        }
        if (text[i] == '\n' && ++lines > maxLines) {
            return i;
        }
        ++characters;
    }
    return std::string_view::npos;
}

// The UTF-8 of each direction control; all are two or three bytes long.
constexpr std::string_view bidiControls[] = {
    "\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
    "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\u061C",
};

std::size_t bidiControlLength(std::string_view text) {
    for (const std::string_view control : bidiControls) {
        if (text.starts_with(control)) {
            return control.size();
        }
    }
    return 0;
}

} // namespace

std::string withoutBidiControls(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        const std::size_t control = bidiControlLength(text);
        if (control > 0) {
            text.remove_prefix(control);
        } else {
            kept += text.front();
            text.remove_prefix(1);
        }
    }
    return kept;
}

std::string readableExcerpt(std::string_view text, std::size_t maxCharacters,
                            std::size_t maxLines) {
    const std::size_t cut = cutPosition(text, maxCharacters, maxLines);
    if (cut == std::string_view::npos) {
        return std::string(text);
    }
    std::string_view kept = text.substr(0, cut);
    while (!kept.empty() && isBlank(kept.back())) {
        kept.remove_suffix(1);
    }
    return std::string(kept) + std::string(ellipsis);
}

} // namespace velmora::core
