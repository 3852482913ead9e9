#pragma once

class TODOList;

// A project is archived, for everybody, by the project tag "archived": archived projects leave
// the project list while archived projects are hidden. The tag change is sent like any other.
class ProjectArchive
{
public:
    ProjectArchive() = delete;

    static void archiveProject(TODOList* project);
    static void unarchiveProject(TODOList* project);
};
