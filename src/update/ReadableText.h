#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::core {

// The beginning of `text`: at most `maxLines` lines and `maxCharacters` characters (code
// points of UTF-8), with "…" where the rest was cut. Text within both limits comes back as it
// is. A cut never splits a character; trailing blanks before the ellipsis are dropped.
std::string readableExcerpt(std::string_view text, std::size_t maxCharacters, std::size_t maxLines);

// `text` without the characters that change the direction of what follows them (the
// embeddings, overrides and isolates U+202A to U+202E and U+2066 to U+2069, the marks U+200E,
// U+200F and U+061C): text from outside cannot reorder what is shown around it.
std::string withoutBidiControls(std::string_view text);

} // namespace velmora::core
