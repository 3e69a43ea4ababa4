/*
 * Builds the content before the sheet itself exists: newContent makes a named column inside an
 * outer widget, the base constructor receives that widget, and the MenuSheet constructor finds the
 * column again by name. The title goes into the column's layout first and addEntry appends below
 * it, so entries show in call order. The sheet's options and its content both depend on isWide for
 * the same window width and so have to be given the same answer.
 */
#include "ui/menu_sheet.h"

#include "ui/controls.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

BottomSheetOptions menuSheetOptions(bool wide)
{
    BottomSheetOptions options;
    options.background = QColor::fromRgba(theme::kSheetBackground);
    options.topRadius = theme::kSheetRadius;
    if (wide)
        options.maxWidth = MenuSheet::kWideSheetMaxWidth;
    return options;
}

// The content: a column, centred and narrowed on a wide window.
const QString kColumnName = QStringLiteral("menuSheetColumn");

QWidget* newContent(bool wide, qreal windowWidth)
{
    // Made without a parent, since it is an argument to the base constructor and the sheet cannot
    // own anything yet.
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(content);
    column->setObjectName(kColumnName);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(MenuSheet::kSideMargin, 4, MenuSheet::kSideMargin, MenuSheet::kBottomMargin);
    layout->setSpacing(12);
    if (wide) {
        // A window just over the wide limit can still be narrower than the sheet's maximum: 720
        // gives a column of 676, while 1000 is capped at 760 and gives 714.
        const int sheetWidth = std::min(int(windowWidth), MenuSheet::kWideSheetMaxWidth);
        column->setFixedWidth(int(sheetWidth * MenuSheet::kWideContentFraction));
        outer->addWidget(column, 0, Qt::AlignHCenter);
    } else {
        outer->addWidget(column);
    }
    return content;
}

bool isWide(qreal windowWidth)
{
    // A window of exactly kWideWindow still counts as narrow.
    return windowWidth > MenuSheet::kWideWindow;
}

} // namespace

QLabel* sheetTitle(const QString& text, QWidget* parent)
{
    return controls::label(text, 18, QFont::Bold, Qt::white, parent);
}

// m_column is looked up through content(), so the base class has to be constructed first. The
// column must stay a direct child under its name, because the pointer is used without a null
// check.
MenuSheet::MenuSheet(QWidget* anchor, qreal windowWidth, const QString& title)
    : BottomSheet(anchor, newContent(isWide(windowWidth), windowWidth), menuSheetOptions(isWide(windowWidth))),
      m_column(content()->findChild<QWidget*>(kColumnName, Qt::FindDirectChildrenOnly))
{
    // Keeps the scroll area itself from being a Tab stop, so focus goes to the entries.
    scrollArea()->setFocusPolicy(Qt::NoFocus);
    m_title = sheetTitle(title, m_column);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_column->layout()->addWidget(m_title);
}

QPushButton* MenuSheet::addEntry(icons::Icon icon, const QString& title, const QString& subtitle)
{
    auto* entry = new QPushButton(m_column);
    entry->setObjectName(QStringLiteral("sheetEntry"));
    // The button's own text stays empty, as its words are in child labels, so screen readers need
    // the name from here.
    entry->setAccessibleName(title);
    entry->setCursor(Qt::PointingHandCursor);
    // Lets Enter and Return press the entry that has the focus.
    entry->setAutoDefault(true);
    // The rules select by the object name set above; the two must change together.
    entry->setStyleSheet(QStringLiteral("QPushButton#sheetEntry { background: rgba(255, 255, 255, 0.04);"
                                        " border: 1px solid rgba(255, 255, 255, 0.10); border-radius: %1px; }"
                                        "QPushButton#sheetEntry:hover { background: rgba(255, 255, 255, 0.09); }"
                                        "QPushButton#sheetEntry:pressed { background: rgba(255, 255, 255, 0.14); }"
                                        "QPushButton#sheetEntry:focus { outline: none; border: 2px solid %2; }")
                             .arg(kEntryRadius)
                             .arg(style::accent()));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    auto* glyph = new QLabel(entry);
    // Drawn at the entry's pixel ratio: 28 logical pixels become 56 device pixels at ratio 2.
    glyph->setPixmap(
        icons::pixmap(icon, QColor::fromRgba(theme::kDialogTitle), kEntryIconSize, entry->devicePixelRatioF()));
    glyph->setFixedSize(kEntryIconSize, kEntryIconSize);
    row->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = controls::label(title, 15, QFont::DemiBold, Qt::white, entry);
    QLabel* subtitleLabel =
        controls::label(subtitle, 12.5, QFont::Normal, QColor::fromRgba(theme::kDialogBody), entry);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    for (QLabel* label : {glyph, titleLabel, subtitleLabel}) {
        // Without this the labels, not the button, would be under the pointer for presses.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }
    // QPushButton's size hint comes from its own text and icon and ignores the layout inside, so
    // the row's height is applied here: a row of 58 gets 64, one of 71 keeps 71.
    entry->setMinimumHeight(std::max(kEntryMinHeight, row->sizeHint().height()));
    m_column->layout()->addWidget(entry);
    m_entries.append(entry);
    return entry;
}
