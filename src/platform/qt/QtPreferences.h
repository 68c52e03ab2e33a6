#pragma once

#include "platform/Preferences.h"

#include <QSettings>
#include <QString>

namespace velmora::platform {

// Preferences in an INI file through QSettings, which writes it atomically (a temporary file
// renamed over the old one). Each write is synced at once, so nothing waits for exit.
class QtPreferences : public Preferences {
public:
    explicit QtPreferences(const QString& filePath);

    std::optional<std::string> data(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;

    void setData(std::string_view key, std::string_view bytes) override;
    void setBoolean(std::string_view key, bool value) override;
    void setNumber(std::string_view key, double value) override;

    QString filePath() const { return m_settings.fileName(); }

private:
    QVariant value(std::string_view key) const;
    void write(std::string_view key, const QVariant& value);

    mutable QSettings m_settings;
};

} // namespace velmora::platform
