#pragma once

#include <QLayout>
#include <vector>

// Lays its items out in lines at their preferred sizes; a line wraps when the
// next item would not fit (a line always takes at least one item). Hidden
// items take no room. Each line
// sits at the left, is centred or sits at the right; an item wider than the
// layout is narrowed to its width. The height follows the width (height for
// width), so a scroll area or a column above it gives it the room it needs.
class FlowLayout : public QLayout {
public:
    enum class Lines { left, centred, right };

    FlowLayout(QWidget* parent, int spacing, Lines lines = Lines::left);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // All items on one line.
    QSize sizeHint() const override;
    // The largest single item.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` when `apply` is set; returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_gap;
    Lines m_lines;
};
