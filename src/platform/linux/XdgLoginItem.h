#pragma once

#include "platform/LoginItem.h"

#include <QByteArray>
#include <QString>

namespace velmora::platform {

// The login item as an XDG autostart entry: the desktop session starts every program that has
// a desktop entry in "$XDG_CONFIG_HOME/autostart" (or in the system's folders). Enabled exactly
// while the entry in force would start it, as the session reads it (a hidden entry, or one
// whose TryExec program is missing, does not).
class XdgLoginItem : public LoginItem {
public:
    // `executable` is the installed program, written into the entry's Exec line.
    explicit XdgLoginItem(QString executable);

    bool isEnabled() const override;
    bool registerItem(std::string& error) override;
    bool unregisterItem(std::string& error) override;

    // The user's entry, when it starts a program that is no longer there (an older install, a
    // build tree since removed), is written anew for this program, so launching at login keeps
    // working after a move or an upgrade. Run at start; an entry turned off (hidden) or one
    // whose program is still there is left alone. False when the entry could not be rewritten.
    bool correctStaleEntry(std::string& error);

    // Looked up at each call, so the entry follows the environment the session gives us:
    // $XDG_CONFIG_HOME (when set to an absolute path), else ~/.config.
    static QString entryPath();
    static QByteArray entryContents(const QString& executable);
    // One Exec argument, quoted and escaped as the desktop entry format asks.
    static QString execArgument(const QString& program);

private:
    QString m_executable;
};

} // namespace velmora::platform
