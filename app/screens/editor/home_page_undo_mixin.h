#pragma once

#include "screens/editor/editor_context.h"

// Undo and redo on the editor page, with their notices.
class HomePageUndoMixin {
public:
    explicit HomePageUndoMixin(const EditorContext& context) : m_context(context) {}

    // Takes the latest change back ("Ação desfeita"); nothing when there is none.
    void undoLast();
    // Makes the latest undone change again ("Ação refeita").
    void redoLast();

private:
    EditorContext m_context;
};
