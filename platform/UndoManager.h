#pragma once

#include <QObject>

#include <functional>
#include <vector>

// Undo and redo of user edits. Steps registered between two ends of a group form one undo step;
// the object context ends a group at every change event. While registration is switched off
// (merges of server data), nothing is recorded. Undoing runs a group's steps backwards; the steps
// they register in turn form the matching redo group. Only the latest levels are kept: a long
// session's history, and the objects its steps keep, do not grow without end.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;

    static constexpr int kDefaultLevelsOfUndo = 100;

    explicit UndoManager(QObject* parent = nullptr) : QObject(parent) {}

    // How many undo steps are kept (0: all of them); older ones are dropped.
    int levelsOfUndo() const { return m_levels; }
    void setLevelsOfUndo(int levels);

    // Calls nest: registration is on again after as many enables as disables.
    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    void registerUndo(Step step);
    // Ends the open group; nothing while a grouping is open.
    void endGroup();
    // A command whose changes span several change events (it makes an item, then fills and
    // places it) opens a grouping around them: everything registered until the matching
    // endUndoGrouping forms one undo step. Groupings nest: the outermost one decides. What was
    // registered before a grouping began stays a step of its own.
    void beginUndoGrouping();
    void endUndoGrouping();
    // Ends the outermost grouping and forgets what was registered in it (a command that came to
    // nothing, so there is nothing to undo); inside a nested grouping it only ends that one.
    void discardUndoGrouping();
    bool isGrouping() const { return m_groupingDepth > 0; }
    // The number of the step being recorded; each step that ends or is dropped leaves its number
    // behind, so an object made in a step can tell whether that step is still being recorded.
    quint64 openStep() const { return m_openStep; }
    // Whether an edit made now joins step `step` (not while an undo or redo runs).
    bool isRecordingStep(quint64 step) const { return m_mode == Mode::Normal && step == m_openStep; }

    // Nothing can be undone or redone while a grouping is open: its step is still being recorded,
    // and undoing the step below it would take back an older edit while the newer one stays, and
    // leave that older edit to a redo stack which the open step's next edit empties.
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }
    // Nothing while a grouping is open (see canUndo).
    void undo();
    void redo();
    void removeAllActions();

Q_SIGNALS:
    void changed();

private:
    enum class Mode { Normal, Undoing, Redoing };
    using Group = std::vector<Step>;
    void runGroup(Group group, Mode mode);
    void push(std::vector<Group>& stack, Group group);
    void trim(std::vector<Group>& stack) const;

    int m_levels = kDefaultLevelsOfUndo;
    int m_disabled = 0;
    Mode m_mode = Mode::Normal;
    Group m_open;
    quint64 m_openStep = 1;
    Group m_collecting; // steps registered while undoing or redoing
    int m_groupingDepth = 0;
    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
};

// One undo step for whatever is changed while it lives (a grouping of the undo manager, when there
// is one).
class UndoGrouping
{
public:
    explicit UndoGrouping(UndoManager* manager) : m_manager(manager)
    {
        if (m_manager)
            m_manager->beginUndoGrouping();
    }
    ~UndoGrouping()
    {
        if (m_manager)
            m_manager->endUndoGrouping();
    }
    UndoGrouping(const UndoGrouping&) = delete;
    UndoGrouping& operator=(const UndoGrouping&) = delete;

private:
    UndoManager* m_manager;
};
