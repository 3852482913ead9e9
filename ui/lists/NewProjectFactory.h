#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class DataModelProtocol;
class TODOList;
struct QuadrantTemplate;

// Makes a new project the way every command that creates one does (the new-project sheet, the
// imports): the window's filters are cleared so that it shows, it gets its name, the quadrant
// titles and centre of a template or, without one, the default titles, and the default quadrant
// colours. It exists only locally (a negative id) until the sync engine sends it.
class NewProjectFactory
{
public:
    struct Services
    {
        DataModelProtocol* dataModel = nullptr;
        // Clears the item filters and the project list's tag filter; may be empty.
        std::function<void()> clearFilters;
    };

    explicit NewProjectFactory(Services services) : m_services(std::move(services)) {}

    TODOList* addNewProject(const QString& name, const QuadrantTemplate* quadrantTemplate = nullptr);

    // "Do Now", "Do Later", "Delegate", "Postpone".
    static const QStringList& defaultQuadrantTitles();
    // The colour text of a new project's quadrant 0 to 3.
    static QString defaultQuadrantColor(int quadrant);

private:
    Services m_services;
};
