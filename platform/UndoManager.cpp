#include "platform/UndoManager.h"

void UndoManager::enableUndoRegistration()
{
    if (m_disabled > 0)
        --m_disabled;
}

void UndoManager::registerUndo(Step step)
{
    if (!isUndoRegistrationEnabled())
        return;
    if (m_mode == Mode::Normal) {
        m_open.push_back(std::move(step));
        m_redoStack.clear();
    } else {
        m_collecting.push_back(std::move(step));
    }
}

void UndoManager::endGroup()
{
    if (m_grouping > 0 || m_mode != Mode::Normal || m_open.empty())
        return;
    m_undoStack.push_back(std::move(m_open));
    m_open.clear();
    Q_EMIT changed();
}

void UndoManager::endUndoGrouping()
{
    if (m_grouping > 0 && --m_grouping == 0)
        endGroup();
}

bool UndoManager::canUndo() const
{
    return !m_open.empty() || !m_undoStack.empty();
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::runGroup(Group group, Mode mode)
{
    m_mode = mode;
    m_collecting.clear();
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        (*it)();
    Group inverse = std::move(m_collecting);
    m_collecting.clear();
    m_mode = Mode::Normal;
    if (!inverse.empty())
        (mode == Mode::Undoing ? m_redoStack : m_undoStack).push_back(std::move(inverse));
    Q_EMIT changed();
}

void UndoManager::undo()
{
    endGroup();
    if (m_undoStack.empty())
        return;
    Group group = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    runGroup(std::move(group), Mode::Undoing);
}

void UndoManager::redo()
{
    endGroup();
    if (m_redoStack.empty())
        return;
    Group group = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    runGroup(std::move(group), Mode::Redoing);
}

void UndoManager::removeAllActions()
{
    m_open.clear();
    m_undoStack.clear();
    m_redoStack.clear();
    Q_EMIT changed();
}
