#pragma once

#include <QComboBox>

class QStyleOptionComboBox;

// A pop-up button whose entries read as secondary: grey, small and centred, every entry, also
// those added later. It asks for the width of its longest entry, entries added after it was laid
// out included; given less, the chosen entry ends in an ellipsis rather than being cut at both ends.
class GrayedOutPopUpButton : public QComboBox
{
    Q_OBJECT
public:
    explicit GrayedOutPopUpButton(QWidget* parent = nullptr);

    // Whether the chosen entry is too wide for the button and shows shortened.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textRoom(const QStyleOptionComboBox& option) const;
};
