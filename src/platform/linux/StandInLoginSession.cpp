#include "platform/linux/StandInLoginSession.h"

#include <fstream>

namespace velmora::devices {

StandInLoginSession::StandInLoginSession(std::filesystem::path file, platform::Dispatch& dispatch)
    : m_file(std::move(file))
    , m_watcher(m_file)
    , m_active(readFile()) {
    if (m_watcher.fd() >= 0) {
        m_watch = dispatch.watchReadable(m_watcher.fd(), [this] { fileChanged(); });
    }
}

std::string StandInLoginSession::describe() const {
    return "Login session: the stand-in " + m_file.string() +
           (m_watcher.fd() >= 0 ? "" : " (not watched: its folder is missing)") + ", " +
           (m_active ? "active" : "not active");
}

bool StandInLoginSession::readFile() const {
    std::ifstream in(m_file);
    std::string word;
    return static_cast<bool>(in >> word) && word == "active";
}

void StandInLoginSession::fileChanged() {
    if (!m_watcher.takeChanges()) {
        return;
    }
    const bool active = readFile();
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (m_changed) {
        m_changed(active);
    }
}

} // namespace velmora::devices
