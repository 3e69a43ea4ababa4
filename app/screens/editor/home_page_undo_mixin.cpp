/*
 * Steps the editing document one change back or forward and shows a one-second notice only when
 * the document reports it done.
 */
#include "screens/editor/home_page_undo_mixin.h"

#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"

void HomePageUndoMixin::undoLast()
{
    if (m_context.document().undo().done)
        m_context.showNotice(QStringLiteral("Ação desfeita"), NoticeDuration::oneSecond);
}

void HomePageUndoMixin::redoLast()
{
    if (m_context.document().redo().done)
        m_context.showNotice(QStringLiteral("Ação refeita"), NoticeDuration::oneSecond);
}
