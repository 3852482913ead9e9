#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "ui/lists/ColorTheme.h"
#include "ui/lists/ProjectDateControls.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>

class AlertPresenter;
class Clock;
class ProjectTagEditor;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TemplateManager;
class TODOList;
struct QuadrantTemplate;

// The new-project sheet. The main window makes the project first ("New Project", default titles
// and colours) and hands it in; the sheet edits it in place: name and notes, a quadrant template
// (its four titles), a colour theme (its four colours), start and end dates through a date
// popover, and tags. It ends with code 1 (create) or 0 (cancel, after asking); the main window
// then sends the project or discards it.
class CreateProjectViewController : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kPreferredTemplate = QStringLiteral("Basic Quexel");

    struct Services
    {
        AlertPresenter* alerts = nullptr;
        const Clock* clock = nullptr;                // the system clock when none is given
        const TemplateManager* templates = nullptr;  // the quadrant templates
        ProjectTagEditor* tagEditor = nullptr;       // may be none
        std::function<void()> showAccountManagementPage;
        // The team account's logo, shown on "my team"; none: no picture.
        std::function<QImage()> teamLogo;
    };

    explicit CreateProjectViewController(Services services, QWidget* parent = nullptr);
    ~CreateProjectViewController() override;

    TODOList* representedObject() const { return m_project.get(); }
    // The project to edit (its template titles written, its start date now when it has none), or
    // none between uses.
    void setRepresentedObject(TODOList* project);

    // The quadrant templates, with "Basic Quexel" chosen.
    const QList<QuadrantTemplate>& templates() const;
    // The colour themes, the first chosen; none when the theme file is missing or invalid.
    const QList<ColorTheme>& colorThemes() const;
    void setQuadrantTemplate(const QuadrantTemplate& quadrantTemplate);

    void createWithQuestion();
    void create();
    void cancel();
    void closeWithCode(int code);

    QComboBox* templatesPopUp() const { return m_templates; }
    QComboBox* colorThemesPopUp() const { return m_themes; }
    ProjectDateControls* dateControls() const { return m_dates; }
    QCheckBox* startCheckBox() const { return m_dates->checkBox(ProjectDateControls::Field::Start); }
    QCheckBox* endCheckBox() const { return m_dates->checkBox(ProjectDateControls::Field::End); }
    QPushButton* startDayButton() const { return m_dates->dayButton(ProjectDateControls::Field::Start); }
    QPushButton* endDayButton() const { return m_dates->dayButton(ProjectDateControls::Field::End); }
    QLineEdit* nameField() const { return m_nameField; }

public Q_SLOTS:
    // Escape and closing the window cancel, after asking.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadQuadrantTemplates();
    void loadColorThemes();
    void templateChosen(int index);
    void themeChosen(int index);
    QDateTime now() const;

    Services m_services;
    ObjectHandle<TODOList> m_project;

    QLineEdit* m_nameField = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    // The tag editor's field, lent to this sheet while it lives; the editor outlives the sheet.
    QPointer<QWidget> m_tags;
    QComboBox* m_templates = nullptr;
    QComboBox* m_themes = nullptr;
    QPushButton* m_teamButton = nullptr;
    ProjectDateControls* m_dates = nullptr;
};
