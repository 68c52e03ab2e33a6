#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::platform {

// The "Desktop Entry" group of a desktop entry file, read as the desktop entry format reads it:
// comments and other groups skipped, blanks around '=' ignored, the escapes of string values
// undone, localised keys kept under their full name ("Name[de]").
class DesktopEntry {
public:
    // None when the text has no "Desktop Entry" group.
    static std::optional<DesktopEntry> parse(const QByteArray& contents);
    // None when the file cannot be read or is no entry.
    static std::optional<DesktopEntry> read(const QString& path);

    // A string value, its escapes undone; empty when the key is absent.
    QString value(const QString& key) const;
    bool boolean(const QString& key) const { return value(key) == QStringLiteral("true"); }
    // A list value: items separated by ';', the last one optionally ended by it too.
    QStringList list(const QString& key) const;

    // The program of the Exec line as a launcher reads it: the first argument, its quotes and
    // escapes undone ("%%" is a plain '%'); empty when there is none.
    QString execProgram() const;
    // Whether that program is there: an executable file by its path, a bare name on $PATH.
    bool execProgramExists() const;

    // Whether the session starts this entry at login, as the autostart rules decide: not when
    // it is hidden, when its TryExec program is not there, or when the current desktop
    // ($XDG_CURRENT_DESKTOP) is not among its OnlyShowIn or is among its NotShowIn.
    bool startsAtLogin() const;

private:
    QHash<QString, QString> m_keys; // the values as written
};

} // namespace velmora::platform
