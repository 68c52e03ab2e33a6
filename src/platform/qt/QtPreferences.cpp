#include "platform/qt/QtPreferences.h"

namespace velmora::platform {
namespace {

QString keyName(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

QtPreferences::QtPreferences(const QString& filePath)
    : m_settings(filePath, QSettings::IniFormat) {
    m_settings.setAtomicSyncRequired(true);
}

QVariant QtPreferences::value(std::string_view key) const {
    return m_settings.value(keyName(key));
}

void QtPreferences::write(std::string_view key, const QVariant& value) {
    m_settings.setValue(keyName(key), value);
    m_settings.sync();
    notifyChanged();
}

// INI files keep byte arrays as such; booleans and numbers come back as text, so they are
// read strictly from it and a value of another kind reads as absent.
std::optional<std::string> QtPreferences::data(std::string_view key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const QByteArray bytes = stored.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<bool> QtPreferences::boolean(std::string_view key) const {
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<double> QtPreferences::number(std::string_view key) const {
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Double) {
        return stored.toDouble();
    }
    if (stored.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = stored.toString().toDouble(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

void QtPreferences::setData(std::string_view key, std::string_view bytes) {
    write(key, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void QtPreferences::setBoolean(std::string_view key, bool value) {
    write(key, value);
}

void QtPreferences::setNumber(std::string_view key, double value) {
    write(key, value);
}

} // namespace velmora::platform
