#pragma once

#include <QLineEdit>

class QToolButton;

// A search field for people: when its text is the e-mail address of someone whose avatar is
// known, the avatar shows in the square at the field's right end. The square and the clear button
// to its left each have their own room, and the typed text ends before both. A picture that
// arrives after the typing shows at once.
class AvatarSearchFieldCell : public QLineEdit
{
    Q_OBJECT
public:
    explicit AvatarSearchFieldCell(QWidget* parent = nullptr);
    ~AvatarSearchFieldCell() override;

    // The square at the right end where the avatar goes.
    QRect avatarRect() const;
    QToolButton* clearButton() const { return m_clearButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The clear button beside the square, and the text's end before both.
    void layOutSideParts();
    void showClearButton();

    QToolButton* m_clearButton;
};
