/*
 * Counts a project's open and completed items, or their estimated effort in hours, and shows the
 * result as a bar, a label and four quadrant buttons. Every display goes through redisplay, which
 * reads the setting, adds everything up afresh with sumsOf and writes all the widgets, so no sums
 * are kept between calls. The check box only stores the setting and asks for a redisplay. The
 * owner asks changesCounts whether a store change calls for a recount, and must ask while that
 * change is being announced, since it reads what changed in the current event.
 */
#include "ui/lists/ProjectStatsViewController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "ui/main/ProgressCircleLineButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The bar works in whole steps: this many per unit of the total keeps fractions of hours visible.
constexpr int kBarStepsPerUnit = 100;

// The result of one count, in items or in hours. A fresh one is all zeros, which redisplay also
// uses when there is no project. The quadrant figures can add up to less than the total, as an
// item whose quadrant is outside 0 to 3 counts only in the whole.
struct Sums
{
    double total = 0;
    double done = 0;
    std::array<double, 4> quadrantTotal{};
    std::array<double, 4> quadrantDone{};
};

// With effort, an open item of 90 minutes at 50% adds 90 to the total and 45 to done; a second,
// untouched one of 45 minutes makes that 135 and 45, returned as 2.25 and 0.75 hours. Without
// effort the same two give 2 and 0, since an open item's percentage counts only for effort.
Sums sumsOf(const TODOList& project, bool effort)
{
    Sums sums;
    for (const ManagedObject* object : project.objectsAt(TODOList::containsRelationship)) {
        const auto* item = static_cast<const TODOItem*>(object);
        const int state = item->state();
        if (state != 0 && state != 1)
            continue;
        const double estimated = item->estimatedEffort();
        const double weight = effort ? estimated : 1.0;
        const int q = item->quadrant();
        const bool inQuadrant = q >= 0 && q <= 3;
        sums.total += weight;
        if (inQuadrant)
            sums.quadrantTotal[size_t(q)] += weight;
        double done = 0;
        if (state == 1)
            done = weight;
        else if (effort)
            done = item->completionPercentage() / 100.0 * estimated;
        sums.done += done;
        if (inQuadrant)
            sums.quadrantDone[size_t(q)] += done;
    }
    if (effort) {
        // Effort is kept in minutes and shown in hours.
        sums.total /= 60;
        sums.done /= 60;
        for (size_t q = 0; q < 4; ++q) {
            sums.quadrantTotal[q] /= 60;
            sums.quadrantDone[q] /= 60;
        }
    }
    return sums;
}

} // namespace

ProjectStatsViewController::ProjectStatsViewController(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_defaults(defaults)
{
    setObjectName(QStringLiteral("projectStats"));
    m_mainIndicator = new QProgressBar(this);
    m_mainIndicator->setObjectName(QStringLiteral("projectStatsBar"));
    m_mainIndicator->setAccessibleName(QStringLiteral("Project completion"));
    m_mainIndicator->setTextVisible(false);
    m_mainLabel = new QLabel(this);
    m_mainLabel->setObjectName(QStringLiteral("projectStatsLabel"));
    m_mainLabel->setAlignment(Qt::AlignCenter);
    m_mainLabel->setAccessibleName(QStringLiteral("Completed of total"));
    auto* quadrants = new QHBoxLayout;
    for (int q = 0; q < 4; ++q) {
        auto* button = new ProgressCircleLineButton(this);
        button->setObjectName(QStringLiteral("projectStatsQ%1").arg(q + 1));
        button->setAccessibleName(QStringLiteral("Q%1 completion").arg(q + 1));
        m_quadrantButtons[size_t(q)] = button;
        quadrants->addWidget(button);
    }
    m_effortSwitch = new QCheckBox(QStringLiteral("Effort hours"), this);
    m_effortSwitch->setObjectName(QStringLiteral("showEffortStatsCheckBox"));
    m_effortSwitch->setAccessibleName(QStringLiteral("Count effort hours instead of items"));
    // Set before the signal is connected, so that showing the stored choice neither writes it back
    // nor redisplays.
    m_effortSwitch->setChecked(m_defaults.boolValue(kShowEffortStats));
    connect(m_effortSwitch, &QCheckBox::toggled, this, [this](bool effort) {
        // Stored first, because redisplay reads the setting and not the box.
        m_defaults.setValue(kShowEffortStats, effort);
        redisplay();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mainIndicator);
    layout->addWidget(m_mainLabel);
    layout->addLayout(quadrants);
    layout->addWidget(m_effortSwitch, 0, Qt::AlignHCenter);
}

void ProjectStatsViewController::setRepresentedObject(TODOList* project)
{
    m_project = project;
    redisplay();
}

bool ProjectStatsViewController::changesCounts(const ObjectChanges& changes, const TODOList& project)
{
    if (changes.updated.contains(const_cast<TODOList*>(&project))
        && project.relationshipChangedForCurrentEvent(TODOList::containsRelationship))
        return true;
    return std::any_of(changes.updated.cbegin(), changes.updated.cend(), [&project](const ManagedObject* object) {
        if (object->entity().name() != TODOItem::entityName())
            return false;
        const auto* item = static_cast<const TODOItem*>(object);
        // An item that has just moved to another project fails this test; its old project is
        // caught by the relationship test above.
        if (item->list() != &project)
            return false;
        for (int attribute : {int(TODOItem::stateAttribute), int(TODOItem::quadrantAttribute),
                              int(TODOItem::estimatedEffortAttribute), int(TODOItem::completionPercentageAttribute)})
            if (item->attributeChangedForCurrentEvent(attribute))
                return true;
        return false;
    });
}

void ProjectStatsViewController::redisplay()
{
    const bool effort = m_defaults.boolValue(kShowEffortStats);
    const Sums sums = m_project ? sumsOf(*m_project.get(), effort) : Sums();

    if (sums.total == 0) {
        // Reached with no project, no countable items or no effort. The maximum stays above 0
        // because QProgressBar turns into a busy indicator when both ends of its range are 0.
        m_mainIndicator->setRange(0, kBarStepsPerUnit);
        m_mainIndicator->setValue(0);
        m_mainIndicator->setToolTip(effort ? QStringLiteral("No effort defined in project") : QStringLiteral("No items in project"));
        m_mainLabel->setText(QString());
    } else {
        // The range comes before the value, as QProgressBar ignores a value outside its range.
        // With 0.75 of 2.25 hours done the bar stands at 75 of 225 steps, while the label rounds
        // to "1 / 2".
        m_mainIndicator->setRange(0, int(std::lround(sums.total * kBarStepsPerUnit)));
        m_mainIndicator->setValue(int(std::lround(sums.done * kBarStepsPerUnit)));
        m_mainIndicator->setToolTip(effort ? QString::asprintf("%.0f out of %.0f effort hours completed ", sums.done, sums.total)
                                           : QString::asprintf("%.0f out of %.0f items completed", sums.done, sums.total));
        m_mainLabel->setText(QString::asprintf("%.0f / %.0f", sums.done, sums.total));
    }

    for (size_t q = 0; q < 4; ++q) {
        ProgressCircleLineButton* button = m_quadrantButtons[q];
        const QString label = QStringLiteral("Q%1").arg(q + 1);
        const double total = sums.quadrantTotal[q];
        // Stays empty without progress, which also clears an older title. 1 of 300 shows 1% and 1
        // of 3 shows 34%. The cast to float below removes noise: as doubles, 0.07 * 100 comes out
        // just above 7 and would be rounded up to 8.
        QString title;
        if (total == 0) {
            button->setProgress(0);
            button->setToolTip(QStringLiteral("No items in %1").arg(label));
        } else {
            const double done = sums.quadrantDone[q];
            button->setProgress(done / total);
            button->setToolTip(effort ? QString::asprintf("%.0f / %.0f effort hours completed in ", done, total) + label
                                      : QString::asprintf("%.0f / %.0f completed in ", done, total) + label);
            // The percentage is rounded up, so that any progress shows at least 1%.
            if (button->progress() > 0)
                title = QStringLiteral("%1%").arg(qulonglong(std::ceil(float(button->progress() * 100))));
        }
        button->setTitle(title, Utils::systemBlueColor());
    }
}
