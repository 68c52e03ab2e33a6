#include "EventNodeLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmora::kerneltest {

namespace {

namespace fs = std::filesystem;

constexpr auto kRetryPause = std::chrono::milliseconds(10);

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// event10 after event9.
bool byNumber(const std::string& left, const std::string& right) {
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

} // namespace

std::vector<std::string> eventNodesNamed(const std::string& name) {
    std::vector<std::string> events;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/input", error)) {
        const std::string event = entry.path().filename().string();
        if (event.starts_with("event") && firstLine(entry.path() / "device" / "name") == name) {
            events.push_back(event);
        }
    }
    std::sort(events.begin(), events.end(), byNumber);
    std::vector<std::string> nodes;
    for (const std::string& event : events) {
        nodes.push_back("/dev/input/" + event);
    }
    return nodes;
}

std::optional<std::string> waitForEventNode(const std::string& name, Deadline deadline) {
    while (true) {
        for (const std::string& node : eventNodesNamed(name)) {
            if (fs::exists(node)) {
                return node;
            }
        }
        if (deadline.passed()) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

bool waitForNode(const std::string& path, Deadline deadline) {
    while (!fs::exists(path)) {
        if (deadline.passed()) {
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    return true;
}

} // namespace velmora::kerneltest
