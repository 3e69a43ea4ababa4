#pragma once

#include <QSizeF>

class QPainter;

// Paints the alignment grid over the whole area, anti-aliased.
class GridPainter {
public:
    explicit GridPainter(double spacing) : m_spacing(spacing) {}

    void paint(QPainter& painter, QSizeF size) const;

    // Only a change of spacing needs a repaint.
    bool shouldRepaint(const GridPainter& previous) const { return previous.m_spacing != m_spacing; }

    double spacing() const { return m_spacing; }

private:
    double m_spacing;
};
