#pragma once

#include <QLineEdit>

// A search field for people: when its text is the e-mail address of someone whose avatar is
// known, the avatar shows at the field's right end.
class AvatarSearchFieldCell : public QLineEdit
{
    Q_OBJECT
public:
    explicit AvatarSearchFieldCell(QWidget* parent = nullptr);

    // The square at the right end where the avatar goes.
    QRect avatarRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
