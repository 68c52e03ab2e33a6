#pragma once

#include "platform/HttpClient.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::test {

// Keeps each request until the test answers it, on whatever thread the test chooses.
class FakeHttpClient : public platform::HttpClient {
public:
    struct Request {
        std::string url;
        Completion completion;
    };

    void get(const std::string& url, Completion completion) override {
        if (onGet) {
            onGet();
        }
        const std::lock_guard lock(m_mutex);
        m_requests.push_back({url, std::move(completion)});
    }

    std::vector<std::string> urls() const {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> result;
        for (const Request& request : m_requests) {
            result.push_back(request.url);
        }
        return result;
    }

    // Answers the oldest open request.
    void answer(std::optional<platform::HttpResponse> response) {
        Completion completion;
        {
            const std::lock_guard lock(m_mutex);
            completion = std::move(m_requests.at(m_answered++).completion);
        }
        completion(std::move(response));
    }
    void answer(int status, std::string body) {
        answer(platform::HttpResponse{status, std::move(body)});
    }

    std::function<void()> onGet; // runs as the request is made

private:
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::size_t m_answered = 0;
};

} // namespace velmora::test
