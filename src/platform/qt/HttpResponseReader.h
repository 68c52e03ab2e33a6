#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

// Reads one HTTP/1.1 response as its bytes arrive: the status line, the header lines, and the
// body framed by Content-Length, by chunks, or by the end of the connection. Everything it keeps
// is bounded: the head (status line and header lines, with any interim 1xx answers before them)
// by `headBytes`, the body by `bodyBytes`, and the chunks' own lines and trailers by `headBytes`
// again. A response past a limit fails at once, however it is sent: one endless header line,
// endless short ones, or a body without end.
class HttpResponseReader {
public:
    struct Limits {
        std::size_t headBytes = 0;
        std::size_t bodyBytes = 0;
    };
    enum class State { reading, complete, failed };

    explicit HttpResponseReader(Limits limits)
        : m_limits(limits) {}

    // Takes the next bytes; those after a complete response are ignored.
    State feed(std::string_view bytes);
    // The connection has ended: complete when the body ends with it, failed when cut short.
    State endOfStream();

    State state() const { return m_state; }
    int status() const { return m_status; }
    // The value of the last header of that name (in any letter case), without outer blanks.
    std::optional<std::string> header(std::string_view name) const;
    const std::string& body() const { return m_body; }

private:
    enum class Phase { head, lengthBody, chunkSize, chunkData, chunkEnd, trailers, untilClose };

    void takeLine(std::string_view bytes, std::size_t& used);
    void lineEnded(std::string_view line);
    void headLine(std::string_view line);
    void headEnded();
    void chunkSizeLine(std::string_view line);
    void takeBody(std::string_view bytes, std::size_t& used);
    void fail() { m_state = State::failed; }
    void complete() { m_state = State::complete; }

    Limits m_limits;
    State m_state = State::reading;
    Phase m_phase = Phase::head;
    std::string m_line;          // the line being read, without its end
    std::size_t m_lineBytes = 0; // head or framing bytes taken so far, for the limit
    int m_status = 0;
    bool m_sawStatusLine = false;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::size_t m_bodyLeft = 0; // of the body by length, or of the current chunk
    std::string m_body;
};

} // namespace velmora::platform
