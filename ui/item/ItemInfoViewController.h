#pragma once

#include <QWidget>

class ArrayController;
class QLabel;
class SelectionBinding;

// The item-information popover's content: who made the shown item and when, when it was changed
// last, and who completed it and when. The panel makes a new one each time it shows the popover.
class ItemInfoViewController : public QWidget
{
    Q_OBJECT
public:
    explicit ItemInfoViewController(QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);

private:
    void refresh();

    SelectionBinding* m_selection = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_creator = nullptr;
    QLabel* m_modified = nullptr;
    QLabel* m_completed = nullptr;
    QLabel* m_completedBy = nullptr;
};
