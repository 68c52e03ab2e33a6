#pragma once

#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Workspace.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::test {

class FakeClock : public platform::Clock {
public:
    explicit FakeClock(double now)
        : m_now(now) {}
    double now() const override { return m_now; }

private:
    double m_now;
};

// Answers every alert with the scripted button and keeps each alert shown.
class RecordingAlerts : public platform::Alerts {
public:
    explicit RecordingAlerts(std::size_t answer = 1)
        : m_answer(answer) {}

    std::size_t runModal(const platform::Alert& alert) override {
        shown.push_back(alert);
        return m_answer;
    }
    void answerWith(std::size_t answer) { m_answer = answer; }

    std::vector<platform::Alert> shown;

private:
    std::size_t m_answer;
};

class RecordingWorkspace : public platform::Workspace {
public:
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }

    std::vector<std::string> opened;
};

// Keeps each request until the test answers it, on whatever thread the test chooses.
class ScriptedHttpClient : public platform::HttpClient {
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
