#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::core {

// The beginning of `text`: at most `maxLines` lines and `maxCharacters` characters (code
// points of UTF-8), with "…" where the rest was cut. Text within both limits comes back as it
// is. A cut never splits a character; trailing blanks before the ellipsis are dropped.
std::string readableExcerpt(std::string_view text, std::size_t maxCharacters, std::size_t maxLines);

} // namespace velmora::core
