#pragma once

class HomePageHost;

// Undo and redo on the editor page, with their notices.
class HomePageUndoMixin {
public:
    explicit HomePageUndoMixin(HomePageHost& host) : m_host(host) {}

    // Takes the latest change back ("Ação desfeita"); nothing when there is none.
    void undoLast();
    // Makes the latest undone change again ("Ação refeita").
    void redoLast();

private:
    HomePageHost& m_host;
};
