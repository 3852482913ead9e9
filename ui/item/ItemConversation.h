#pragma once

class QWidget;
class TODOItem;

// The conversation about the shown item, which the item panel seats below its editors. The
// program hands in the comments page; without one the seat stays empty.
class ItemConversation
{
public:
    virtual ~ItemConversation() = default;

    // The panel's view takes the widget as its own.
    virtual QWidget* widget() = 0;
    // None: the conversation shows nothing.
    virtual void setItem(TODOItem* item) = 0;
    // Return or Tab in the title goes on to the comment input.
    virtual void focusCommentInput() = 0;
};
