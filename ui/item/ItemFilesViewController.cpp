/*
 * Shows the files of the selected item in a grid and carries out uploads, downloads, renames,
 * deletions and link copying. A change of the selection runs reloadFiles, which fills an array
 * controller that the grid displays through a table model. The upload button, drops and web
 * addresses pass checks and questions and then meet in upload(), which hands the file to the file
 * manager. Renames start as an edit in the model, change the stored name first and are put back if
 * the user or the server refuses. Answers arrive later, so most callbacks hold a guarded pointer
 * to this view.
 */
#include "ui/item/ItemFilesViewController.h"

#include "exchange/UploadQuestions.h"
#include "model/ItemFile.h"
#include "model/SupportAddress.h"
#include "model/TODOItem.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/DSCapture.h"
#include "platform/widgets/ScreenshotFile.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "ui/item/IconCollectionView.h"
#include "ui/item/SelectionBinding.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

Q_LOGGING_CATEGORY(lcItemFiles, "quexel.item.files")

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kYes = QStringLiteral("Yes");
// Counts the characters kept of a status text, without the mark that is put behind a shortened
// one.
constexpr int kLongestStatusText = 60;

// Returns null for a null object or one of another entity. The entity name is compared first
// because the static cast checks nothing itself.
ItemFile* asFile(ManagedObject* object)
{
    return object && object->entity().name() == ItemFile::entityName() ? static_cast<ItemFile*>(object) : nullptr;
}

// The host is required too, so that a bare scheme or a plain word does not pass as an address to
// fetch.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

ItemFilesViewController::ItemFilesViewController(FileManager& files, AccountManager& account, QXRestManager& rest,
                                                 AlertPresenter& alerts, UploadQuestions& questions, Hooks hooks,
                                                 QWidget* parent)
    : QWidget(parent), m_files(files), m_account(account), m_rest(rest), m_alerts(alerts), m_questions(questions),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("itemFiles"));
    setAccessibleName(tr("Files"));
    m_selection = new SelectionBinding(this);
    m_iconArrayController = new ArrayController(this);
    // The controller does the sorting, by descending file name, so reloadFiles can hand over the
    // files in whatever order the item has them.
    SortDescriptor byName;
    byName.key = QStringLiteral("filename");
    byName.ascending = false;
    m_iconArrayController->setSortDescriptors({byName});
    buildView();
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemFilesViewController::reloadFiles);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &ItemFilesViewController::reloadFiles);
}

void ItemFilesViewController::buildView()
{
    m_collectionView = new IconCollectionView(this);
    // The model belongs to the grid but reads from the controller, so the controller must exist
    // before it.
    m_filesModel = new ArrayTableModel(*m_iconArrayController, m_collectionView);
    ArrayTableModel::Column name;
    name.title = tr("Name");
    // Without an icon theme for the file's type, the style's plain file icon, asked for when first
    // shown: the style's first icon reads the desktop's icon theme, a large part of a window's build.
    auto plainFile = std::make_shared<QIcon>();
    // Display and edit roles give the same full name, so the editor opens with the unshortened
    // text. The fallback icon sits behind a shared pointer, so copies of this function share one
    // icon and load it once. The casts rely on reloadFiles putting only ItemFile objects into the
    // controller.
    name.data = [this, plainFile](const ManagedObject& object, int role) -> QVariant {
        const auto& file = static_cast<const ItemFile&>(object);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return file.filename();
        case Qt::DecorationRole: {
            const QIcon icon = file.icon();
            if (!icon.isNull())
                return icon;
            if (plainFile->isNull())
                *plainFile = style()->standardIcon(QStyle::SP_FileIcon);
            return *plainFile;
        }
        default:
            return {};
        }
    };
    // Commits an edit made in the grid. Outer spaces are dropped, so " a.txt " becomes "a.txt",
    // and an empty or unchanged name is refused. The stored name changes at once; asking the user
    // and telling the server follow in filenameRenamed.
    name.setData = [this](ManagedObject& object, const QVariant& value, int role) {
        auto& file = static_cast<ItemFile&>(object);
        const QString newName = value.toString().trimmed();
        if (role != Qt::EditRole || newName.isEmpty() || newName == file.filename())
            return false;
        // Must be read before setFilename, since this is the value a refused rename goes back to.
        const QString oldName = file.filename();
        file.setFilename(newName);
        filenameRenamed(&file, oldName);
        return true;
    };
    name.flags = Qt::ItemIsEditable;
    m_filesModel->addColumn(name);
    m_collectionView->setModel(m_filesModel);
    // Must follow setModel, because Qt gives the view a fresh selection model there. Sharing the
    // table model's selection is what lets selectedFiles read the grid's selection from the
    // controller.
    m_collectionView->setSelectionModel(m_filesModel->selectionModel());
    // The functions are matched by position: double click, delete, drop.
    m_collectionView->setCollectionDelegate({[this](IconCollectionView*) { doubleClick(); },
                                             [this](IconCollectionView*) { deleteSelectedFiles(); },
                                             [this](const QMimeData* data) { return acceptDrop(data); }});

    // With this policy Qt builds the context menu from the grid's actions, in the order they are
    // added below.
    m_collectionView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The slot is a generic parameter because most actions pass a member function while Rename
    // passes a lambda.
    const auto addAction = [this](const QString& title, const QString& name, auto slot) {
        auto* action = new QAction(title, m_collectionView);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        m_collectionView->addAction(action);
    };
    addAction(tr("Open"), QStringLiteral("openFileAction"), &ItemFilesViewController::doubleClick);
    addAction(tr("Download…"), QStringLiteral("downloadFilesAction"), &ItemFilesViewController::downloadSelectedFiles);
    addAction(tr("Copy Private Link"), QStringLiteral("copyPrivateLinkAction"),
              &ItemFilesViewController::copyPrivateLinkToPasteboard);
    addAction(tr("Copy Public Link"), QStringLiteral("copyPublicLinkAction"),
              &ItemFilesViewController::copyPublicLinkToPasteboard);
    addAction(tr("Rename"), QStringLiteral("renameFileAction"), [this] { m_collectionView->editFilenameOfSelection(); });
    addAction(tr("Delete…"), QStringLiteral("deleteFilesAction"), &ItemFilesViewController::deleteSelectedFiles);

    m_uploadButton = new QPushButton(tr("Upload…"), this);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setAccessibleName(tr("Upload files"));
    auto* screenshot = new QPushButton(tr("Screenshot"), this);
    screenshot->setObjectName(QStringLiteral("screenshotButton"));
    screenshot->setAccessibleName(tr("Upload a screenshot"));
    auto* cancel = new QPushButton(tr("Stop"), this);
    cancel->setObjectName(QStringLiteral("cancelTransfersButton"));
    cancel->setAccessibleName(tr("Stop transfers"));
    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setObjectName(QStringLiteral("filesProgress"));
    m_progressIndicator->setAccessibleName(tr("Transfer progress"));
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMaximumHeight(8);
    m_messageLine = new QLabel(this);
    m_messageLine->setObjectName(QStringLiteral("filesMessage"));

    m_messageLine->setWordWrap(true);

    // The transfer's stop button sits by its progress, so that the rows fit the narrowest panel.
    auto* transfer = new QHBoxLayout;
    transfer->addWidget(m_progressIndicator, 1);
    transfer->addWidget(cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_uploadButton);
    buttons->addWidget(screenshot);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView, 1);
    layout->addLayout(transfer);
    layout->addWidget(m_messageLine);
    layout->addLayout(buttons);

    connect(m_uploadButton, &QPushButton::clicked, this, &ItemFilesViewController::showFileUploadDialog);
    connect(screenshot, &QPushButton::clicked, this, &ItemFilesViewController::captureSelectionFromScreen);
    connect(cancel, &QPushButton::clicked, this, &ItemFilesViewController::cancelCurrentOperations);
    // The indicator is the context object, so the connection ends with it. The percentage is cut
    // to a whole number: 99.9 shows as 99.
    connect(&m_files, &FileManager::pctgChanged, m_progressIndicator, [this](double percent) {
        m_progressIndicator->setValue(int(percent));
    });
    connect(&m_files, &FileManager::operationMessageChanged, m_messageLine, &QLabel::setText);
    // Stop is there only while something runs that it can stop.
    connect(&m_files, &FileManager::currentTaskCountChanged, cancel,
            [cancel](int count) { cancel->setHidden(count == 0); });
    // The signals report changes only, so the present state is read once here. Otherwise a
    // transfer already running when the view is built would not show until its next change.
    cancel->setHidden(m_files.currentTaskCount() == 0);
    m_progressIndicator->setValue(int(m_files.pctg()));
    m_messageLine->setText(m_files.operationMessage());
}

// Only the binding needs the controller; the files follow through its signals.
void ItemFilesViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

TODOItem* ItemFilesViewController::getItem() const
{
    return m_selection->item();
}

// With no item the list stays empty and the grid is cleared.
void ItemFilesViewController::reloadFiles()
{
    TODOItem* item = getItem();
    ArrayController::Objects files;
    if (item)
        for (ItemFile* file : item->files())
            files.append(file);
    // The lists are compared as sets because the controller may hold them in sorted order. If both
    // hold the same files, only the rows are refreshed and the content is left in place; it is
    // replaced only when a file was added or removed.
    const ArrayController::Objects& shown = m_iconArrayController->content();
    if (QSet<ManagedObject*>(files.begin(), files.end()) == QSet<ManagedObject*>(shown.begin(), shown.end())) {
        m_filesModel->refreshRows();
        return;
    }
    m_iconArrayController->setContent(files);
}

QList<ItemFile*> ItemFilesViewController::selectedFiles() const
{
    QList<ItemFile*> files;
    // Returns a new list on each call, so callers that ask the user something in between see the
    // selection as it is afterwards.
    for (ManagedObject* object : m_iconArrayController->selectedObjects())
        if (ItemFile* file = asFile(object))
            files.append(file);
    return files;
}

void ItemFilesViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QPointer<ItemFilesViewController> self(this);
    // The quota is shown only after the account has been fetched again, so that it rests on fresh
    // numbers. The view may be gone by then, hence the guarded pointer.
    m_account.reloadMe([self](const User&) {
        if (self)
            self->m_files.displayRemainingQuota();
    }, {});
}

void ItemFilesViewController::keyPressEvent(QKeyEvent* event)
{
    // Escape asks the owner to leave the files page and is not passed on, so no parent handles the
    // same key again.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT unstackFiles();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ItemFilesViewController::focus()
{
    m_uploadButton->setFocus(Qt::OtherFocusReason);
}

// ---- Uploads ----

bool ItemFilesViewController::doesArrayOfFilesExceedQuota(const QList<QUrl>& urls) const
{
    // Adds up the local files of the whole batch, since each could fit alone while together they
    // do not. Addresses that are not local add nothing.
    qint64 total = 0;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            total += QFileInfo(url.toLocalFile()).size();
    // Nothing to store always fits, even when no user is signed in.
    if (total == 0)
        return false;
    // Signed: more used than the total leaves a negative remainder, which counts as full.
    const std::optional<User> user = m_account.signedInUser();
    // Without a signed-in user there is no room, so a batch with any content is refused. A batch
    // exactly as large as the remainder fits: 500 of 500 passes, 501 does not.
    const qint64 remaining = user ? user->remainingUploadSize() : 0;
    return total > remaining;
}

// The common way to the file manager. The target is the item for a new file, or an existing
// ItemFile to overwrite it. The failed function is called without a test and must be set, while
// done may be empty.
bool ItemFilesViewController::upload(const QUrl& url, ManagedObject* target,
                                     std::function<void(const QString& message)> failed, UploadDone done)
{
    if (target->entity().name() == TODOItem::entityName()) {
        auto* item = static_cast<TODOItem*>(target);
        if (!item->isValidUniID()) {
            // The file waits, in the store, until the server knows the item.
            m_files.uploadURLFile(url.toString(), item, std::move(done));
            return true;
        }
    }
    const QString name = url.fileName();
    return m_files.uploadFileAt(
        url, target, false, [done](ItemFile* file) {
            if (done)
                done(file);
        },
        [failed, name](const SyncError& error, const QString& message) {
            // Each failure is logged here with the file's name, whether or not the caller goes on
            // to show it.
            qCWarning(lcItemFiles) << "Upload of" << name << "failed:" << error.description;
            failed(message);
        });
}

bool ItemFilesViewController::uploadFileURLs(const QList<QUrl>& urls)
{
    // The quota is checked for the whole batch before any question is asked, so the user does not
    // confirm overwrites for an upload that is then refused.
    if (doesArrayOfFilesExceedQuota(urls)) {
        showNoSpaceLeft();
        return false;
    }
    TODOItem* item = getItem();
    if (!item)
        return false;
    // Looks up existing files by name. If two files of the item share a name, the later one is
    // kept, which is also the one uploadFileURL picks.
    QHash<QString, ItemFile*> byName;
    for (ItemFile* file : item->files())
        byName.insert(file->filename(), file);
    // Shared by the failure callbacks of this batch, which run after this method has returned, so
    // a local variable would not do.
    auto errorShown = std::make_shared<bool>(false);
    QPointer<ItemFilesViewController> self(this);
    bool any = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        ManagedObject* target = item;
        if (ItemFile* same = byName.value(QFileInfo(url.toLocalFile()).fileName())) {
            // Refusing to overwrite skips this one file; the rest of the batch goes on.
            if (!userWantsToOverwrite(same))
                continue;
            target = same;
        }
        // The |= calls upload for each file. A short-circuiting || would stop uploading after the
        // first success. The method returns true if at least one upload was taken.
        any |= upload(url, target, [self, errorShown](const QString& message) {
            // One sheet for the whole batch; the other failures are only logged.
            if (!self || *errorShown)
                return;
            *errorShown = true;
            Alert alert;
            alert.style = Alert::Style::Warning;
            alert.message = QStringLiteral("Error uploading");
            alert.informativeText = message;
            alert.buttons = {kOk};
            // The sheet hangs on the main window when the hooks name one, otherwise on the window
            // that holds this view.
            QWidget* sheetWindow = self->m_hooks.mainWindow ? self->m_hooks.mainWindow : self->window();
            self->m_alerts.beginSheet(alert, sheetWindow, [](const AlertAnswer&) {});
        });
    }
    return any;
}

// Uploads one local file after exactly one question: whether to overwrite if the item has a file
// of that name, otherwise whether to upload at all. The quota is not checked here;
// uploadDownloadedFile does so before it calls. A false result tells the caller not to wait for
// done.
bool ItemFilesViewController::uploadFileURL(const QUrl& url, UploadDone done)
{
    TODOItem* item = getItem();
    if (!item || !url.isLocalFile())
        return false;
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    ManagedObject* target = item;
    ItemFile* same = nullptr;
    for (ItemFile* file : item->files())
        if (file->filename() == name)
            same = file;
    if (same) {
        if (!userWantsToOverwrite(same))
            return false;
        target = same;
    } else if (!m_questions.askUploadFile(name)) {
        return false;
    }
    QPointer<ItemFilesViewController> self(this);
    return upload(url, target, [self](const QString& message) {
        if (self)
            self->showMessage(QStringLiteral("Error uploading file"), message);
    }, std::move(done));
}

void ItemFilesViewController::showFileUploadDialog()
{
    m_iconArrayController->clearSelection();
    // A chooser given in the hooks replaces the system dialog. The dialog is limited to the file
    // scheme because the upload skips whatever is not local, and cancelling it gives an empty
    // list.
    const QList<QUrl> chosen = m_hooks.chooseFiles
        ? m_hooks.chooseFiles()
        : QFileDialog::getOpenFileUrls(this, tr("Upload Files"), QUrl(), QString(), nullptr,
                                       QFileDialog::Options(), {QStringLiteral("file")});
    if (!chosen.isEmpty())
        uploadFileURLs(chosen);
}

// ---- Drops ----

bool ItemFilesViewController::acceptDrop(const QMimeData* data)
{
    // The result goes back to the grid, which accepts or ignores the drop by it.
    if (!data || !getItem())
        return false;
    QList<QUrl> files;
    QUrl address;
    for (const QUrl& url : data->urls()) {
        // Local files are all collected, but of several web addresses only the first is kept.
        if (url.isLocalFile())
            files.append(url);
        else if (address.isEmpty() && isWebAddress(url))
            address = url;
    }
    // Files win over an address: a drop that carries both uploads the files and fetches nothing.
    if (!files.isEmpty())
        return acceptDroppedFiles(files);
    // The text is read only when no web address was among the URLs. Strict parsing keeps Qt from
    // repairing text that is not a well-formed address.
    if (address.isEmpty() && data->hasText())
        address = QUrl(data->text().trimmed(), QUrl::StrictMode);
    // Only web addresses are fetched; any other text uploads nothing.
    return isWebAddress(address) && acceptDroppedAddress(address);
}

bool ItemFilesViewController::acceptDroppedFiles(const QList<QUrl>& urls)
{
    QList<QUrl> collected;
    for (const QUrl& url : urls) {
        const QFileInfo info(url.toLocalFile());
        // Paths that no longer exist are passed over and the rest of the drop goes on.
        if (!info.exists())
            continue;
        if (info.isDir()) {
            const QDir folder(info.absoluteFilePath());
            const QFileInfoList entries =
                folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            // An empty folder is skipped before the user is asked about it.
            if (entries.isEmpty() || !m_questions.askUploadFile(info.fileName()))
                continue;
            // The size question is put once for the folder as a whole; the files taken from it
            // below are not asked about one by one.
            if (qint64(Utils::sizeForFolderAtPath(info.absoluteFilePath())) > kBigFileLimit
                && !m_questions.askUploadBigFile(info.fileName(), kBigFileLimit))
                continue;
            // The files directly inside, hidden ones too; no subfolders.
            for (const QFileInfo& entry : entries)
                if (!entry.isDir())
                    collected.append(QUrl::fromLocalFile(entry.absoluteFilePath()));
            continue;
        }
        // A file of exactly the limit goes through without a question; one byte more asks first.
        if (info.size() <= kBigFileLimit || m_questions.askUploadBigFile(info.fileName(), kBigFileLimit))
            collected.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    // If nothing was left or the user declined everything, the result is false and the drop is not
    // taken. Name clashes and the quota are dealt with in uploadFileURLs.
    return !collected.isEmpty() && uploadFileURLs(collected);
}

// Returns true as soon as the download has been asked for, so the drop is accepted before it is
// known whether the file will arrive or be uploaded.
bool ItemFilesViewController::acceptDroppedAddress(const QUrl& address)
{
    if (!m_rest.isOnline())
        return false;
    QPointer<ItemFilesViewController> self(this);
    m_files.downloadURL(
        address,
        [self](const QUrl& saved) {
            // If the view is gone nobody would upload the saved copy, so it is removed here
            // instead.
            if (self)
                self->uploadDownloadedFile(saved);
            else
                QFile::remove(saved.toLocalFile());
        },
        [self](const SyncError&) {
            if (self)
                self->showMessage(QStringLiteral("Problem with the URL"), QStringLiteral("It isn't an image"));
        });
    return true;
}

void ItemFilesViewController::uploadDownloadedFile(const QUrl& saved)
{
    // The downloaded copy goes once it is uploaded, or when it is not to be.
    const QString path = saved.toLocalFile();
    const QFileInfo info(path);
    // The checks run from size to quota to the name question in uploadFileURL, and each refusal
    // removes the copy before returning.
    if (info.size() > kBigFileLimit && !m_questions.askUploadBigFile(info.fileName(), kBigFileLimit)) {
        QFile::remove(path);
        return;
    }
    if (doesArrayOfFilesExceedQuota({saved})) {
        showNoSpaceLeft();
        QFile::remove(path);
        return;
    }
    // The callback captures only the path, so it can remove the copy even after this view is gone.
    // A false result means that no upload was taken, so the copy is removed right away.
    if (!uploadFileURL(saved, [path](ItemFile*) { QFile::remove(path); }))
        QFile::remove(path);
}

// ---- Questions ----

bool ItemFilesViewController::userWantsToOverwrite(const ItemFile* file)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Confirm overwriting file");
    alert.informativeText = QStringLiteral("Do you want to overwrite file '%1'? Overwritten files cannot be recovered.")
                                .arg(file->filename());
    // The answer is compared with the second button, so "Yes" must stay second. Swapping the two
    // would turn a cancel into an overwrite.
    alert.buttons = {QStringLiteral("Cancel"), kYes};
    return m_alerts.runModal(alert) == AlertPresenter::kSecondButton;
}

// Asked after the stored name has already changed, so a "No" obliges the caller to put the old
// name back.
bool ItemFilesViewController::userWantsToRenameFrom(const QString& oldName, const QString& newName)
{
    Alert alert;
    alert.message = QStringLiteral("Confirm renaming file");
    alert.informativeText = QStringLiteral("Are you sure you want to rename file '%1' to '%2'?").arg(oldName, newName);
    alert.buttons = {QStringLiteral("No"), kYes};
    return m_alerts.runModal(alert) == AlertPresenter::kSecondButton;
}

bool ItemFilesViewController::userWantsToDelete()
{
    // Needs at least one selected file, because first() on an empty list is invalid.
    // deleteSelectedFiles tests this before it calls.
    const QList<ItemFile*> files = selectedFiles();
    QString question = QStringLiteral("Are you sure you want to delete file '%1'?").arg(files.first()->filename());
    if (files.size() > 1)
        question += QStringLiteral(" and %1 others?").arg(files.size() - 1);
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Confirm file deletion");
    alert.informativeText = QStringLiteral("%1 Deleted files cannot be recovered.").arg(question);
    alert.buttons = {QStringLiteral("No"), kYes};
    return m_alerts.runModal(alert) == AlertPresenter::kSecondButton;
}

void ItemFilesViewController::showMessage(const QString& message, const QString& description)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = message;
    alert.informativeText = description;
    alert.buttons = {kOk};
    m_alerts.runModal(alert);
}

void ItemFilesViewController::showNoSpaceLeft()
{
    showMessage(QStringLiteral("No space left"),
                QStringLiteral("The total size of the files you want to upload exceeds your quota. Please contact ")
                    + SupportAddress::current() + QStringLiteral(" to learn about your options."));
}

// ---- Renaming ----

void ItemFilesViewController::filenameRenamed(ItemFile* file, const QString& oldName)
{
    // The stored name is already the new one when this method starts. The flag is set while a
    // request to the server is under way.
    if (m_isRenaming) {
        // One rename at a time; the name the server has stays on both sides.
        qCInfo(lcItemFiles) << "Already renaming a file in server";
        restoreName(file, oldName);
        return;
    }
    // A file without an id has nothing on the server to rename, so the new name simply stays in
    // the store without a question.
    if (file->idd() == 0) {
        qCInfo(lcItemFiles) << "null id for file that is being renamed";
        return;
    }
    // After the edit that changed the name has ended. The file may be deleted, and its deletion
    // saved, before then or before the server answers.
    QPointer<ItemFilesViewController> self(this);
    // The handle is used in place of a plain pointer and is asked again for the file when the call
    // runs, and once more when a failure is reported.
    QMetaObject::invokeMethod(this, [self, kept = ObjectHandle<ItemFile>(file), oldName] {
        ItemFile* file = kept.get();
        if (!self || !file || file->isDeleted())
            return;
        // Read when the queued call runs, so the question and the request use the name that is
        // stored at that moment.
        const QString newName = file->filename();
        if (!self->userWantsToRenameFrom(oldName, newName)) {
            self->restoreName(file, oldName);
            return;
        }
        // Set before the request goes out. If it were set afterwards, an answer given during the
        // call would be overwritten and later renames would stay blocked. Success, failure and a
        // request that was not sent each clear it again.
        self->m_isRenaming = true;
        const bool sent = self->m_files.renameItemFile(
            file, newName,
            [self](ItemFile*) {
                if (self)
                    self->m_isRenaming = false;
                qCInfo(lcItemFiles) << "Successful renaming";
            },
            [self, kept, oldName](const SyncError& error) {
                qCWarning(lcItemFiles) << "Renaming failed:" << error.description;
                if (!self)
                    return;
                // The handle may give null here; restoreName accepts that.
                self->restoreName(kept.get(), oldName);
                self->m_isRenaming = false;
            });
        if (!sent) {
            // Offline: nothing went out, so nothing will answer.
            self->restoreName(file, oldName);
            self->m_isRenaming = false;
        }
    }, Qt::QueuedConnection);
}

void ItemFilesViewController::restoreName(ItemFile* file, const QString& name)
{
    // Writes to the file directly and not through the model's setData, so putting a name back does
    // not start another rename.
    if (file && !file->isDeleted())
        file->setFilename(name);
}

// ---- Other commands ----

void ItemFilesViewController::deleteSelectedFiles()
{
    // The order of the tests matters: the question names the first selected file and so needs one.
    if (selectedFiles().isEmpty() || !userWantsToDelete())
        return;
    // The selection is read again after the question. Files without an id are left alone, as the
    // server does not know them.
    for (ItemFile* file : selectedFiles())
        if (file->idd() > 0)
            m_files.deleteItemFile(file, {}, {});
}

void ItemFilesViewController::downloadSelectedFiles()
{
    if (selectedFiles().isEmpty())
        return;
    const QUrl folder = m_hooks.chooseFolder
        ? m_hooks.chooseFolder()
        : QUrl::fromLocalFile(QFileDialog::getExistingDirectory(this, tr("Save to folder")));
    // A cancelled dialog gives an empty path and ends the command. The second test also catches a
    // URL that is not a local folder.
    if (folder.isEmpty() || folder.toLocalFile().isEmpty())
        return;
    for (ItemFile* file : selectedFiles())
        if (file->idd() > 0)
            m_files.downloadItemFile(file, folder, {}, {});
}

void ItemFilesViewController::doubleClick()
{
    const QList<ItemFile*> files = selectedFiles();
    // Serves both the double click and the Open action, and does nothing unless exactly one file
    // is selected.
    if (files.size() != 1)
        return;
    // The file is looked up again by its id, and nothing opens if the manager does not find it.
    if (ItemFile* file = m_files.findFileWithID(files.first()->idd()))
        m_files.openFile(file);
}

void ItemFilesViewController::copyPrivateLinkToPasteboard()
{
    const QList<ItemFile*> files = selectedFiles();
    if (files.isEmpty())
        return;
    // The trailing slash of the server's address is stripped to avoid a double one. Id 42 gives
    // that address followed by "/api/v1/file/42/file/". With several files selected, only the
    // first is used.
    copyLink(QStringLiteral("%1/api/v1/file/%2/file/")
                 .arg(Utils::syncServerURL().toString(QUrl::StripTrailingSlash))
                 .arg(files.first()->idd()));
}

void ItemFilesViewController::copyPublicLinkToPasteboard()
{
    const QList<ItemFile*> files = selectedFiles();
    if (files.isEmpty())
        return;
    const QString url = files.first()->url();
    // An address that starts with "//" has no scheme and would not open when pasted elsewhere, so
    // "https:" is put in front. Others are copied as they are.
    copyLink(url.startsWith(QLatin1String("//")) ? QStringLiteral("https:") + url : url);
}

void ItemFilesViewController::copyLink(const QString& link)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(link);
    const QString status = QStringLiteral("Copied: %1").arg(link);
    // The clipboard holds the full link; only the status is shortened. "Copied: " takes 8 of the
    // 60 characters, so 52 of a long link remain, followed by " [...]".
    m_rest.setStatusMessage(status.size() > kLongestStatusText
                                ? QStringLiteral("%1 [...]").arg(status.left(kLongestStatusText))
                                : status);
}

void ItemFilesViewController::captureSelectionFromScreen()
{
    DSCapture::sharedCapture().captureSelection(this, [this](const QList<QImage>& images) { displayCaptureData(images); });
}

void ItemFilesViewController::displayCaptureData(const QList<QImage>& images)
{
    // The item is read when the capture arrives, not when it was started, so the picture goes to
    // the item shown at that moment. Without an item no file is written.
    TODOItem* item = getItem();
    if (!item)
        return;
    const std::optional<QString> path = ScreenshotFile::writeCapture(images);
    // Without a path there is no screenshot file to send, so the command ends quietly.
    if (!path)
        return;
    QPointer<ItemFilesViewController> self(this);
    // Goes straight to upload() with the item as target, so a capture is added as a new file and
    // the user is not asked about its name.
    upload(QUrl::fromLocalFile(*path), item, [self](const QString& message) {
        if (self)
            self->showMessage(QStringLiteral("Error during upload"), message);
    });
}

void ItemFilesViewController::cancelCurrentOperations()
{
    m_files.cancelCurrentTasks();
}
