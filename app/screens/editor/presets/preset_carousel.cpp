/*
 * Turns a row of pages by keeping two positions: the whole page being headed for (m_page) and the
 * fractional one on screen (m_offset). Arrows, wheel, focus changes and finished swipes all end in
 * setCurrentPage(), which clamps the page and either animates the offset or sets it at once. Every
 * offset change passes through setOffset() to placePages(), which moves the page widgets. Mouse
 * input comes both from the carousel's own handlers and from an event filter on the pages and
 * their descendants, and both feed press(), move() and release().
 */
#include "screens/editor/presets/preset_carousel.h"

#include "ui/icons.h"
#include "ui/style.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

const QString kPreviousTip = QStringLiteral("Anterior");
const QString kNextTip = QStringLiteral("Próximo");

QToolButton* arrowButton(QChar glyph, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(PresetCarousel::kArrowSize, PresetCarousel::kArrowSize);
    // Reachable by Tab, but a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setFont(QFont(QStringLiteral("Sans"), 20, QFont::Bold));
    button->setStyleSheet(style::overlayRoundButton(20));
    return button;
}

} // namespace

PresetCarousel::PresetCarousel(QWidget* parent)
    : QWidget(parent), m_previous(arrowButton(QChar(0x2039), kPreviousTip, this)),
      m_next(arrowButton(QChar(0x203A), kNextTip, this)), m_animation(new QVariantAnimation(this))
{
    m_previous->setObjectName(QStringLiteral("carouselPrevious"));
    m_next->setObjectName(QStringLiteral("carouselNext"));
    m_animation->setDuration(int(kPageAnimation.count()));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toDouble()); });
    connect(m_previous, &QToolButton::clicked, this, &PresetCarousel::previous);
    connect(m_next, &QToolButton::clicked, this, &PresetCarousel::next);
    // With no pages yet, this disables both arrows.
    updateArrows();
}

// The event filter goes onto the descendants that exist at this moment, so a page should be filled
// before it is added for swipes and focus changes to be noticed on all its children.
void PresetCarousel::addPage(QWidget* page)
{
    page->setParent(this);
    page->installEventFilter(this);
    for (QWidget* child : page->findChildren<QWidget*>())
        child->installEventFilter(this);
    // setParent() hides a widget, so the page has to be shown again.
    page->show();
    m_pages.push_back(page);
    placePages();
    updateArrows();
}

QWidget* PresetCarousel::page(int index) const
{
    return index >= 0 && index < count() ? m_pages[size_t(index)] : nullptr;
}

void PresetCarousel::setCurrentPage(int page, bool animated)
{
    // Without pages the upper bound is max(0, -1) = 0, which keeps the clamp range valid and the
    // target at 0.
    const int target = std::clamp(page, 0, std::max(0, count() - 1));
    const bool changed = target != m_page;
    m_page = target;
    // A turn still running would go on overwriting the offset set below.
    m_animation->stop();
    if (animated && isVisible()) {
        // Starting from the offset on screen lets a turn begun in mid-animation or after a drag go
        // on without a jump. Both ends must be doubles, as values of different types are not
        // interpolated.
        m_animation->setStartValue(m_offset);
        m_animation->setEndValue(double(target));
        m_animation->start();
    } else {
        setOffset(target);
    }
    updateArrows();
    if (changed)
        Q_EMIT pageChanged(m_page);
}

void PresetCarousel::next()
{
    setCurrentPage(m_page + 1);
}

void PresetCarousel::previous()
{
    setCurrentPage(m_page - 1);
}

double PresetCarousel::pageWidth() const
{
    // At least 1, because move() divides by it.
    return std::max(1.0, width() * kViewportFraction);
}

void PresetCarousel::setOffset(double offset)
{
    m_offset = offset;
    placePages();
}

void PresetCarousel::placePages()
{
    const double w = pageWidth();
    // At width 1000 a page takes 920 and left is 40. At offset 0, page 0 covers 908 pixels from x
    // = 46 and page 1 starts at 966, so 34 pixels of it peek in.
    const double left = (width() - w) / 2;
    for (int i = 0; i < count(); ++i) {
        const double x = left + (i - m_offset) * w;
        m_pages[size_t(i)]->setGeometry(
            QRect(int(std::round(x + kPageGap / 2.0)), 0, std::max(1, int(std::round(w)) - kPageGap), height()));
    }
    const int y = (height() - kArrowSize) / 2;
    m_previous->move(4, y);
    m_next->move(width() - kArrowSize - 4, y);
    // Pages added after the buttons are stacked above them, so the buttons are lifted again to
    // stay visible and clickable.
    m_previous->raise();
    m_next->raise();
}

void PresetCarousel::updateArrows()
{
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < count() - 1);
}

void PresetCarousel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePages();
}

// Positions are global because the pages move under the pointer during a drag, which would shift
// local coordinates. The offset kept here can be fractional when the press lands in mid-animation;
// that animation runs on until a drag starts.
void PresetCarousel::press(QPointF globalPosition)
{
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = globalPosition;
    m_pressOffset = m_offset;
}

bool PresetCarousel::move(QPointF globalPosition)
{
    if (!m_pressed)
        return false;
    const double dx = globalPosition.x() - m_pressPosition.x();
    // Once begun, a drag lasts until the release, even if the pointer returns to where it started.
    if (!m_dragging && std::abs(dx) > kDragStart) {
        m_dragging = true;
        m_animation->stop();
    }
    if (m_dragging)
        setOffset(std::clamp(m_pressOffset - dx / pageWidth(), -0.3, count() - 0.7));
    return m_dragging;
}

// Returns true only when a drag has ended, which tells the event filter to swallow the release.
bool PresetCarousel::release(QPointF globalPosition)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    if (!m_dragging)
        return false;
    m_dragging = false;
    const double dx = globalPosition.x() - m_pressPosition.x();
    // The target counts from the page nearest to the offset at the press, so one swipe moves one
    // page however long it is. With pages 920 wide the threshold is 138 pixels: from page 1, a
    // drag of 150 to the left goes to page 2, and one of 100 slides back to page 1.
    int target = int(std::round(m_pressOffset));
    if (dx < -kSwipeFraction * pageWidth())
        ++target;
    else if (dx > kSwipeFraction * pageWidth())
        --target;
    setCurrentPage(target);
    return true;
}

bool PresetCarousel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_previous && watched != m_next) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press that a child ignores travels up through its parents and can arrive here more
            // than once. That does no harm, since press() just records the same position again.
            if (mouse->button() == Qt::LeftButton)
                press(mouse->globalPosition());
            break;
        }
        case QEvent::MouseMove:
            // The result is not used: the widget under the pointer still gets its move events
            // during a swipe.
            move(static_cast<QMouseEvent*>(event)->globalPosition());
            break;
        case QEvent::MouseButtonRelease:
            // A release that ends a swipe is not a click on the page.
            if (release(static_cast<QMouseEvent*>(event)->globalPosition()))
                return true;
            break;
        case QEvent::FocusIn:
            // The keyboard never works on a page out of sight: the page that
            // takes the focus other than by a click is shown.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                break;
            for (int i = 0; i < count(); ++i) {
                QWidget* page = m_pages[size_t(i)];
                if (page == watched || page->isAncestorOf(qobject_cast<QWidget*>(watched))) {
                    // Calling it for the current page would restart a turn already on its way
                    // there.
                    if (i != m_page)
                        setCurrentPage(i);
                    break;
                }
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PresetCarousel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press(event->globalPosition());
    event->accept();
}

void PresetCarousel::mouseMoveEvent(QMouseEvent* event)
{
    move(event->globalPosition());
    event->accept();
}

void PresetCarousel::mouseReleaseEvent(QMouseEvent* event)
{
    release(event->globalPosition());
    event->accept();
}

void PresetCarousel::wheelEvent(QWheelEvent* event)
{
    // A sideways scroll (or Shift with the wheel) turns the pages.
    const QPoint delta = event->angleDelta();
    const int sideways = delta.x() != 0 ? delta.x() : ((event->modifiers() & Qt::ShiftModifier) ? delta.y() : 0);
    if (sideways == 0) {
        // An ignored event goes on to the parent, so plain vertical scrolling still reaches a
        // scroll area around the carousel.
        event->ignore();
        return;
    }
    // Only the sign counts: one wheel event turns one page, whatever the size of its delta.
    if (sideways < 0)
        next();
    else
        previous();
    event->accept();
}
