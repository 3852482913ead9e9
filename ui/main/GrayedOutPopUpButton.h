#pragma once

#include <QComboBox>

// A pop-up button whose entries read as secondary: grey, small and centred, every entry, also
// those added later.
class GrayedOutPopUpButton : public QComboBox
{
    Q_OBJECT
public:
    explicit GrayedOutPopUpButton(QWidget* parent = nullptr);
};
