#pragma once

#include <QWidget>

class ArrayController;
class ItemFilesViewController;
class NotesViewController;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SelectionBinding;

// The notes and files areas of the item panel: each shows a collapsed summary until it is opened,
// then its full editor in its place. Opening the notes closes the files editor; opening the files
// leaves the notes open. The editors ask to be closed when their editing ends.
class ItemNotesFilesStack : public QWidget
{
    Q_OBJECT
public:
    ItemNotesFilesStack(NotesViewController* notes, ItemFilesViewController* files, QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);

    void showNotes();
    void showFiles();
    void showFilesAndUpload();
    void unstackNotes();
    void unstackFiles();
    // Closes the files editor, then the notes editor.
    void unstack();

    bool isNotesOpen() const;
    bool isFilesOpen() const;
    QPushButton* notesStackedView() const { return m_notesStackedView; }
    QPushButton* filesStackedView() const { return m_filesStackedView; }

private:
    void refreshSummaries();
    void fitAreas();

    NotesViewController* m_notes;
    ItemFilesViewController* m_files;
    SelectionBinding* m_selection = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QStackedWidget* m_notesArea = nullptr;
    QStackedWidget* m_filesArea = nullptr;
    QPushButton* m_notesStackedView = nullptr;
    QPushButton* m_filesStackedView = nullptr;
};
