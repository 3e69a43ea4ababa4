/*
 * Lays out its items by hand, without a QLayout. Each resize picks the number of rows, fixes the
 * widget's height to match, then computes one item size and places every item. Items therefore get
 * their geometry only in resizeEvent, and one added later waits for the next resize.
 */
#include "ui/even_row.h"

#include <algorithm>
#include <cmath>

EvenRow::EvenRow(Sizer sizer, double minItem, double maxItem, int spacing, std::optional<int> itemHeight,
                 QWidget* parent)
    : QWidget(parent), m_sizer(sizer), m_minItem(minItem), m_maxItem(maxItem), m_spacing(spacing),
      m_itemHeight(itemHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rowHeight());
}

void EvenRow::add(QWidget* item)
{
    if (item->parentWidget() != this)
        item->setParent(this);
    m_items.push_back(item);
}

QSize EvenRow::sizeHint() const
{
    return {span(m_maxItem, count()), rowHeight()};
}

QSize EvenRow::minimumSizeHint() const
{
    // Room for one item is enough, since the rest can wrap below it.
    return {int(std::ceil(m_minItem)), rowHeight()};
}

int EvenRow::rowHeight() const
{
    return m_itemHeight.value_or(int(std::ceil(m_maxItem)));
}

int EvenRow::span(double item, int n) const
{
    return int(std::ceil(item * n + m_spacing * std::max(0, n - 1)));
}

int EvenRow::rowsFor(int width) const
{
    const int n = std::max(1, count());
    int columns = n;
    // Seven items of at least 40 with spacing 8 in a width of 200: five need 232, four need 184,
    // so four columns and two rows. One column is the floor, however narrow the width.
    while (columns > 1 && span(m_minItem, columns) > width)
        --columns;
    return (n + columns - 1) / columns;
}

void EvenRow::resizeEvent(QResizeEvent*)
{
    const int n = count();
    if (n == 0)
        return;
    const int rows = rowsFor(width());
    // Evens out the rows: nine items of which seven would fit make two rows of 5 and 4, not 7 and
    // 2.
    const int columns = (n + rows - 1) / rows;
    // As tall as its rows: a change of height lays the parent out again.
    if (const int height = rows * rowHeight() + (rows - 1) * m_spacing; height != this->height())
        setFixedHeight(height);
    // One row: the owner's sizing rule; wrapped rows share the width alike.
    const double item = rows == 1 ? m_sizer(width(), m_spacing)
                                  : std::clamp((width() - m_spacing * double(columns - 1)) / double(columns),
                                               m_minItem, m_maxItem);
    const double itemHeight = m_itemHeight ? double(*m_itemHeight) : item;
    for (int row = 0; row < rows; ++row) {
        const int first = row * columns;
        const int inRow = std::min(columns, n - first);
        const double total = item * inRow + m_spacing * double(inRow - 1);
        const double left = std::max(0.0, (width() - total) / 2.0);
        // Items smaller than the row height are centred in it.
        const int top = row * (rowHeight() + m_spacing) + int(std::lround((rowHeight() - itemHeight) / 2.0));
        for (int i = 0; i < inRow; ++i) {
            const double x = left + double(i) * (item + m_spacing);
            // Both edges are rounded, not the width, so rounding errors do not add up along the
            // row: x 10.4 and width 40.3 give edges 10 and 51.
            const int x0 = int(std::lround(x));
            m_items[size_t(first + i)]->setGeometry(x0, top, int(std::lround(x + item)) - x0,
                                                    int(std::lround(itemHeight)));
        }
    }
}
