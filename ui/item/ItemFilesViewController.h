#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AccountManager;
class AlertPresenter;
class ArrayController;
class ArrayTableModel;
class FileManager;
class IconCollectionView;
class ItemFile;
class ManagedObject;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QXRestManager;
class SelectionBinding;
class TODOItem;
class UploadQuestions;

// The files of the shown item as a grid of icons with editable names: the one place where the user
// uploads, renames, deletes, downloads, opens and links an item's files. Files come from the file
// chooser, from drops (files and folders, web addresses as text) and from the shared screen
// capture; every transfer is the file manager's, whose progress and messages (and the quota) the
// panel shows.
class ItemFilesViewController : public QWidget
{
    Q_OBJECT
public:
    // Files above this size are uploaded only when the user says so.
    static constexpr qint64 kBigFileLimit = 20'000'000;

    // What the panel asks of the desktop; the real dialogs unless tests give others.
    struct Hooks
    {
        std::function<QList<QUrl>()> chooseFiles;  // several files, no folders; empty when cancelled
        std::function<QUrl()> chooseFolder;        // one folder; empty when cancelled
        QWidget* mainWindow = nullptr; // where batch upload errors show as a sheet
    };

    using UploadDone = std::function<void(ItemFile* file)>;

    ItemFilesViewController(FileManager& files, AccountManager& account, QXRestManager& rest, AlertPresenter& alerts,
                            UploadQuestions& questions, Hooks hooks, QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);
    TODOItem* getItem() const;

    // The panel's commands.
    void focus();
    void showFileUploadDialog();
    // Uploads to the shown item, asking before it overwrites a file of the same name; false when
    // nothing was uploaded or queued. Files of an item the server does not know yet wait in the
    // file manager's queue, which survives a restart.
    bool uploadFileURLs(const QList<QUrl>& urls);
    // One file, asking before it overwrites or uploads; false when nothing was uploaded or queued.
    bool uploadFileURL(const QUrl& url, UploadDone done = {});
    bool doesArrayOfFilesExceedQuota(const QList<QUrl>& urls) const;
    void deleteSelectedFiles();
    void downloadSelectedFiles();
    void doubleClick();
    void copyPrivateLinkToPasteboard();
    void copyPublicLinkToPasteboard();
    void copyLink(const QString& link);
    void captureSelectionFromScreen();
    void displayCaptureData(const QList<QImage>& images);
    void cancelCurrentOperations();
    // A drop on the grid; false when it uploads nothing.
    bool acceptDrop(const QMimeData* data);
    // The name of a file was edited in place.
    void filenameRenamed(ItemFile* file, const QString& oldName);

    bool isRenaming() const { return m_isRenaming; }
    ArrayController* iconArrayController() const { return m_iconArrayController; }
    IconCollectionView* collectionView() const { return m_collectionView; }
    QPushButton* uploadButton() const { return m_uploadButton; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* messageLine() const { return m_messageLine; }
    QList<ItemFile*> selectedFiles() const;

Q_SIGNALS:
    // Escape: the panel puts its files summary back.
    void unstackFiles();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildView();
    void reloadFiles();
    bool acceptDroppedFiles(const QList<QUrl>& urls);
    bool acceptDroppedAddress(const QUrl& address);
    void uploadDownloadedFile(const QUrl& saved);
    bool userWantsToOverwrite(const ItemFile* file);
    bool userWantsToRenameFrom(const QString& oldName, const QString& newName);
    bool userWantsToDelete();
    void showMessage(const QString& message, const QString& description);
    void showNoSpaceLeft();
    void restoreName(ItemFile* file, const QString& name);
    bool upload(const QUrl& url, ManagedObject* target, std::function<void(const QString& message)> failed,
                UploadDone done = {});

    FileManager& m_files;
    AccountManager& m_account;
    QXRestManager& m_rest;
    AlertPresenter& m_alerts;
    UploadQuestions& m_questions;
    Hooks m_hooks;
    SelectionBinding* m_selection = nullptr;
    ArrayController* m_iconArrayController = nullptr;
    ArrayTableModel* m_filesModel = nullptr;
    IconCollectionView* m_collectionView = nullptr;
    QPushButton* m_uploadButton = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_messageLine = nullptr;
    bool m_isRenaming = false;
};
