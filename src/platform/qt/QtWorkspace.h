#pragma once

#include "platform/Alerts.h"
#include "platform/Workspace.h"

#include <QString>

namespace velmora::platform {

// Opens a URL with the desktop's handler. Where there is none (no web browser set up, say), the
// user is told in an alert that shows the address and offers to copy it, instead of a line on
// standard output that nobody reads.
class QtWorkspace : public Workspace {
public:
    explicit QtWorkspace(Alerts& alerts)
        : m_alerts(alerts) {}
    bool openURL(const std::string& url) override;

private:
    void tellCannotOpen(const QString& address);

    Alerts& m_alerts;
};

} // namespace velmora::platform
