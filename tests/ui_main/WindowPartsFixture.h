#pragma once

#include "support/RecordedEvents.h"
#include "tests/ui_main/MainWindowFixture.h"
#include "tests/ui_main/QuadrantLists.h"

#include "ui/main/CentreView.h"
#include "ui/main/ChoicesTableViewController.h"

#include <QApplication>
#include <QTest>

#include <map>

// A centre view that notes what the window hands it.
class RecordingView : public CentreView
{
public:
    explicit RecordingView(const QString& name) : m_widget(new QWidget)
    {
        m_widget->setObjectName(name);
        m_widget->setFocusPolicy(Qt::StrongFocus);
    }
    ~RecordingView() override
    {
        if (m_widget && !m_widget->parent())
            delete m_widget;
    }
    QWidget* widget() override { return m_widget; }
    void setProject(TODOList* project) override
    {
        projects.append(project ? project->name() : QStringLiteral("none"));
    }
    void viewShown() override { ++shown; }
    void refresh() override { ++refreshed; }
    ArrayController* itemsController() override { return items; }
    // Selects the item where its list holds it; this stand-in has no filter to clear.
    bool selectItem(TODOItem* item, bool allowingChangingFilters) override
    {
        Q_UNUSED(allowingChangingFilters);
        const int row = items ? items->indexOf(item) : -1;
        if (row >= 0)
            items->setSelectionIndex(row);
        return row >= 0;
    }
    void makeFirstResponder() override { ++madeFirstResponder; }
    void addNewItem(int quadrant) override { commands.append(QStringLiteral("add %1").arg(quadrant)); }
    void uploadFiles() override { commands.append(QStringLiteral("files")); }
    void captureSelectionFromScreen() override { commands.append(QStringLiteral("screenshot")); }
    void print() override { commands.append(QStringLiteral("print")); }

    QStringList projects; // the names handed in, "none" for no project
    QStringList commands; // the window's add and print commands, in order
    int shown = 0;
    int refreshed = 0;
    int madeFirstResponder = 0;
    ArrayController* items = nullptr;

private:
    QPointer<QWidget> m_widget;
};

// The main window with quadrant lists and a recording view in every other slot of the centre, the
// usage events recorded, and helpers for the usage pings that reach the fake server.
class WindowPartsFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        defaults.setValue(MainWindowController::kAddedMyProject, true);
    }

    MainWindowParts parts()
    {
        MainWindowParts parts;
        parts.quadrants = [this](MainWindowController&) { return quadrants = new QuadrantLists(*document); };
        parts.centreView = [this](MainWindowController&, CentreSlot slot) -> CentreView* {
            auto* view = new RecordingView(QStringLiteral("view%1").arg(int(slot)));
            views[slot] = view;
            return view;
        };
        return parts;
    }

    MainWindowController& startWindow()
    {
        startAndFinish(parts());
        return *window;
    }

    // The window active, so that keys reach its focus.
    void activate()
    {
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    TODOItem* item(TODOList* project, const QString& name, int quadrant = 0, int state = 0)
    {
        TODOItem* made = document->newItemForProject(project, name, quadrant);
        made->setState(state);
        return made;
    }

    int chosenRow() const
    {
        const QModelIndexList selected =
            window->choicesTableViewController().tableView()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.first().row();
    }

    // The usage pings the server received, by their view path, once `count` have arrived.
    QStringList pings(int count)
    {
        const auto arrived = [&] { return server.requestLog().count("GET", QStringLiteral("/qx_tracking/")) >= count; };
        EXPECT_TRUE(testsupport::waitUntil(arrived));
        testsupport::spinEventLoop(std::chrono::milliseconds(50)); // none beyond them
        QStringList paths;
        for (const auto& ping : server.requestLog().matching("GET", QStringLiteral("/qx_tracking/")))
            paths.append(ping.queryValue(QStringLiteral("address")));
        return paths;
    }

    RecordedEvents events{folder.file(QStringLiteral("events.log"))};
    QuadrantLists* quadrants = nullptr;
    std::map<CentreSlot, RecordingView*> views;
};
