#pragma once

#include "capture/KeyPicker.h"
#include "model/RecordedKey.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QKeyEvent;
class QLineEdit;
class QScrollArea;

namespace velmora::ui {

class KeyButton;

// The catalogue popup under "Pick...": a search field, the category segments (hidden while
// searching), a scrolling grid of key tiles and, when modifiers are allowed, four modifier
// checkboxes. Clicking a tile chooses the key and closes the popup; closing it any other way
// chooses nothing. Every picker starts afresh: nothing of an earlier use survives.
class KeyPickerView : public QWidget {
    Q_OBJECT

public:
    explicit KeyPickerView(bool allowModifiers, QWidget* parent = nullptr);

    const core::KeyPicker& picker() const { return m_picker; }
    bool allowModifiers() const { return m_picker.allowModifiers(); }

    // Opens the popup at the anchor (see pickerPosition), leaving `keepClear` visible.
    void popUp(QWidget* anchor, const QWidget* keepClear = nullptr);

    void setSearchText(const QString& text);
    void setSelectedCategory(core::KeyCategory category);
    // The tiles the grid shows, in order.
    QList<KeyButton*> tiles() const { return m_tiles; }
    bool isCategoryBarShown() const;

    // What a click on a tile does: emits keySelected, then closes the picker.
    void selectKey(model::KeyCode key);

signals:
    void keySelected(const velmora::model::RecordedKey& key);
    // The popup closed, whether a key was chosen or the user clicked elsewhere.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createCategoryBar();
    QScrollArea* createGrid();
    QWidget* createModifierRow();
    QCheckBox* createModifierBox(const QString& glyph, bool model::Modifiers::*field);

    void refresh();
    void rebuildTiles();
    void orderTabs();
    bool tileKeyPress(KeyButton& tile, QKeyEvent& event);
    int columnCount() const;
    int gridWidth(int columns) const;

    core::KeyPicker m_picker;
    QLineEdit* m_search = nullptr;
    QWidget* m_categoryBar = nullptr;
    QButtonGroup* m_categories = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_gridContent = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<KeyButton*> m_tiles;
    QList<QCheckBox*> m_modifierBoxes;
    int m_contentWidth = 0;
    std::vector<model::KeyCode> m_shownKeys;
    int m_columns = 0;
};

} // namespace velmora::ui
