#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"

#include <QWidget>

#include <array>

struct ObjectChanges;
class ProgressCircleLineButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class TODOList;
class UserDefaults;

// How far the shown project is completed: a bar for the whole project with "done / total" under
// it, and a round progress button per quadrant with its percentage. It counts open and completed
// items, or, with the setting `_showEffortStats`, their estimated effort in hours (an open item
// contributes its completion percentage of its effort). Trashed and deleted items count nowhere.
// A check box under the quadrants switches between the two.
class ProjectStatsViewController : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kShowEffortStats = QStringLiteral("_showEffortStats");

    explicit ProjectStatsViewController(UserDefaults& defaults, QWidget* parent = nullptr);

    TODOList* representedObject() const { return m_project.get(); }
    // Shows the project's statistics (none for no project).
    void setRepresentedObject(TODOList* project);
    // Counts again and shows the result.
    void redisplay();
    // Whether a change of the store reaches the counts of `project`: items joined or left it, or
    // one of its items changed its state, quadrant, effort or completion. A rename does not, and a
    // project of 100,000 items is not counted again for it.
    static bool changesCounts(const ObjectChanges& changes, const TODOList& project);

    QProgressBar* mainIndicator() const { return m_mainIndicator; }
    QLabel* mainLabel() const { return m_mainLabel; }
    // Quadrant 0 to 3 (shown as Q1 to Q4).
    ProgressCircleLineButton* quadrantButton(int quadrant) const { return m_quadrantButtons[size_t(quadrant)]; }
    QCheckBox* effortSwitch() const { return m_effortSwitch; }

private:
    UserDefaults& m_defaults;
    ObjectHandle<TODOList> m_project;
    QProgressBar* m_mainIndicator = nullptr;
    QLabel* m_mainLabel = nullptr;
    std::array<ProgressCircleLineButton*, 4> m_quadrantButtons{};
    QCheckBox* m_effortSwitch = nullptr;
};
