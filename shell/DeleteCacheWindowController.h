#pragma once

#include <QDialog>

#include <functional>

// The progress sheet of a local data reset: an indeterminate progress bar on the main window while
// the clean-up runs on a worker thread; when it has ended, the given step runs on the main thread
// and the sheet closes.
class DeleteCacheWindowController : public QDialog
{
    Q_OBJECT
public:
    explicit DeleteCacheWindowController(QWidget* mainWindow);

    // `work` runs on a worker thread; `then` on the main thread afterwards. With `showSheet` false
    // (the program is quitting) no sheet is shown; the work still runs.
    void forceCleanAllandRun(std::function<void()> work, std::function<void()> then, bool showSheet = true);
};
