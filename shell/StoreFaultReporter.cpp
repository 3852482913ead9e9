/*
 * Turns a store fault into an alert: explanation() supplies the cause and the remedy, and each
 * caller adds what happens to the data and which choices there are. saveFailed() only informs and
 * is held back by the episode flag, while the three questions are asked on every call and report
 * whether the first button was chosen.
 */
#include "shell/StoreFaultReporter.h"

#include "platform/widgets/AlertPresenter.h"

#include <QDir>
#include <QFileInfo>

// Faults that concern the disk or the permissions name the folder, the others name the file
// itself: for /data/q/a.sqlite a full disk is reported with /data/q, a lock with the whole path.
// The detail is used only for faults that have no text of their own.
QString StoreFaultReporter::explanation(StoreFault fault, const QString& path, const QString& detail)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    switch (fault) {
    case StoreFault::DiskFull:
        return QStringLiteral("The disk that holds your data (%1) is full. Free some space on it.").arg(folder);
    case StoreFault::ReadOnly:
        return QStringLiteral("Your data file cannot be written: the file, its folder or the disk is read-only. "
                              "Check that you may write to the folder %1 and to the files in it.")
            .arg(folder);
    case StoreFault::Locked:
        return QStringLiteral("Another program is using your data file %1. Close that program.")
            .arg(QDir::toNativeSeparators(path));
    case StoreFault::IOError:
        return QStringLiteral("The disk that holds your data (%1) reported an error. Check the disk and its "
                              "connection.")
            .arg(folder);
    // Both values go into one arg() call, which fills the places in a single pass, so a percent
    // sign with a digit in the path is not taken for a place to fill.
    case StoreFault::FileReplaced:
        return QStringLiteral("Your data file %1 was replaced, removed or overwritten by another program while "
                              "Quexel had it open. Quexel stopped saving so that it never writes into a file that "
                              "is not its own. See that no other program works in the folder %2.")
            .arg(QDir::toNativeSeparators(path), folder);
    case StoreFault::Damaged:
        return QStringLiteral("Your data file %1 is damaged.").arg(QDir::toNativeSeparators(path));
    // These have no specific remedy and leave the switch for the general sentence below. There is
    // no default label, so a compiler can warn when a new fault is not handled here.
    case StoreFault::None:
    case StoreFault::Other:
        break;
    }
    return detail.isEmpty() ? QStringLiteral("Your data file %1 could not be used.").arg(QDir::toNativeSeparators(path))
                            : QStringLiteral("Your data file %1 could not be used (%2).")
                                  .arg(QDir::toNativeSeparators(path), detail);
}

void StoreFaultReporter::saveFailed(StoreFault fault, const QString& storePath)
{
    // The flag is set before the alert runs, so a further failure while the alert is open does not
    // stack a second one.
    if (m_inEpisode)
        return;
    m_inEpisode = true;
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Quexel cannot save your changes.");
    alert.informativeText = explanation(fault, storePath, {});
    // A replaced file is the one case where saving has stopped for good, so this text must not
    // promise another try.
    alert.informativeText += fault == StoreFault::FileReplaced
                                 ? QStringLiteral(" Your changes since the last save are kept only while Quexel "
                                                  "runs; what reached the sync server comes back after a restart.")
                                 : QStringLiteral(" Your changes are kept while Quexel runs, and it tries again to "
                                                  "save them by itself.");
    m_alerts.runModal(alert);
}

bool StoreFaultReporter::askRetryOpening(StoreFault fault, const QString& storePath, const QString& detail)
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = QStringLiteral("Quexel cannot open your data.");
    alert.informativeText = explanation(fault, storePath, detail) + QStringLiteral(" Then choose Retry.");
    // Retry has to stay the first button: the result is true only for kFirstButton, and any other
    // answer means quit. The other two questions rely on the same order.
    alert.buttons = {QStringLiteral("Retry"), QStringLiteral("Quit")};
    return m_alerts.runModal(alert) == AlertPresenter::kFirstButton;
}

bool StoreFaultReporter::askRetryMigration(StoreFault fault, const QString& olderStorePath, const QString& detail)
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = QStringLiteral("Quexel cannot carry your data forward to this version.");
    // The arg() call applies to the last literal only, not to the joined text, so the path and
    // detail already inside the explanation are not searched for places to fill.
    alert.informativeText = explanation(fault, olderStorePath, detail)
                            + QStringLiteral(" Then choose Retry. Your data stay as they are in %1 until they "
                                             "have been carried forward; Quexel also tries again at its next start.")
                                  .arg(QDir::toNativeSeparators(olderStorePath));
    alert.buttons = {QStringLiteral("Retry"), QStringLiteral("Quit")};
    return m_alerts.runModal(alert) == AlertPresenter::kFirstButton;
}

bool StoreFaultReporter::askRetrySavingBeforeQuit(StoreFault fault, const QString& storePath, int unsavedChanges)
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    // One change and several need different wording, here and on the button: 1 gives "1 change is
    // not saved.", 3 gives "3 changes are not saved."
    alert.message = unsavedChanges == 1 ? QStringLiteral("1 change is not saved.")
                                        : QStringLiteral("%1 changes are not saved.").arg(unsavedChanges);
    alert.informativeText = explanation(fault, storePath, {})
                            + QStringLiteral(" Then choose Retry, or quit and lose the changes.");
    alert.buttons = {QStringLiteral("Retry"),
                     unsavedChanges == 1 ? QStringLiteral("Quit and Lose 1 Change")
                                         : QStringLiteral("Quit and Lose %1 Changes").arg(unsavedChanges)};
    return m_alerts.runModal(alert) == AlertPresenter::kFirstButton;
}
