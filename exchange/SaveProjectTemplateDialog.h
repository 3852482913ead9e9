#pragma once

#include "exchange/SaveProjectTemplateWindowController.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The window of the save-as-template sheet: name, notes (Return adds a line), the items with their
// due day and time, the two switches, the status line and the buttons. Save asks `validate` first.
class SaveProjectTemplateDialog : public QDialog, public SaveProjectTemplateWindowController::Host
{
    Q_OBJECT
public:
    explicit SaveProjectTemplateDialog(QWidget* parent = nullptr);

    SaveProjectTemplateWindowController& controller() { return m_controller; }
    void setProject(TODOList* project);

    void endSheet(int code) override { done(code); }

private:
    void showRows();
    void showState();
    void save();

    SaveProjectTemplateWindowController m_controller;
    QLineEdit* m_name;
    QPlainTextEdit* m_notes;
    QTableWidget* m_rows;
    QCheckBox* m_markAllAsIncomplete;
    QCheckBox* m_saveOwners;
    QLabel* m_message;
    QProgressBar* m_progress;
    QPushButton* m_save;
    QList<QWidget*> m_controls;
};
