#include "update/WebURL.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora::core {
namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelimiter(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or part of a "%XX" escape.
bool consistsOf(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) &&
                   extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool hasWebScheme(std::string_view scheme) {
    std::string lower(scheme);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "http" || lower == "https";
}

bool isPort(std::string_view port) {
    return std::all_of(port.begin(), port.end(), isDigit);
}

bool isHostAndPort(std::string_view hostPort) {
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        const std::string_view address = hostPort.substr(1, close - 1);
        const bool addressChars = std::all_of(address.begin(), address.end(), [](char c) {
            return isHexDigit(c) || c == ':' || c == '.';
        });
        const std::string_view rest = hostPort.substr(close + 1);
        return addressChars && (rest.empty() || (rest.front() == ':' && isPort(rest.substr(1))));
    }
    const std::size_t colon = hostPort.find(':');
    const std::string_view host = hostPort.substr(0, colon);
    const bool portOk = colon == std::string_view::npos || isPort(hostPort.substr(colon + 1));
    return !host.empty() && consistsOf(host, "") && portOk;
}

bool isAuthority(std::string_view authority) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos && !consistsOf(authority.substr(0, at), ":")) {
        return false;
    }
    return isHostAndPort(at == std::string_view::npos ? authority : authority.substr(at + 1));
}

// Path, query and fragment: a fragment starts at the first "#" and holds no other.
bool isPathQueryFragment(std::string_view rest) {
    const std::size_t hash = rest.find('#');
    const std::string_view beforeFragment = rest.substr(0, hash);
    const bool fragmentOk =
        hash == std::string_view::npos || consistsOf(rest.substr(hash + 1), ":@/?");
    return consistsOf(beforeFragment, ":@/?") && fragmentOk;
}

} // namespace

bool isWebURL(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !hasWebScheme(text.substr(0, colon)) ||
        text.substr(colon + 1, 2) != "//") {
        return false;
    }
    const std::string_view afterSlashes = text.substr(colon + 3);
    const std::size_t authorityEnd = afterSlashes.find_first_of("/?#");
    return isAuthority(afterSlashes.substr(0, authorityEnd)) &&
           (authorityEnd == std::string_view::npos ||
            isPathQueryFragment(afterSlashes.substr(authorityEnd)));
}

} // namespace velmora::core
