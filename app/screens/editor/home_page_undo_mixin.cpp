#include "screens/editor/home_page_undo_mixin.h"

#include "editor/editing_document.h"
#include "screens/editor/home_page_host.h"

void HomePageUndoMixin::undoLast()
{
    if (m_host.document().undo().done)
        m_host.showNotice(QStringLiteral("Ação desfeita"), NoticeDuration::oneSecond);
}

void HomePageUndoMixin::redoLast()
{
    if (m_host.document().redo().done)
        m_host.showNotice(QStringLiteral("Ação refeita"), NoticeDuration::oneSecond);
}
