#pragma once

#include <QLineEdit>

class LinkTextField;

// Asked to open the link of a link field (the item panel opens the item's link).
class LinkTextFieldDelegate
{
public:
    virtual ~LinkTextFieldDelegate() = default;
    virtual void openItemLink(LinkTextField* sender) = 0;
};

// The item's link shown like a hyperlink: a pointing hand over it, and a click (or Return) opens
// it. Only an explicit request, or a click on an empty field, makes it editable; when editing ends,
// however it ends, the field commits its text and shows the link again.
class LinkTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit LinkTextField(QWidget* parent = nullptr);

    bool editionMode() const { return m_editionMode; }
    void setEditionMode(bool on);
    // Toggles edit mode; turned on, the field takes the focus with its text selected.
    void alternateEditionMode();
    LinkTextFieldDelegate* linkOpener() const { return m_linkOpener; }
    void setLinkOpener(LinkTextFieldDelegate* opener) { m_linkOpener = opener; }

Q_SIGNALS:
    // The user finished editing the link; the text is the new link.
    void linkCommitted(const QString& link);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateCursor();

    bool m_editionMode = false;
    LinkTextFieldDelegate* m_linkOpener = nullptr;
};
