/*
 * Records the steps that take edits back and replays them in groups. registerUndo() fills the open
 * group, which endGroup() moves to the undo stack; undo() and redo() first end that group, then
 * hand the top group of their stack to runGroup(). While it runs, m_mode sends newly registered
 * steps to m_collecting, and they become a group on the opposite stack.
 */
#include "platform/UndoManager.h"

#include <algorithm>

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
        // Redo steps expect the state the last undo left; a new edit changes it.
        m_redoStack.clear();
    } else {
        m_collecting.push_back(std::move(step));
    }
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levels = std::max(levels, 0);
    trim(m_undoStack);
    trim(m_redoStack);
}

void UndoManager::trim(std::vector<Group>& stack) const
{
    // The oldest groups are at the front: with 100 levels and 103 groups, the first 3 go.
    if (m_levels > 0 && stack.size() > size_t(m_levels))
        stack.erase(stack.begin(), stack.end() - m_levels);
}

void UndoManager::push(std::vector<Group>& stack, Group group)
{
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::endGroup()
{
    if (m_groupingDepth > 0)
        return;
    if (m_mode != Mode::Normal || m_open.empty())
        return;
    push(m_undoStack, std::move(m_open));
    // A moved-from vector has no specified content, so it is emptied explicitly.
    m_open.clear();
    ++m_openStep;
    Q_EMIT changed();
}

void UndoManager::beginUndoGrouping()
{
    if (m_groupingDepth == 0)
        endGroup();
    ++m_groupingDepth;
}

void UndoManager::endUndoGrouping()
{
    if (m_groupingDepth == 0)
        return;
    if (--m_groupingDepth == 0)
        endGroup();
}

void UndoManager::discardUndoGrouping()
{
    if (m_groupingDepth == 0)
        return;
    if (--m_groupingDepth == 0 && m_mode == Mode::Normal) {
        m_open.clear();
        ++m_openStep;
    }
}

bool UndoManager::canUndo() const
{
    return m_groupingDepth == 0 && (!m_open.empty() || !m_undoStack.empty());
}

bool UndoManager::canRedo() const
{
    return m_groupingDepth == 0 && !m_redoStack.empty();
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
    // Pushed directly, since registerUndo() would empty the redo stack: after redoing one of three
    // groups, the other two remain.
    if (!inverse.empty())
        push(mode == Mode::Undoing ? m_redoStack : m_undoStack, std::move(inverse));
    Q_EMIT changed();
}

void UndoManager::undo()
{
    if (m_groupingDepth > 0)
        return;
    endGroup();
    if (m_undoStack.empty())
        return;
    Group group = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    runGroup(std::move(group), Mode::Undoing);
}

void UndoManager::redo()
{
    if (m_groupingDepth > 0)
        return;
    // If this ends a group with steps in it, registering them has already emptied the redo stack,
    // and nothing is redone.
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
    ++m_openStep;
    m_undoStack.clear();
    m_redoStack.clear();
    Q_EMIT changed();
}
