#include "platform/linux/XdgLoginItem.h"

#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace velmora::platform {
namespace {

const QString entryName = QStringLiteral("com.user.Velmora.desktop");

QString configHome() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules say a relative value is invalid and must be ignored.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) {
        return fromEnvironment;
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

// The system's configuration folders, most important first; relative ones are invalid.
QStringList configDirs() {
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& folder : fromEnvironment.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            folders << folder;
        }
    }
    if (folders.isEmpty()) {
        folders << QStringLiteral("/etc/xdg");
    }
    return folders;
}

// The entry of this name that the session reads: the user's own, else the first one of the
// system's folders. The user's, even a hidden one, hides those of the system.
std::optional<QString> entryInForce() {
    if (QFileInfo::exists(XdgLoginItem::entryPath())) {
        return XdgLoginItem::entryPath();
    }
    for (const QString& folder : configDirs()) {
        const QString path = folder + QStringLiteral("/autostart/") + entryName;
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

bool startsAtLogin(const QString& path) {
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    return entry && entry->startsAtLogin();
}

bool writeEntry(const QString& path, const QByteArray& contents, std::string& error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = "Could not create the folder " + folder.toStdString();
        return false;
    }
    // Written to a temporary file and renamed over the entry, so the session never reads a
    // half-written one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    file.write(contents);
    if (!file.commit()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}

// The rules for string values, applied after the Exec quoting.
QString escapeStringValue(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

XdgLoginItem::XdgLoginItem(QString executable)
    : m_executable(std::move(executable)) {}

QString XdgLoginItem::entryPath() {
    return configHome() + QStringLiteral("/autostart/") + entryName;
}

QString XdgLoginItem::execArgument(const QString& program) {
    // Quoting the whole argument is always allowed, so every path takes the same form; inside
    // the quotes ", `, $ and \ take a backslash, and % is doubled as it starts a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        } else if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    quoted += u'"';
    return escapeStringValue(quoted);
}

QByteArray XdgLoginItem::entryContents(const QString& executable) {
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Velmora\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n")
                             .arg(execArgument(executable));
    return text.toUtf8();
}

bool XdgLoginItem::isEnabled() const {
    const std::optional<QString> entry = entryInForce();
    return entry && startsAtLogin(*entry);
}

bool XdgLoginItem::registerItem(std::string& error) {
    if (m_executable.isEmpty()) {
        error = "The location of the Velmora program is unknown";
        return false;
    }
    return writeEntry(entryPath(), entryContents(QFileInfo(m_executable).absoluteFilePath()),
                      error);
}

bool XdgLoginItem::unregisterItem(std::string& error) {
    QFile file(entryPath());
    if (QFileInfo::exists(file.fileName()) && !file.remove()) {
        error = file.errorString().toStdString();
        return false;
    }
    // An entry of the system's would start the program all the same: one of the user's that
    // hides it is the way the autostart rules give to turn it off.
    if (isEnabled()) {
        return writeEntry(entryPath(), entryContents(m_executable) + "Hidden=true\n", error);
    }
    return true;
}

bool XdgLoginItem::correctStaleEntry(std::string& error) {
    const std::optional<DesktopEntry> entry = DesktopEntry::read(entryPath());
    if (!entry || entry->boolean(QStringLiteral("Hidden")) || m_executable.isEmpty() ||
        entry->execProgramExists()) {
        return true;
    }
    return writeEntry(entryPath(), entryContents(QFileInfo(m_executable).absoluteFilePath()),
                      error);
}

} // namespace velmora::platform
