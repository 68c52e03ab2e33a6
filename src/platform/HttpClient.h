#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora::platform {

// What the server answered. Any status counts as an answer: the body of a 404 or a 500 is
// handed over like that of a 200, and the caller decides what to make of it.
struct HttpResponse {
    int statusCode = 0;
    std::string body;
};

// One GET of a URL. A failure (the request was refused before sending, no connection, a TLS
// error, a refused redirect, a time-out, a cut-off transfer, a body larger than the client's
// limit) arrives as an empty optional.
class HttpClient {
public:
    using Completion = std::function<void(std::optional<HttpResponse> response)>;

    virtual ~HttpClient() = default;

    // Returns at once. The completion runs once, later, on any thread (never inside get());
    // it is dropped without being called when the client is destroyed before the answer.
    virtual void get(const std::string& url, Completion completion) = 0;
};

} // namespace velmora::platform
