/*
 * Turns a key press into an editor action and reports whether the key was used. The tests run in a
 * fixed order: the display switches, Escape and saving come first and work in both modes, a gate
 * then stops the rest while the UI is hidden, and keys that need a selected marker come last. The
 * work itself goes to objects held by reference, which must outlive this one. Between presses it
 * keeps the time of the last nudge, which decides whether the next one joins the same burst.
 */
#include "screens/editor/home_page_keyboard_part.h"

#include "editor/editing_document.h"
#include "editor/marker_gestures.h"
#include "screens/editor/editor_canvas.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/home_page_fullscreen_part.h"
#include "screens/editor/home_page_undo_mixin.h"
#include "screens/editor/second_screen_part.h"

#include <QKeyEvent>

namespace {

const QString kRemoved = QStringLiteral("Forma removida");
const QString kHiddenRefused = QStringLiteral("Forma oculta: mostre-a em Camadas para movê-la ou removê-la");

bool isNudgeKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

HomePageKeyboardPart::HomePageKeyboardPart(const EditorContext& context, PresentationControls& controls,
                                           ConfigSaver& config, MarkerGestures& gestures, HomePageUndoMixin& undo,
                                           HomePageFullscreenPart& presentation, EditorCanvas& canvas)
    : m_context(context), m_controls(controls), m_config(config), m_gestures(gestures), m_undo(undo),
      m_presentation(presentation), m_canvas(canvas)
{
}

void HomePageKeyboardPart::selectNeighbour(int direction)
{
    EditingDocument& document = m_context.document();
    const int count = document.shapeCount();
    if (count == 0)
        return;
    // With nothing selected the start lies just outside the list, so the first step lands on an
    // end: with 3 shapes, forward goes from -1 to 0 and backward from 3 to 2.
    int index = document.selectedIndex().value_or(direction > 0 ? -1 : count);
    for (int step = 0; step < count; ++step) {
        // In C++ the remainder of a negative number is not positive, so count is added back:
        // stepping backward from 0 with 3 shapes gives -1, then 2.
        index = ((index + direction) % count + count) % count;
        if (!document.shapeAt(index).isHidden) {
            document.select(index);
            return;
        }
    }
}

bool HomePageKeyboardPart::handleKeyPress(QKeyEvent* event)
{
    EditingDocument& document = m_context.document();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool editing = !m_presentation.isUiHidden();

    if (key == Qt::Key_F11 && shift && !ctrl) {
        // Without a second screen part the key falls through, and the next test toggles the
        // presentation here instead.
        if (SecondScreenPart* second = m_controls.secondScreen()) {
            second->toggle(false);
            return true;
        }
    }
    if (key == Qt::Key_F11 && !ctrl) {
        m_presentation.toggleUiHidden(!m_presentation.isUiHidden());
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (m_presentation.isUiHidden()) {
            m_presentation.toggleUiHidden(false);
            return true;
        }
        if (document.selectedIndex()) {
            document.select(std::nullopt);
            return true;
        }
        return false;
    }
    if (ctrl && key == Qt::Key_S) {
        m_config.saveConfig();
        return true;
    }
    if (!editing)
        return false;
    if (ctrl && key == Qt::Key_Z && !shift) {
        m_undo.undoLast();
        return true;
    }
    if (ctrl && (key == Qt::Key_Y || (key == Qt::Key_Z && shift))) {
        m_undo.redoLast();
        return true;
    }
    if (key == Qt::Key_Tab && !ctrl) {
        selectNeighbour(1);
        return true;
    }
    if (key == Qt::Key_Backtab && !ctrl) {
        selectNeighbour(-1);
        return true;
    }
    const auto selected = document.selectedIndex();
    // The index is checked before shapeAt reads it.
    if (!selected || ctrl || !document.isValidIndex(*selected))
        return false;
    const bool removeKey = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    if (document.shapeAt(*selected).isHidden && (removeKey || isNudgeKey(key))) {
        // A hidden marker takes no input; say so once per press, not per repeat.
        if (!event->isAutoRepeat())
            m_context.showNotice(kHiddenRefused);
        return true;
    }
    if (removeKey) {
        document.removeShape(*selected, true);
        m_context.showNotice(kRemoved, NoticeDuration::oneSecond);
        return true;
    }
    QPointF delta;
    const double step = shift ? document.gridSize() : 1.0;
    switch (key) {
    case Qt::Key_Left:
        delta = {-step, 0};
        break;
    case Qt::Key_Right:
        delta = {step, 0};
        break;
    case Qt::Key_Up:
        delta = {0, -step};
        break;
    case Qt::Key_Down:
        delta = {0, step};
        break;
    default:
        return false;
    }
    // The gap counts from the last nudge, repeats included: presses at 0, 500 and 1000 ms form one
    // burst, and one at 1700 ms starts another. Once the timer runs, a held key's repeats never
    // start a new one.
    const bool newBurst =
        !event->isAutoRepeat() && (!m_lastNudge.isValid() || m_lastNudge.elapsed() > kBurstGapMs);
    m_gestures.nudgeSelected(delta, newBurst || !m_lastNudge.isValid(), m_canvas.view());
    m_lastNudge.start();
    return true;
}
