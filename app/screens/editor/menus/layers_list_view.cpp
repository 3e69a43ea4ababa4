/*
 * Turns mouse and keyboard input on the layers list into actionTriggered signals, while the
 * delegate does the painting. Hit tests use the delegate's static geometry fed with visualRect(),
 * so a click lands on the button that was painted there. Hover and press are held twice, here to
 * know which rows to repaint and in the delegate for drawing, so both copies must change together.
 * The view also sizes itself from a window that it watches through an event filter.
 */
#include "screens/editor/menus/layers_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

LayersListView::LayersListView(QWidget* parent) : QListView(parent), m_delegate(new LayersRowDelegate(this))
{
    setItemDelegate(m_delegate);
    // Holds because sizeHint() gives each row the same height; the view can then measure one row
    // instead of the whole list.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Per-pixel scrolling counts steps in pixels, so one step is half a row: 52 / 2 = 26.
    verticalScrollBar()->setSingleStep(LayersRowDelegate::kRowHeight / 2);
}

void LayersListView::followWindowHeight(QWidget* window, double fraction, std::function<int()> room)
{
    // The previous window is released first, so only one window drives the height. m_window is a
    // QPointer and reads as null if that window was deleted meanwhile.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_heightFraction = fraction;
    m_room = std::move(room);
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    fitHeight();
}

void LayersListView::fitHeight()
{
    if (!m_window)
        return;
    const int preferred = std::max(0, int(m_window->height() * m_heightFraction));
    int height = preferred;
    // The room caps the preferred height but cannot push it below one row. With a 1000 pixel
    // window and a fraction of 0.4, preferred is 400: a room of 300 gives 300, a room of 20 gives
    // 52.
    if (m_room)
        height = std::max(std::min(preferred, m_room()), std::min(preferred, LayersRowDelegate::kRowHeight));
    setFixedHeight(height);
}

QRect LayersListView::actionRect(int row, LayerAction action) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    return LayersRowDelegate::actionRect(visualRect(model()->index(row, 0)), action);
}

void LayersListView::updateRow(int row)
{
    if (model() && row >= 0 && row < model()->rowCount())
        viewport()->update(visualRect(model()->index(row, 0)));
}

void LayersListView::setHover(int row, std::optional<LayerAction> action)
{
    const int old = m_hoverRow;
    m_hoverRow = row;
    m_delegate->setHover(row, action);
    // Repainted even when the row stays the same, since the hovered action inside it may have
    // changed. updateRow() ignores -1.
    updateRow(old);
    if (row != old)
        updateRow(row);
}

void LayersListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressedRow = index.row();
    m_pressedAction = LayersRowDelegate::actionAt(visualRect(index), event->position().toPoint());
    m_delegate->setPressed(m_pressedRow, m_pressedAction);
    // A press beside the actions, such as in the gap between two cards, has a row but no action:
    // the keyboard position stays and the release reports nothing.
    if (m_pressedAction) {
        m_delegate->setFocusAction(*m_pressedAction);
        setCurrentIndex(index);
    }
    updateRow(m_pressedRow);
    event->accept();
}

void LayersListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        setHover(-1, std::nullopt);
    else
        setHover(index.row(), LayersRowDelegate::actionAt(visualRect(index), pos));
    event->accept();
}

void LayersListView::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = m_pressedRow;
    const std::optional<LayerAction> pressed = m_pressedAction;
    // Cleared before the signal goes out, so a slot that changes the list finds no press left
    // over.
    m_pressedRow = -1;
    m_pressedAction.reset();
    m_delegate->setPressed(-1, std::nullopt);
    updateRow(row);
    event->accept();
    if (event->button() != Qt::LeftButton || row < 0 || !pressed)
        return;
    // Acts only when released over what was pressed.
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index.row() == row && LayersRowDelegate::actionAt(visualRect(index), pos) == pressed)
        Q_EMIT actionTriggered(row, *pressed);
}

void LayersListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click of a double click is one more click on the same thing.
    mousePressEvent(event);
}

void LayersListView::keyPressEvent(QKeyEvent* event)
{
    const int rows = model() ? model()->rowCount() : 0;
    if (rows > 0 && !currentIndex().isValid())
        setCurrentIndex(model()->index(0, 0));
    const int action = int(m_delegate->focusAction());
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // Clamped, not wrapped: Left on the label (0) and Right on the last button (8) stay where
        // they are.
        m_delegate->setFocusAction(LayerAction(std::clamp(action + step, 0, kLayerActionCount - 1)));
        updateRow(currentIndex().row());
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Auto-repeat is skipped, so a held key triggers its action once instead of, say,
        // duplicating a marker again and again.
        if (currentIndex().isValid() && !event->isAutoRepeat())
            Q_EMIT actionTriggered(currentIndex().row(), m_delegate->focusAction());
        event->accept();
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void LayersListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void LayersListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool LayersListView::viewportEvent(QEvent* event)
{
    // No mouse move follows a Leave, so without this the last hovered row would stay lit.
    if (event->type() == QEvent::Leave)
        setHover(-1, std::nullopt);
    return QListView::viewportEvent(event);
}

bool LayersListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        fitHeight();
    return QListView::eventFilter(watched, event);
}
