#include "platform/qt/HttpResponseReader.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform {
namespace {

using State = HttpResponseReader::State;

constexpr HttpResponseReader::Limits limits{.headBytes = 100, .bodyBytes = 10};

struct Reading {
    State state;
    int status = 0;
    std::string body;
};

// Feeds `bytes` one byte at a time when `byteByByte`, else at once; then, when the reader still
// reads, the end of the connection.
Reading read(const std::string& bytes, bool byteByByte) {
    HttpResponseReader reader(limits);
    if (byteByByte) {
        for (const char c : bytes) {
            reader.feed(std::string_view(&c, 1));
        }
    } else {
        reader.feed(bytes);
    }
    if (reader.state() == State::reading) {
        reader.endOfStream();
    }
    return {reader.state(), reader.status(), reader.body()};
}

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

TEST(HttpResponseReader, ReadsEachFramingAndRefusesWhatIsPastTheLimits) {
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        int status;
        std::string body;
    };
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const Case cases[] = {
        {"by length", ok + "Content-Length: 5\r\n\r\nhello and more", State::complete, 200,
         "hello"},
        {"bare line feeds", "HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno", State::complete, 404,
         "no"},
        {"until the close", ok + "\r\nhello", State::complete, 200, "hello"},
        {"chunks",
         ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nT: 1\r\n\r\n",
         State::complete, 200, "hello"},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nx", State::complete, 200,
         "x"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", State::complete, 204, ""},
        {"a folded header line", ok + "A: b\r\n c\r\nContent-Length: 1\r\n\r\nx", State::complete,
         200, "x"},
        {"exactly the body limit", ok + "Content-Length: 10\r\n\r\n0123456789", State::complete,
         200, "0123456789"},
        {"a length past the body limit", ok + "Content-Length: 11\r\n\r\n", State::failed, 200, ""},
        {"a body past the limit until the close", ok + "\r\n01234567890", State::failed, 200, ""},
        {"a chunk past the body limit",
         ok + "Transfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n5\r\n", State::failed, 200,
         "abcdef"},
        {"one endless header line", ok + "X: " + std::string(200, 'x'), State::failed, 200, ""},
        {"endless short header lines", ok + repeated("A: b\r\n", 30), State::failed, 200, ""},
        {"endless chunk lines", ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(200, '0'),
         State::failed, 200, ""},
        {"cut short by length", ok + "Content-Length: 5\r\n\r\nhel", State::failed, 200, "hel"},
        {"cut short in the head", ok + "Content-Length: 5", State::failed, 200, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", State::failed, 0, ""},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", State::failed, 0, ""},
        {"a length that is no number", ok + "Content-Length: 1x\r\n\r\nx", State::failed, 200, ""},
    };
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ", at once"));
            const Reading reading = read(c.bytes, byteByByte);
            EXPECT_EQ(reading.state, c.state);
            EXPECT_EQ(reading.status, c.status);
            if (c.state == State::complete) {
                EXPECT_EQ(reading.body, c.body);
            }
        }
    }
}

TEST(HttpResponseReader, HeadersAreFoundInAnyLetterCase) {
    HttpResponseReader reader(limits);
    reader.feed(
        "HTTP/1.1 302 Found\r\nlocation:  /a \r\nLOCATION: /b\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(reader.state(), State::complete);
    EXPECT_EQ(reader.header("Location"), "/b");
    EXPECT_EQ(reader.header("X-Missing"), std::nullopt);
}

} // namespace
} // namespace velmora::platform
