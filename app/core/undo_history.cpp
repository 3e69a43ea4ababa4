/*
 * Keeps whole snapshots in two stacks, newest at the back, and swaps the caller's current state
 * for a stored one. Check canUndo or canRedo before taking a step: back() on an empty deque is
 * undefined.
 */
#include "core/undo_history.h"

#include <utility>

void UndoHistory::record(SceneSnapshot snapshot)
{
    m_undo.push_back(std::move(snapshot));
    while (int(m_undo.size()) > kMaxSteps)
        m_undo.pop_front();
    m_redo.clear();
}

void UndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

SceneSnapshot UndoHistory::takeUndo(SceneSnapshot current)
{
    SceneSnapshot step = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(std::move(current));
    return step;
}

SceneSnapshot UndoHistory::takeRedo(SceneSnapshot current)
{
    SceneSnapshot step = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(std::move(current));
    while (int(m_undo.size()) > kMaxSteps)
        m_undo.pop_front();
    return step;
}
