#pragma once

#include "platform/Console.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::test {

// Keeps every line, in order; safe to write from the background queue.
class RecordingConsole : public platform::Console {
public:
    void line(std::string_view text) override {
        const std::lock_guard lock(m_mutex);
        m_lines.emplace_back(text);
    }

    std::vector<std::string> lines() const {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

    bool contains(std::string_view text) const {
        const std::lock_guard lock(m_mutex);
        return std::find(m_lines.begin(), m_lines.end(), text) != m_lines.end();
    }

    std::size_t count(std::string_view text) const {
        const std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(std::count(m_lines.begin(), m_lines.end(), text));
    }

    void clear() {
        const std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace velmora::test
