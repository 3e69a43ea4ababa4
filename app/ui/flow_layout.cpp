/*
 * Measures and places with one routine: heightForWidth runs arrange as a dry run on a rectangle of
 * no height, and setGeometry runs it again to move the items. Both passes thus break lines alike,
 * and the height announced is the height used. Items are kept in the order they were added and
 * belong to the layout until takeAt hands one out.
 */
#include "ui/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing, Lines lines) : QLayout(parent), m_gap(spacing), m_lines(lines)
{
    // The measuring and placing code adds no margins, so they have to be zero.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt removes the item before it is deleted, and its null on an empty list ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end is
    // normal input.
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The first shown item adds no gap: widths 30 and 50 with a gap of 8 give 30, then 88.
        width += item->sizeHint().width() + (width > 0 ? m_gap : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown.push_back(item);
    int y = rect.y();
    size_t lineStart = 0;
    while (lineStart < shown.size()) {
        // Take as many items as fit on this line (at least one).
        size_t lineEnd = lineStart;
        int lineWidth = 0;
        int lineHeight = 0;
        while (lineEnd < shown.size()) {
            const QSize hint = shown[lineEnd]->sizeHint();
            const int grown = lineWidth + (lineEnd > lineStart ? m_gap : 0) + hint.width();
            // The first item skips this test; otherwise one wider than the rectangle would never
            // be taken and the outer loop would not end. At width 100 and gap 10, items of 40, 40
            // and 30 grow the line to 40, 90 and 130, so the third wraps.
            if (lineEnd > lineStart && grown > rect.width())
                break;
            lineWidth = grown;
            lineHeight = std::max(lineHeight, hint.height());
            ++lineEnd;
        }
        if (apply) {
            int x = rect.x();
            // The lower bound of 0 keeps a line wider than the rectangle starting at its left
            // edge.
            if (m_lines == Lines::centred)
                x += std::max(0, (rect.width() - lineWidth) / 2);
            else if (m_lines == Lines::right)
                x += std::max(0, rect.width() - lineWidth);
            for (size_t i = lineStart; i < lineEnd; ++i) {
                QSize hint = shown[i]->sizeHint();
                hint.setWidth(std::min(hint.width(), std::max(0, rect.width())));
                // Lower items are centred in the line: a height of 20 in a line of 30 starts 5
                // down.
                shown[i]->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
                x += hint.width() + m_gap;
            }
        }
        y += lineHeight;
        lineStart = lineEnd;
        // Gaps go between lines, so the last adds none and an empty layout has height 0.
        if (lineStart < shown.size())
            y += m_gap;
    }
    return y - rect.y();
}
