#pragma once

#include "platform/ProcessRunner.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace velmora::test {

// Answers every run with a scripted output (or a launch failure) and records the calls.
class FakeProcessRunner : public platform::ProcessRunner {
public:
    struct Call {
        std::string program;
        std::vector<std::string> arguments;
        std::chrono::milliseconds timeLimit{0};
    };

    platform::ProcessOutput run(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds timeLimit) override {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back({program, arguments, timeLimit});
        return m_answer;
    }

    void answer(platform::ProcessOutput output) {
        const std::lock_guard lock(m_mutex);
        m_answer = std::move(output);
    }

    std::vector<Call> calls() const {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    platform::ProcessOutput m_answer{true, {}, {}, false};
    std::vector<Call> m_calls;
};

} // namespace velmora::test
