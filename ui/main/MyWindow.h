#pragma once

#include <QMainWindow>

// A window that closes its child windows (panels and pickers it opened) when it closes.
class MyWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MyWindow(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};
