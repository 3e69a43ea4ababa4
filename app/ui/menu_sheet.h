#pragma once

#include "ui/bottom_sheet.h"
#include "ui/icons.h"

class QLabel;
class QPushButton;

// The title of a bottom sheet, in the one look of sheet titles (bold white,
// 18 logical pixels).
QLabel* sheetTitle(const QString& text, QWidget* parent);

// A bottom sheet offering a few actions: a title in the sheet title look and
// below it one entry per action, each an outlined button with an icon, a title
// and a subtitle. On a window wider than kWideWindow the sheet is at most
// kWideSheetMaxWidth wide and its content takes kWideContentFraction of that
// width, centred; otherwise both span the window. The content scrolls when
// the window is short.
class MenuSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int kWideWindow = 700;
    static constexpr int kWideSheetMaxWidth = 760;
    static constexpr qreal kWideContentFraction = 0.94;
    static constexpr int kSideMargin = 20;
    static constexpr int kBottomMargin = 20;
    static constexpr int kEntryMinHeight = 64;
    static constexpr int kEntryRadius = 14;
    static constexpr int kEntryIconSize = 28;

    // `windowWidth` is the width of the window the sheet opens over.
    MenuSheet(QWidget* anchor, qreal windowWidth, const QString& title);

    // Appends an entry; its accessible name is `title`. The caller connects
    // its clicked() signal.
    QPushButton* addEntry(icons::Icon icon, const QString& title, const QString& subtitle);

    QLabel* titleLabel() const { return m_title; }
    const QList<QPushButton*>& entries() const { return m_entries; }

private:
    QWidget* m_column;
    QLabel* m_title;
    QList<QPushButton*> m_entries;
};
