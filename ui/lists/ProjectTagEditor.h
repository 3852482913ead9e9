#pragma once

class QWidget;
class TODOList;

// What the project sheets use of the project tag editor, which is built with the item details
// and handed in by the program: its token field, the project it edits, and taking the tokens
// typed so far.
class ProjectTagEditor
{
public:
    virtual ~ProjectTagEditor() = default;

    virtual QWidget* tokenWidget() const = 0;
    virtual void setProject(TODOList* project) = 0;
    virtual void refreshTokens() = 0;
};
