#include "update/VersionNumbers.h"

#include <algorithm>
#include <charconv>

namespace velmora::core {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but no plus, and reports a value out of range instead of
    // wrapping around.
    const std::string_view parsed = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (error != std::errc() || end != parsed.data() + parsed.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::int64_t> versionNumbers(std::string_view version) {
    std::vector<std::int64_t> numbers;
    while (true) {
        const std::size_t stop = version.find('.');
        if (const auto number = decimalInteger(version.substr(0, stop))) {
            numbers.push_back(*number);
        }
        if (stop == std::string_view::npos) {
            return numbers;
        }
        version.remove_prefix(stop + 1);
    }
}

} // namespace velmora::core
