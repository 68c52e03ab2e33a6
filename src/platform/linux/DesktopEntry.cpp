#include "platform/linux/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::platform {
namespace {

const QString entryGroup = QStringLiteral("[Desktop Entry]");

QString unescape(const QString& raw) {
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        switch (raw[++i].unicode()) {
        case 's':
            value += u' ';
            break;
        case 'n':
            value += u'\n';
            break;
        case 't':
            value += u'\t';
            break;
        case 'r':
            value += u'\r';
            break;
        default:
            value += raw[i]; // "\\" and, in lists, "\;"
        }
    }
    return value;
}

bool programExists(const QString& program) {
    if (program.isEmpty()) {
        return false;
    }
    if (QFileInfo(program).isAbsolute()) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QStringList currentDesktops() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

bool anyOf(const QStringList& desktops, const QStringList& listed) {
    for (const QString& desktop : desktops) {
        if (listed.contains(desktop)) {
            return true;
        }
    }
    return false;
}

// The first argument of an Exec value (its string escapes already undone), as the desktop entry
// format quotes it: in double quotes, where '"', '`', '$' and '\\' take a backslash, or up to
// the first blank.
QString firstExecArgument(const QString& exec) {
    QString argument;
    qsizetype i = 0;
    while (i < exec.size() && exec[i] == u' ') {
        ++i;
    }
    if (i < exec.size() && exec[i] == u'"') {
        for (++i; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size()) {
                ++i;
            }
            argument += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != u' ' && exec[i] != u'\t'; ++i) {
            argument += exec[i];
        }
    }
    return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& contents) {
    std::optional<DesktopEntry> entry;
    bool inGroup = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            inGroup = line == entryGroup;
            if (inGroup && !entry) {
                entry = DesktopEntry();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        if (!entry->m_keys.contains(key)) { // the first of a repeated key counts
            entry->m_keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return parse(file.readAll());
}

QString DesktopEntry::value(const QString& key) const {
    return unescape(m_keys.value(key));
}

QStringList DesktopEntry::list(const QString& key) const {
    QStringList items;
    QString item;
    const QString raw = m_keys.value(key);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) {
            item += raw[i];
            item += raw[++i];
        } else if (raw[i] == u';') {
            items << unescape(item);
            item.clear();
        } else {
            item += raw[i];
        }
    }
    if (!item.isEmpty()) {
        items << unescape(item);
    }
    return items;
}

QString DesktopEntry::execProgram() const {
    return firstExecArgument(value(QStringLiteral("Exec")));
}

bool DesktopEntry::execProgramExists() const {
    return programExists(execProgram());
}

bool DesktopEntry::startsAtLogin() const {
    if (boolean(QStringLiteral("Hidden"))) {
        return false;
    }
    const QString tryExec = value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && !programExists(tryExec)) {
        return false;
    }
    const QStringList desktops = currentDesktops();
    const QStringList onlyShowIn = list(QStringLiteral("OnlyShowIn"));
    if (!onlyShowIn.isEmpty() && !anyOf(desktops, onlyShowIn)) {
        return false;
    }
    return !anyOf(desktops, list(QStringLiteral("NotShowIn")));
}

} // namespace velmora::platform
