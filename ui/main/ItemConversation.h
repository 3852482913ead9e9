#pragma once

#include <QObject>

class QWidget;
class TODOItem;

// The conversation of one item: its comments and chat messages, with an input for new ones, shown
// in the detail panel's lower part. The panel holds one, places its widget and tells it the item
// it shows; the shell makes the real one (an embedded page) and hands it in.
class ItemConversation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // The item whose conversation shows; none (or an item not on the server yet) shows none.
    virtual void setItem(TODOItem* item) = 0;
    // The keyboard focus goes to the message input (the go-to-comment command, Return or Tab in
    // the item's title).
    virtual void gotoCommentInput() = 0;
    // The message input, which follows the item's title in the order of Tab; none without one.
    virtual QWidget* commentInput() const { return nullptr; }
    // Prints the conversation as shown.
    virtual void print() = 0;

Q_SIGNALS:
    // The item was fetched again from the server after the conversation saw it change there: the
    // panel shows its fields anew.
    void itemDidChange(TODOItem* item);
};
