#pragma once

#include "model/MyDocument.h"
#include "platform/widgets/ArrayController.h"
#include "ui/main/QuadrantsView.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <array>

// The selected project's four quadrant lists without tables: each quadrant's items of the project,
// arranged by the filter and order the window gives them. It notes what the window asks of the
// tables (focus, scrolling, the centre handle).
class QuadrantLists : public QuadrantsView
{
public:
    explicit QuadrantLists(MyDocument& document) : m_document(document), m_widget(new QWidget)
    {
        m_widget->setObjectName(QStringLiteral("quadrantsView"));
        m_widget->setFocusPolicy(Qt::StrongFocus);
        for (ArrayController*& list : m_lists)
            list = new ArrayController(this);
    }
    // The window deletes the widget it took.
    ~QuadrantLists() override
    {
        if (m_widget && !m_widget->parent())
            delete m_widget;
    }

    QWidget* widget() override { return m_widget; }
    void setProject(TODOList* project) override
    {
        for (ArrayController* list : m_lists)
            if (project)
                list->setFetchRequest(m_document.managedObjectContext(),
                                      MyDocument::fetchRequestOfItemsInProject(project, Predicate()));
            else
                list->setContent({});
    }
    ArrayController* controllerForQuadrant(int quadrant) override
    {
        return quadrant >= 0 && quadrant <= 3 ? m_lists[std::size_t(quadrant)] : nullptr;
    }
    void focusQuadrant(int quadrant) override
    {
        focused = quadrant;
        m_widget->setFocus();
    }
    void scrollRowToVisible(int quadrant, int row) override { scrolledTo = {quadrant, row}; }
    void moveCentreHandleTo(double x, double y) override { handle = QPointF(x, y); }

    int focused = -1;
    std::pair<int, int> scrolledTo{-1, -1};
    QPointF handle{-1, -1};

private:
    MyDocument& m_document;
    QPointer<QWidget> m_widget;
    std::array<ArrayController*, 4> m_lists{};
};
