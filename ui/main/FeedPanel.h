#pragma once

#include <QObject>

class QWidget;
class TODOList;

// The activity-feed panel at the window's right edge.
class FeedPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // Mode 0 all comments, 1 the selected project's, 2 followed items; -1 keeps the mode.
    virtual void showFeed(int mode) = 0;
    virtual void setProject(TODOList* project) = 0;
    // Prints the feed as its page shows it; nothing while the feed has no page.
    virtual void print() = 0;
};
