#pragma once

#include "tests/ui_main/MainWindowFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/InterfaceValueTransformers.h"
#include "tests/support/WindowPartStandIns.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

// The main window with the real quadrant tables on a store of its own (MainWindowFixture), showing
// "My Project" with its default titles and colours. Items are made through the store.
class QuadrantTablesFixture : public MainWindowFixture
{
protected:
    static inline const QString kEmailInDomain = QStringLiteral("in.example.com");

    MainWindowParts tableParts()
    {
        MainWindowParts parts;
        parts.quadrants = [this](MainWindowController& owner) {
            QuadrantTables::Services services;
            services.window = &owner;
            services.userInProject = [this](const QString& email, const TODOList*) { return members.value(email); };
            services.userInvitedToProject = [this](const QString& email, const TODOList*) {
                return std::optional<bool>(invited.contains(email));
            };
            services.emailInDomain = kEmailInDomain;
            services.chooseFiles = [this] { return chooseFiles ? chooseFiles() : QList<QUrl>(); };
            services.buildAssignMenu = [this](QMenu* menu, TODOItem* item) {
                assignMenus.append(item ? item->name() : QStringLiteral("no item"));
                menu->clear();
                menu->addAction(QStringLiteral("Type Email..."));
            };
            tables = new QuadrantTables(services);
            return tables;
        };
        if (filter)
            parts.itemFilter = [this](MainWindowController&) { return filter; };
        return parts;
    }

    // The window started with the tables, active and showing My Project.
    void startWithTables()
    {
        transformerSources();
        startAndFinish(tableParts());
        transformerSources().window = window;
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        project = window->getSelectedProject();
        ASSERT_NE(project, nullptr);
    }

    // An item as the server sent it: nothing of it waits to be sent.
    TODOItem* addItem(const QString& name, int quadrant, int index, int state = 0)
    {
        TODOItem* item = document->newItemForProject(project, name, quadrant, index);
        item->setState(state);
        context->processPendingChanges();
        item->setEdited_since(0);
        context->processPendingChanges();
        return item;
    }
    // The lists pick new items up in their place.
    void rearrange() { window->rearrangeItemControllers(); }

    QuadrantView& table(int quadrant) const { return *tables->table(quadrant); }
    ArrayController& items(int quadrant) const { return table(quadrant).itemsArrayController(); }
    QStringList shownNames(int quadrant) const
    {
        QStringList names;
        for (ManagedObject* object : items(quadrant).arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    QList<QList<int>> selections() const
    {
        return {items(0).selectionIndexes(), items(1).selectionIndexes(), items(2).selectionIndexes(),
                items(3).selectionIndexes()};
    }
    QRect rowRect(int quadrant, int row) const
    {
        return table(quadrant).visualRect(table(quadrant).model()->index(row, QuadrantView::kNameAndDescriptionColumn));
    }

    QuadrantTables* tables = nullptr;
    QStringList assignMenus; // the item each assign menu was built for
    TODOList* project = nullptr;
    ItemFilter* filter = nullptr; // a filter of the test's own, when it sets one before the start
    QHash<QString, std::optional<bool>> members;
    QStringList invited;
    std::function<QList<QUrl>()> chooseFiles; // the files the user chooses in the open dialog
};
