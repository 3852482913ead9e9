#pragma once

#include <QKeySequence>
#include <QMainWindow>

#include <functional>

class MyDocument;

// The one main window of the program. For now it shows a placeholder in place of the project list
// and quadrant views; the shell adds its commands to the menu and decides what quitting means.
class MainWindowController : public QMainWindow
{
    Q_OBJECT
public:
    // What closing the window or quitting does: terminate, keep running in the status area, or ask.
    struct QuitHandling
    {
        std::function<bool()> terminating;  // the program is on its way out: let the window close
        std::function<void()> askTerminate;
    };

    static MainWindowController* sharedInstance();
    // Makes the one main window (on the main thread, once the store is open).
    static MainWindowController* create(QuitHandling quitHandling);

    void addMenuCommand(const QString& title, std::function<void()> command,
                        const QKeySequence& shortcut = QKeySequence());
    void addMenuSeparator();

    // The document asks these when it is closed.
    bool shouldTerminate() const;
    void askTerminate(MyDocument& document);
    // Lets the document reach the window.
    static void connectToDocument();

protected:
    void closeEvent(QCloseEvent* event) override;

public:
    ~MainWindowController() override;

private:
    explicit MainWindowController(QuitHandling quitHandling);

    QuitHandling m_quitHandling;
    QMenu* m_menu = nullptr;
};
