#include "platform/qt/HttpResponseReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora::platform {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "HTTP/1.1 200 OK": the three digits of the status, or none.
std::optional<int> statusOf(std::string_view line) {
    if (!line.starts_with("HTTP/")) {
        return std::nullopt;
    }
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) {
        return std::nullopt;
    }
    const std::string_view digits = line.substr(space + 1, 3);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
        (line.size() > space + 4 && line[space + 4] != ' ')) {
        return std::nullopt;
    }
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

template <typename Number> std::optional<Number> parsed(std::string_view text, int base) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

HttpResponseReader::State HttpResponseReader::feed(std::string_view bytes) {
    std::size_t used = 0;
    while (m_state == State::reading && used < bytes.size()) {
        const std::string_view rest = bytes.substr(used);
        if (m_phase == Phase::lengthBody || m_phase == Phase::chunkData ||
            m_phase == Phase::untilClose) {
            takeBody(rest, used);
        } else {
            takeLine(rest, used);
        }
    }
    return m_state;
}

HttpResponseReader::State HttpResponseReader::endOfStream() {
    if (m_state == State::reading) {
        m_phase == Phase::untilClose ? complete() : fail();
    }
    return m_state;
}

std::optional<std::string> HttpResponseReader::header(std::string_view name) const {
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it) {
        if (equalsIgnoringCase(it->first, name)) {
            return it->second;
        }
    }
    return std::nullopt;
}

// Up to the end of the line; the limit counts every byte of it before the line is kept.
void HttpResponseReader::takeLine(std::string_view bytes, std::size_t& used) {
    const std::size_t end = bytes.find('\n');
    const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
    m_lineBytes += taken;
    if (m_lineBytes > m_limits.headBytes) {
        fail();
        return;
    }
    m_line.append(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end));
    used += taken;
    if (end == std::string_view::npos) {
        return;
    }
    std::string line = std::move(m_line);
    m_line.clear();
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    lineEnded(line);
}

void HttpResponseReader::lineEnded(std::string_view line) {
    switch (m_phase) {
    case Phase::head:
        headLine(line);
        break;
    case Phase::chunkSize:
        chunkSizeLine(line);
        break;
    case Phase::chunkEnd:
        line.empty() ? void(m_phase = Phase::chunkSize) : fail();
        break;
    case Phase::trailers:
        if (line.empty()) {
            complete();
        }
        break;
    default:
        break;
    }
}

void HttpResponseReader::headLine(std::string_view line) {
    if (!m_sawStatusLine) {
        const auto status = statusOf(line);
        if (!status) {
            fail();
            return;
        }
        m_status = *status;
        m_sawStatusLine = true;
        return;
    }
    if (line.empty()) {
        headEnded();
        return;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        if (m_headers.empty()) {
            fail();
            return;
        }
        m_headers.back().second += " " + std::string(trimmed(line)); // a folded line goes on
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        fail();
        return;
    }
    m_headers.emplace_back(std::string(line.substr(0, colon)),
                           std::string(trimmed(line.substr(colon + 1))));
}

void HttpResponseReader::headEnded() {
    if (m_status >= 100 && m_status < 200 && m_status != 101) {
        // An interim answer: the real one follows, within the same limit.
        m_sawStatusLine = false;
        m_headers.clear();
        return;
    }
    if (m_status == 101 || m_status == 204 || m_status == 304) {
        complete(); // no body, or none that is HTTP
        return;
    }
    if (const auto coding = header("Transfer-Encoding")) {
        const std::string_view last = trimmed(std::string_view(*coding).substr(
            coding->rfind(',') == std::string::npos ? 0 : coding->rfind(',') + 1));
        m_phase = equalsIgnoringCase(last, "chunked") ? Phase::chunkSize : Phase::untilClose;
        m_lineBytes = 0; // the framing of the body has a limit of its own
        return;
    }
    if (const auto length = header("Content-Length")) {
        const auto bytes = parsed<unsigned long long>(*length, 10);
        if (!bytes || *bytes > m_limits.bodyBytes) {
            fail();
            return;
        }
        m_bodyLeft = static_cast<std::size_t>(*bytes);
        m_bodyLeft == 0 ? complete() : void(m_phase = Phase::lengthBody);
        return;
    }
    m_phase = Phase::untilClose;
}

void HttpResponseReader::chunkSizeLine(std::string_view line) {
    const std::string_view digits = trimmed(line.substr(0, line.find(';')));
    const auto size = parsed<unsigned long long>(digits, 16);
    if (!size || *size > m_limits.bodyBytes - m_body.size()) {
        fail();
        return;
    }
    m_bodyLeft = static_cast<std::size_t>(*size);
    m_phase = m_bodyLeft == 0 ? Phase::trailers : Phase::chunkData;
}

void HttpResponseReader::takeBody(std::string_view bytes, std::size_t& used) {
    std::size_t taken = bytes.size();
    if (m_phase != Phase::untilClose) {
        taken = std::min(taken, m_bodyLeft);
        m_bodyLeft -= taken;
    }
    if (m_body.size() + taken > m_limits.bodyBytes) {
        fail();
        return;
    }
    m_body.append(bytes.substr(0, taken));
    used += taken;
    if (m_phase == Phase::lengthBody && m_bodyLeft == 0) {
        complete();
    } else if (m_phase == Phase::chunkData && m_bodyLeft == 0) {
        m_phase = Phase::chunkEnd;
    }
}

} // namespace velmora::platform
