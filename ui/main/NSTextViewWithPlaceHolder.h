#pragma once

#include <QTextEdit>

// A text view that shows a grey placeholder while it is empty and not being typed in, and that turns
// a dropped link into a live link: the dropped text, blue and underlined, pointing at the address.
class NSTextViewWithPlaceHolder : public QTextEdit
{
    Q_OBJECT
public:
    explicit NSTextViewWithPlaceHolder(QWidget* parent = nullptr);

    QString placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const QString& placeholder);
    // Whether the placeholder shows now.
    bool isShowingPlaceholder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString m_placeholder;
};
