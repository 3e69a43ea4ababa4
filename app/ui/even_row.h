#pragma once

#include <QWidget>
#include <optional>
#include <vector>

// A row of equal items spread over its width and centred: each item is as
// wide as `sizer` says for the row's width and the spacing, and `itemHeight`
// high (square when no height is given). On a width too narrow for all of
// them at their smallest they wrap into balanced rows, each as wide as the
// others, instead of running off the edge; the row grows as tall as its rows.
class EvenRow : public QWidget {
    Q_OBJECT
public:
    using Sizer = double (*)(double available, double spacing);

    EvenRow(Sizer sizer, double minItem, double maxItem, int spacing, std::optional<int> itemHeight,
            QWidget* parent = nullptr);

    // Adds `item` (made a child of the row) after the others.
    void add(QWidget* item);
    int count() const { return int(m_items.size()); }
    // Fewest rows whose items fit `width` at their smallest, balanced.
    int rowsFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight() const;
    int span(double item, int n) const;

    Sizer m_sizer;
    double m_minItem;
    double m_maxItem;
    int m_spacing;
    std::optional<int> m_itemHeight;
    std::vector<QWidget*> m_items;
};
