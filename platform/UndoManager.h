#pragma once

#include <QObject>

#include <functional>
#include <vector>

// Undo and redo of user edits. Steps registered between two ends of a group form one undo step;
// the object context ends a group at every change event. While registration is switched off
// (merges of server data), nothing is recorded. Undoing runs a group's steps backwards; the steps
// they register in turn form the matching redo group.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr) : QObject(parent) {}

    // Calls nest: registration is on again after as many enables as disables.
    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    void registerUndo(Step step);
    // Closes the open group, unless an explicit grouping holds it open.
    void endGroup();
    // Everything registered between these two, across any number of change events, is one undo
    // step (an import of many items). Calls nest.
    void beginUndoGrouping() { ++m_grouping; }
    void endUndoGrouping();

    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }
    void undo();
    void redo();
    void removeAllActions();

Q_SIGNALS:
    void changed();

private:
    enum class Mode { Normal, Undoing, Redoing };
    using Group = std::vector<Step>;
    void runGroup(Group group, Mode mode);

    int m_disabled = 0;
    int m_grouping = 0;
    Mode m_mode = Mode::Normal;
    Group m_open;
    Group m_collecting; // steps registered while undoing or redoing
    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
};
