#pragma once

#include "exchange/InstantiateTemplateWindowController.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The window of the template sheet: the list of server templates, the starting day, the status line
// and the buttons. Every showing reloads the list.
class InstantiateTemplateDialog : public QDialog, public InstantiateTemplateWindowController::Host
{
    Q_OBJECT
public:
    explicit InstantiateTemplateDialog(QWidget* parent = nullptr);

    InstantiateTemplateWindowController& controller() { return m_controller; }
    // What the main window does to select the new project.
    void setProjectSelector(std::function<void(std::optional<qint64>)> selector) { m_selector = std::move(selector); }

    bool confirmDelete(const QString& informativeText) override;
    void endSheet(int code) override { done(code); }
    void selectProjectWithID(std::optional<qint64> projectID) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();

    InstantiateTemplateWindowController m_controller;
    std::function<void(std::optional<qint64>)> m_selector;
    bool m_loaded = false;
    QListWidget* m_list;
    QDateEdit* m_startingDate;
    QLabel* m_message;
    QProgressBar* m_progress;
    QPushButton* m_create;
    QList<QWidget*> m_controls;
};
