#include "capture/KeyPickerView.h"

#include "capture/KeyButton.h"
#include "capture/ModifierCheckBox.h"
#include "capture/PickerPlacement.h"
#include "ui/Palette.h"
#include "ui/PopoverEdge.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora::ui {
namespace {

constexpr int stackSpacing = 12;
constexpr int categoriesPerRow = 4;
constexpr int leastColumns = 4;
constexpr int gridHeight = 200;
constexpr int minimumColumnWidth = 90;
constexpr int rowSpacing = 8;
constexpr int modifierSpacing = 16;
constexpr int modifierTextSize = 12;

void setTextSize(QWidget* widget, int pixelSize) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

} // namespace

KeyPickerView::KeyPickerView(bool allowModifiers, QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_picker(allowModifiers) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true); // the popover's own background and edge (paintEvent)
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(stackSpacing);

    m_search = new QLineEdit(this);
    m_search->setObjectName("searchField");
    m_search->setPlaceholderText("Search keys...");
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &KeyPickerView::setSearchText);
    stack->addWidget(m_search);

    m_categoryBar = createCategoryBar();
    stack->addWidget(m_categoryBar, 0, Qt::AlignHCenter);
    m_scroll = createGrid();
    stack->addWidget(m_scroll);

    QWidget* modifierRow = nullptr;
    if (allowModifiers) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        stack->addWidget(divider);
        modifierRow = createModifierRow();
        stack->addWidget(modifierRow, 0, Qt::AlignHCenter);
    }

    // As wide as its widest part needs, and room for at least four columns of tiles.
    const QMargins margins = stack->contentsMargins();
    m_contentWidth = std::max({m_categoryBar->sizeHint().width(),
                               modifierRow != nullptr ? modifierRow->sizeHint().width() : 0,
                               gridWidth(leastColumns)});
    setFixedWidth(m_contentWidth + margins.left() + margins.right());
    refresh();
}

int KeyPickerView::gridWidth(int columns) const {
    const int spacing = std::max(0, m_grid->horizontalSpacing());
    return columns * minimumColumnWidth + (columns - 1) * spacing +
           m_scroll->verticalScrollBar()->sizeHint().width();
}

// Two rows of four segments, adjoining so that they read as one segmented control: one row of
// eight would make the popover twice as wide as the sheet it belongs to.
QWidget* KeyPickerView::createCategoryBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("categoryBar");
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_categories = new QButtonGroup(bar);
    m_categories->setExclusive(true);
    int index = 0;
    for (const core::KeyCategory category : core::allKeyCategories()) {
        // "&" would otherwise mark a shortcut letter ("Media & System").
        auto* segment = new QPushButton(toQString(core::title(category)).replace("&", "&&"), bar);
        segment->setAccessibleName(toQString(core::title(category)));
        segment->setCheckable(true);
        segment->setChecked(category == m_picker.selectedCategory());
        segment->setAutoDefault(true); // Return chooses the category, as Space does
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_categories->addButton(segment, static_cast<int>(category));
        grid->addWidget(segment, index / categoriesPerRow, index % categoriesPerRow);
        ++index;
    }
    connect(m_categories, &QButtonGroup::idClicked, this,
            [this](int id) { setSelectedCategory(static_cast<core::KeyCategory>(id)); });
    return bar;
}

QScrollArea* KeyPickerView::createGrid() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("keyGrid");
    scroll->setFixedHeight(gridHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes straight on to the tiles
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidgetResizable(true);
    m_gridContent = new QWidget(scroll);
    m_grid = new QGridLayout(m_gridContent);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setVerticalSpacing(rowSpacing);
    m_grid->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_gridContent);
    // The number of columns follows the width, so the grid is laid out again when it changes.
    scroll->viewport()->installEventFilter(this);
    return scroll;
}

QWidget* KeyPickerView::createModifierRow() {
    auto* row = new QWidget(this);
    row->setObjectName("modifierRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(modifierSpacing);
    auto* label = new QLabel("Modifiers:", row);
    setTextSize(label, modifierTextSize);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, SystemColors::secondaryLabel(palette()));
    label->setPalette(colors);
    layout->addWidget(label);
    layout->addWidget(createModifierBox(QStringLiteral("⌃"), &model::Modifiers::control));
    layout->addWidget(createModifierBox(QStringLiteral("⌥"), &model::Modifiers::option));
    layout->addWidget(createModifierBox(QStringLiteral("⇧"), &model::Modifiers::shift));
    layout->addWidget(createModifierBox(QStringLiteral("⌘"), &model::Modifiers::command));
    return row;
}

QCheckBox* KeyPickerView::createModifierBox(const QString& glyph, bool model::Modifiers::*field) {
    auto* box = new ModifierCheckBox(glyph, this);
    setTextSize(box, modifierTextSize);
    box->setFont(fontForSymbols(box->font(), glyph, 1.0)); // ⌃ and ⌥ draw small otherwise
    m_modifierBoxes.append(box);
    connect(box, &QCheckBox::toggled, this, [this, field](bool checked) {
        model::Modifiers modifiers = m_picker.chosenModifiers();
        modifiers.*field = checked;
        m_picker.setChosenModifiers(modifiers);
    });
    return box;
}

void KeyPickerView::popUp(QWidget* anchor, const QWidget* keepClear) {
    adjustSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QRect clear = keepClear != nullptr && keepClear->isVisible()
                            ? QRect(keepClear->mapToGlobal(QPoint(0, 0)), keepClear->size())
                            : QRect();
    const QScreen* screen = anchor->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen != nullptr ? screen->availableGeometry() : anchorRect;
    move(pickerPosition(anchorRect, anchor->window()->frameGeometry(), clear, size(), area));
    show();
    m_search->setFocus(Qt::PopupFocusReason);
}

void KeyPickerView::setSearchText(const QString& text) {
    if (m_search->text() != text) {
        m_search->setText(text); // comes back here through textChanged
        return;
    }
    m_picker.setSearchText(text.toStdString());
    refresh();
}

void KeyPickerView::setSelectedCategory(core::KeyCategory category) {
    m_picker.setSelectedCategory(category);
    if (QAbstractButton* segment = m_categories->button(static_cast<int>(category))) {
        segment->setChecked(true);
    }
    refresh();
}

bool KeyPickerView::isCategoryBarShown() const {
    return !m_categoryBar->isHidden();
}

void KeyPickerView::selectKey(model::KeyCode key) {
    emit keySelected(m_picker.selectKey(key));
    close();
}

void KeyPickerView::paintEvent(QPaintEvent*) {
    paintPopoverEdge(*this);
}

void KeyPickerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit dismissed();
}

bool KeyPickerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize &&
        columnCount() != m_columns) {
        rebuildTiles();
    }
    if (auto* tile = qobject_cast<KeyButton*>(watched)) {
        if (event->type() == QEvent::FocusIn) {
            m_scroll->ensureWidgetVisible(tile);
        } else if (event->type() == QEvent::KeyPress &&
                   tileKeyPress(*tile, static_cast<QKeyEvent&>(*event))) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// On a tile the arrow keys move through the grid, Return chooses the tile (as Space does), and
// typing goes on in the search field.
bool KeyPickerView::tileKeyPress(KeyButton& tile, QKeyEvent& event) {
    const qsizetype index = m_tiles.indexOf(&tile);
    qsizetype next = -1;
    switch (event.key()) {
    case Qt::Key_Left:
        next = index - 1;
        break;
    case Qt::Key_Right:
        next = index + 1;
        break;
    case Qt::Key_Up:
        next = index - m_columns;
        break;
    case Qt::Key_Down:
        next = index + m_columns;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tile.click();
        return true;
    default:
        if (!event.text().isEmpty() && event.text().at(0).isPrint() &&
            event.text() != QStringLiteral(" ")) {
            // Posted: the search rebuilds the tiles, this one among them, which is still
            // handling the key.
            m_search->setFocus(Qt::OtherFocusReason);
            QCoreApplication::postEvent(m_search, new QKeyEvent(QEvent::KeyPress, event.key(),
                                                                event.modifiers(), event.text()));
            return true;
        }
        return false;
    }
    if (next >= 0 && next < m_tiles.size()) {
        m_tiles[next]->setFocus(Qt::TabFocusReason);
    }
    return true;
}

// Tab goes from the search field through the categories and the tiles to the modifiers.
void KeyPickerView::orderTabs() {
    QList<QWidget*> chain{m_search};
    for (QAbstractButton* segment : m_categories->buttons()) {
        chain.append(segment);
    }
    for (KeyButton* tile : m_tiles) {
        chain.append(tile);
    }
    for (QCheckBox* box : m_modifierBoxes) {
        chain.append(box);
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

void KeyPickerView::refresh() {
    m_categoryBar->setHidden(m_picker.isSearching());
    std::vector<model::KeyCode> shown = m_picker.shownKeys();
    if (shown != m_shownKeys || m_tiles.isEmpty()) {
        m_shownKeys = std::move(shown);
        rebuildTiles();
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

void KeyPickerView::rebuildTiles() {
    // Deleted at once (not later) so that no stale tile can be clicked or found.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_columns = columnCount();
    // Equal columns across the whole width, each tile centred in its cell.
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        m_grid->setColumnStretch(column, 0);
        m_grid->setColumnMinimumWidth(column, 0);
    }
    for (int column = 0; column < m_columns; ++column) {
        m_grid->setColumnStretch(column, 1);
        m_grid->setColumnMinimumWidth(column, minimumColumnWidth);
    }
    int index = 0;
    for (const model::KeyCode key : m_shownKeys) {
        auto* tile = new KeyButton(
            key, [this, key] { selectKey(key); }, m_gridContent);
        tile->installEventFilter(this);
        m_grid->addWidget(tile, index / m_columns, index % m_columns, Qt::AlignCenter);
        m_tiles.append(tile);
        ++index;
    }
    orderTabs();
}

int KeyPickerView::columnCount() const {
    // One adaptive column description: as many columns of at least 90 points as fit.
    const int width = m_scroll->viewport()->width() > 0 && m_scroll->isVisible()
                          ? m_scroll->viewport()->width()
                          : m_contentWidth - m_scroll->verticalScrollBar()->sizeHint().width();
    const int spacing = std::max(0, m_grid->horizontalSpacing());
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

} // namespace velmora::ui
