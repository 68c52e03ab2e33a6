#pragma once

#include "model/KeyCode.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>

#include <functional>

namespace velmora::ui {

// One tile of the key picker: the key's symbol, with its name in small type underneath when the
// two differ, on an 80 by 50 rounded tile. The whole tile is the click target.
class KeyButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileWidth = 80;
    static constexpr int tileHeight = 50;

    KeyButton(model::KeyCode key, std::function<void()> action, QWidget* parent = nullptr);

    model::KeyCode key() const { return m_key; }
    QString symbolText() const { return m_symbol; }
    // The second line, empty when the name would only repeat the symbol.
    QString nameText() const { return m_name; }
    const QFont& symbolFont() const { return m_symbolFont; }

    QSize sizeHint() const override { return {tileWidth, tileHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const model::KeyCode m_key;
    const QString m_symbol;
    const QString m_name;
    const QFont m_symbolFont;
};

} // namespace velmora::ui
