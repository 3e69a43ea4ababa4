/*
 * Places a panel along the bottom edge and lets the pointer drag it down. The panel's vertical
 * layout holds a scroll area with the content and, below it, an optional footer. panelRect()
 * derives the geometry from their heights, the options and m_dragOffset, so a drag move, a new
 * footer or a layout request caught by eventFilter() is followed by relayout().
 */
#include "ui/bottom_sheet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QWidget* newColumn(int margin, int spacing)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, 0, margin, margin);
    layout->setSpacing(spacing);
    return content;
}

} // namespace

BottomSheet::BottomSheet(QWidget* anchor, QWidget* content, const BottomSheetOptions& options)
    : ModalOverlay(anchor, new RoundedPanel(options.background, options.topRadius, RoundedPanel::Corners::top)),
      m_options(options), m_content(content)
{
    setDismissOnTapOutside(options.dismissOnTapOutside);
    auto* layout = new QVBoxLayout(panel());
    // Keep the content clear of the rounded corners.
    layout->setContentsMargins(0, options.topRadius, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(panel());
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    // setWidget() makes the content a child of the viewport, which is how the sheet comes to own
    // it; a column from newColumn() has no parent until here.
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll);
    // Follow the content's size as it is rebuilt.
    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
}

BottomSheet::BottomSheet(QWidget* anchor, int margin, int spacing, const BottomSheetOptions& options)
    : BottomSheet(anchor, newColumn(margin, spacing), options)
{
}

QVBoxLayout* BottomSheet::column() const
{
    return qobject_cast<QVBoxLayout*>(m_content->layout());
}

void BottomSheet::setFooter(QWidget* footer)
{
    if (m_footer) {
        m_footer->removeEventFilter(this);
        // Deletion waits for the event loop, so a button inside the old footer can replace it from
        // its own click handler.
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        footer->setParent(panel());
        panel()->layout()->addWidget(footer);
        footer->installEventFilter(this);
        // setParent() hides a widget, and a layout gives hidden ones no room.
        footer->show();
    }
    if (isVisible())
        relayout();
}

// With a 400 x 800 area, the default fraction allows 450. A top margin of 20, content of 300 and a
// footer of 60 give 380; content of 600 is cut to 450 and scrolls. In an area 100 high the limit
// is 56, yet margin and footer still get their 80.
QRect BottomSheet::panelRect(const QRect& area) const
{
    int width = area.width();
    if (m_options.maxWidth)
        width = std::min(width, *m_options.maxWidth);
    const int maxHeight = int(area.height() * m_options.maxHeightFraction);
    const int margins = panel()->layout() ? panel()->layout()->contentsMargins().top() : 0;
    int contentHeight = m_content->heightForWidth(width);
    // A negative result means the content's height does not depend on its width.
    if (contentHeight < 0)
        contentHeight = m_content->sizeHint().height();
    contentHeight = std::clamp(contentHeight, m_content->minimumHeight(), m_content->maximumHeight());
    int footerHeight = 0;
    if (m_footer) {
        footerHeight = m_footer->heightForWidth(width);
        if (footerHeight < 0)
            footerHeight = m_footer->sizeHint().height();
    }
    // The footer is never cut: on a window too low for both, the content's
    // part shrinks (it scrolls) and the footer keeps its height.
    const int height = std::max(std::clamp(contentHeight + margins + footerHeight, 0, maxHeight),
                                std::min(margins + footerHeight, area.height()));
    const int left = area.left() + (area.width() - width) / 2;
    // QRect::bottom() is the last row inside, hence the + 1: an 800 high area at 0 puts a 380 high
    // sheet at 420. The drag offset moves the sheet down without shrinking it.
    return QRect(left, area.bottom() + 1 - height + int(m_dragOffset), width, height);
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (panel()->geometry().contains(pos.toPoint()) && m_options.dismissOnDragDown) {
        m_dragging = true;
        m_dragStartY = pos.y();
        m_lastY = pos.y();
        m_lastTimestamp = event->timestamp();
        m_velocity = 0;
        m_dragOffset = 0;
        event->accept();
        return;
    }
    ModalOverlay::mousePressEvent(event);
}

void BottomSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        ModalOverlay::mouseMoveEvent(event);
        return;
    }
    const qreal y = event->position().y();
    const quint64 dt = event->timestamp() - m_lastTimestamp;
    // Two moves with the same timestamp keep the previous speed instead of dividing by zero. 12
    // pixels in 16 ms make 750 per second.
    if (dt > 0)
        m_velocity = (y - m_lastY) * 1000.0 / qreal(dt);
    m_lastY = y;
    m_lastTimestamp = event->timestamp();
    // An upward drag leaves the sheet at rest, as the offset cannot go below 0.
    m_dragOffset = std::max<qreal>(0, y - m_dragStartY);
    relayout();
    event->accept();
}

void BottomSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        ModalOverlay::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    const qreal offset = m_dragOffset;
    const qreal height = panel()->height();
    m_dragOffset = 0;
    event->accept();
    // A 400 high sheet closes after more than 120 pixels; a shorter drag closes it only if the
    // last measured speed was above the fling limit.
    if (offset > height * kDragDismissFraction || (offset > 0 && m_velocity > kFlingVelocity)) {
        dismiss();
        return;
    }
    relayout();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_content || watched == m_scroll->viewport() || (m_footer && watched == m_footer)) &&
        event->type() == QEvent::LayoutRequest && isVisible())
        relayout();
    return ModalOverlay::eventFilter(watched, event);
}
