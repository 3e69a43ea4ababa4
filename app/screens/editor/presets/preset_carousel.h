#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <vector>

class QToolButton;
class QVariantAnimation;

// A row of pages shown one at a time, each 92 % of the width so the
// neighbours peek in at the edges. A swipe (a horizontal drag) or an arrow
// button moves one page, animated; the arrows are enabled only where there is
// a page to go to, and always follow the page shown. A page that takes the
// focus other than by a click (Tab) is brought into view.
class PresetCarousel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kViewportFraction = 0.92;
    static constexpr std::chrono::milliseconds kPageAnimation{220};
    static constexpr int kPageGap = 12;
    static constexpr int kArrowSize = 40;
    // A drag farther than this fraction of a page moves to the next one.
    static constexpr double kSwipeFraction = 0.15;
    static constexpr int kDragStart = 10;

    explicit PresetCarousel(QWidget* parent = nullptr);

    // Appends a page; the carousel takes ownership.
    void addPage(QWidget* page);
    int count() const { return int(m_pages.size()); }
    QWidget* page(int index) const;
    // The page shown (or being moved to).
    int currentPage() const { return m_page; }
    // Shows `page` (clamped to the pages), animated or at once; emits
    // pageChanged() when it differs.
    void setCurrentPage(int page, bool animated = true);
    void next();
    void previous();

    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    // The position shown, in pages (fractional while moving).
    double offset() const { return m_offset; }
    // The width of one page.
    double pageWidth() const;

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void placePages();
    void updateArrows();
    void setOffset(double offset);
    void press(QPointF globalPosition);
    bool move(QPointF globalPosition);
    bool release(QPointF globalPosition);

    std::vector<QWidget*> m_pages;
    int m_page = 0;
    double m_offset = 0;
    QToolButton* m_previous;
    QToolButton* m_next;
    QVariantAnimation* m_animation;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    double m_pressOffset = 0;
};
