#pragma once

#include "model/TODOItem.h"
#include "platform/UserDefaults.h"
#include "tests/support/WindowPartStandIns.h"

#include <QStringList>

// An item filter of two parts, as the real one has them: a search text on the names, and the
// stored status (1 open items, 2 completed ones, anything else every item neither trashed nor
// deleted). A change of the stored status, by any writer, is announced; so is a reset, which
// clears the text and stores 1. It notes its resets and what it was asked to show.
class ScriptedFilter : public ItemFilterStandIn
{
public:
    explicit ScriptedFilter(UserDefaults& defaults) : m_defaults(defaults)
    {
        connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == kItemFilterState)
                Q_EMIT filtersChanged();
        });
    }

    Predicate userFilterPredicate() const override
    {
        const auto state = Predicate::key(QStringLiteral("state"));
        Predicate status;
        switch (m_defaults.integerValue(kItemFilterState)) {
        case 1: status = state == 0; break;
        case 2: status = state == 1; break;
        default: status = state < 2; break;
        }
        if (searchText.isEmpty())
            return status;
        const QString text = searchText;
        return status && Predicate::block([text](const ManagedObject& object) {
                   return static_cast<const TODOItem&>(object).name().contains(text, Qt::CaseInsensitive);
               });
    }
    void reset() override
    {
        calls.append(QStringLiteral("reset"));
        searchText.clear();
        m_defaults.setValue(kItemFilterState, 1);
        Q_EMIT filtersChanged();
    }
    void showIn(QWidget* sender) override
    {
        calls.append(QStringLiteral("show at %1").arg(sender ? sender->objectName() : QStringLiteral("nothing")));
    }

    // Types a search text: the filter announces it.
    void search(const QString& text)
    {
        searchText = text;
        Q_EMIT filtersChanged();
    }

    QString searchText;
    QStringList calls;

private:
    UserDefaults& m_defaults;
};
