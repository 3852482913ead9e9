#pragma once

#include <QLineEdit>

// The search field of the item filter: besides searching, a click in it (or the Down arrow) asks
// for the filter panel next to it.
class QXSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit QXSearchField(QWidget* parent = nullptr);

Q_SIGNALS:
    void showIn(QXSearchField* field);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
