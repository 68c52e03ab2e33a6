#include "platform/linux/LogindSession.h"

#include <cstdlib>
#include <optional>
#include <systemd/sd-login.h>
#include <unistd.h>

namespace velmora::devices {
namespace {

// sd-login hands out strings to free.
std::optional<std::string> taken(int result, char* text) {
    std::optional<std::string> value;
    if (result >= 0 && text != nullptr) {
        value = text;
    }
    std::free(text);
    return value;
}

std::optional<std::string> sessionOfThisProcess() {
    char* id = nullptr;
    return taken(sd_pid_get_session(0, &id), id);
}

std::optional<std::string> graphicalSessionOfThisUser() {
    char* id = nullptr;
    return taken(sd_uid_get_display(::getuid(), &id), id);
}

bool logindRuns() {
    // sd-login's own test: logind keeps its seats there.
    return ::access("/run/systemd/seats/", F_OK) == 0;
}

} // namespace

std::unique_ptr<LogindSession> LogindSession::open(platform::Dispatch& dispatch, std::string& why) {
    if (!logindRuns()) {
        why = "systemd-logind does not run here";
        return nullptr;
    }
    bool userDisplay = false;
    std::optional<std::string> id = sessionOfThisProcess();
    if (!id) {
        id = graphicalSessionOfThisUser();
        userDisplay = true;
    }
    if (!id) {
        why = "systemd-logind knows no session of this process or of its user";
        return nullptr;
    }
    sd_login_monitor* monitor = nullptr;
    if (sd_login_monitor_new(nullptr, &monitor) < 0) {
        why = "systemd-logind's changes cannot be watched";
        return nullptr;
    }
    return std::unique_ptr<LogindSession>(
        new LogindSession(std::move(*id), userDisplay, monitor, dispatch));
}

LogindSession::LogindSession(std::string id, bool userDisplay, sd_login_monitor* monitor,
                             platform::Dispatch& dispatch)
    : m_id(std::move(id))
    , m_userDisplay(userDisplay)
    , m_monitor(monitor) {
    m_active = lookActive();
    m_watch = dispatch.watchReadable(sd_login_monitor_get_fd(m_monitor), [this] { changed(); });
}

LogindSession::~LogindSession() {
    m_watch.reset();
    sd_login_monitor_unref(m_monitor);
}

std::string LogindSession::describe() const {
    return "Login session: " + m_id + " (systemd-logind" +
           (m_userDisplay ? ", the user's graphical session" : "") + "), " +
           (m_active ? "active" : "not active") +
           " now; the keyboards are held only while a session of this user is the active one "
           "of its seat";
}

bool LogindSession::lookActive() {
    if (m_userDisplay) {
        if (auto display = graphicalSessionOfThisUser()) {
            m_id = std::move(*display); // a new login of the same user
        }
    }
    char* seat = nullptr;
    const auto seatName = taken(sd_session_get_seat(m_id.c_str(), &seat), seat);
    std::string inFront = m_id;
    if (seatName) {
        // The seat is this user's while one of their sessions is in front there: the same user
        // on another console of the seat keeps the keyboards, anyone else does not.
        char* active = nullptr;
        uid_t owner = 0;
        const auto activeId = taken(sd_seat_get_active(seatName->c_str(), &active, &owner), active);
        if (!activeId || owner != ::getuid()) {
            return false;
        }
        inFront = *activeId;
    }
    // A session without a seat (a remote login) is active while it is not closing; a session
    // gone, or one logind cannot read, is not.
    char* state = nullptr;
    return taken(sd_session_get_state(inFront.c_str(), &state), state) == "active";
}

void LogindSession::changed() {
    sd_login_monitor_flush(m_monitor);
    const bool active = lookActive();
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (m_changed) {
        m_changed(active);
    }
}

std::unique_ptr<LoginSession> loginManagerSession(platform::Dispatch& dispatch, std::string& why) {
    return LogindSession::open(dispatch, why);
}

} // namespace velmora::devices
