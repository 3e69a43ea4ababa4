#include "ui/modal_overlay.h"

#include "ui/notices.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(QColor background, int radius, Corners corners, QWidget* parent)
    : QWidget(parent), m_background(background), m_radius(radius), m_corners(corners)
{
    setAttribute(Qt::WA_StyledBackground, false);
    // The panel is painted here; children draw on top of it.
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    const QRectF r = rect();
    QPainterPath path;
    if (m_corners == Corners::all) {
        path.addRoundedRect(r, m_radius, m_radius);
    } else {
        // Round the top corners only: extend the rounded shape below the bottom edge.
        path.addRoundedRect(r.adjusted(0, 0, 0, m_radius), m_radius, m_radius);
    }
    painter.drawPath(path);
}

ModalOverlay::ModalOverlay(QWidget* anchor, RoundedPanel* panel)
    : QWidget(anchor ? anchor->window() : nullptr), m_panel(panel)
{
    Q_ASSERT(parentWidget());
    m_panel->setParent(this);
    // Focus by click or from code (keys then reach it), never by Tab: the
    // overlay shows no focus of its own.
    setFocusPolicy(Qt::ClickFocus);
    parentWidget()->installEventFilter(this);
    m_focusFollower =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
    hide();
}

ModalOverlay::~ModalOverlay()
{
    // Deleting the children (in ~QWidget, after this) moves the focus, and the
    // application reports it while this object is no longer a ModalOverlay.
    disconnect(m_focusFollower);
}

void ModalOverlay::open()
{
    m_previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    relayout();
    show();
    raise();
    // A notice stays readable above sheets and dialogs.
    if (auto* notices = parentWidget()->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly);
        notices && notices->isVisible()) {
        notices->raise();
        notices->reposition();
    }
    if (m_initialFocus && m_panel->isAncestorOf(m_initialFocus))
        m_initialFocus->setFocus(Qt::PopupFocusReason);
    else if (!m_panel->focusWidget() || !m_panel->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::PopupFocusReason);
}

void ModalOverlay::finish(const QVariant& result)
{
    if (m_finished)
        return;
    m_finished = true;
    hide();
    if (auto* notices = parentWidget()->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly);
        notices && notices->isVisible())
        notices->reposition();
    if (m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT finished(result);
    deleteLater();
}

void ModalOverlay::relayout()
{
    m_panel->setGeometry(panelRect(rect()));
    if (auto* notices = parentWidget()->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly);
        notices && notices->isVisible() && isVisible())
        notices->reposition();
}

bool ModalOverlay::isTopmost() const
{
    const QObjectList& siblings = parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* overlay = qobject_cast<ModalOverlay*>(*it);
        if (overlay && overlay->isVisible() && !overlay->isFinished())
            return overlay == this;
    }
    return false;
}

void ModalOverlay::keepFocusInside(QWidget* now)
{
    if (m_finished || !isVisible() || !now || now == this || isAncestorOf(now))
        return;
    if (now->window() != window() || !isTopmost())
        return;
    // Input belongs to the topmost modal surface; anything underneath waits.
    // Notices and other overlays that take no focus are not affected.
    setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(theme::kScrim));
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    m_pressedOutside = !m_panel->geometry().contains(event->position().toPoint());
    event->accept();
}

void ModalOverlay::focusInEvent(QFocusEvent* event)
{
    QWidget* inside = m_panel->focusWidget();
    if (event->reason() == Qt::MouseFocusReason && inside && inside->isVisible() && inside->isEnabled()) {
        inside->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::focusInEvent(event);
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const bool outside = !m_panel->geometry().contains(event->position().toPoint());
    if (m_pressedOutside && outside && m_dismissOnTapOutside)
        dismiss();
    m_pressedOutside = false;
    event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_dismissOnTapOutside)
            dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

bool takesTabFocus(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() &&
           w->isEnabled();
}

} // namespace

bool ModalOverlay::focusNextPrevChild(bool next)
{
    QWidget* from = QApplication::focusWidget();
    if (m_finished || !from || (from != this && !isAncestorOf(from)))
        return QWidget::focusNextPrevChild(next);
    const auto step = [next](QWidget* w) { return next ? w->nextInFocusChain() : w->previousInFocusChain(); };
    // The next stop anywhere in the window: inside the panel, Qt moves there
    // itself.
    QWidget* w = step(from);
    while (w && w != from && !takesTabFocus(w))
        w = step(w);
    if (w && w != from && m_panel->isAncestorOf(w))
        return QWidget::focusNextPrevChild(next);
    // The chain leaves the panel: follow it round to the panel's next stop.
    while (w && w != from && !(m_panel->isAncestorOf(w) && takesTabFocus(w)))
        w = step(w);
    if (w && w != from)
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}
