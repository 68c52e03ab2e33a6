#pragma once

#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::test {

// Passes requests on to a real client and lets the test's main thread wait, running its event
// loop, until the completion has returned. The deadline only ends a hung test.
class ObservedHttpClient : public platform::HttpClient {
public:
    explicit ObservedHttpClient(platform::HttpClient& client)
        : m_client(client) {}

    void get(const std::string& url, Completion completion) override {
        m_client.get(url, [this, completion = std::move(completion)](
                              std::optional<platform::HttpResponse> response) {
            {
                const std::lock_guard lock(m_mutex);
                m_response = response;
                m_thread = std::this_thread::get_id();
            }
            completion(std::move(response));
            m_answered = true;
        });
    }

    bool waitForAnswer(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_answered) {
                loop.quit();
            }
        });
        QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
        poll.start(std::chrono::milliseconds(5));
        loop.exec();
        return m_answered;
    }

    std::optional<platform::HttpResponse> response() const {
        const std::lock_guard lock(m_mutex);
        return m_response;
    }
    std::thread::id completionThread() const {
        const std::lock_guard lock(m_mutex);
        return m_thread;
    }

private:
    platform::HttpClient& m_client;
    mutable std::mutex m_mutex;
    std::optional<platform::HttpResponse> m_response;
    std::thread::id m_thread;
    std::atomic<bool> m_answered = false;
};

} // namespace velmora::test
