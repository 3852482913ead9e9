/*
 * Keeps a web page that draws an item's comments and the native text input below it in step as the
 * shown item, the signed-in user and the connection change. Refreshes go through refreshComments,
 * which loads the page first if there is none; a finished load evaluates the scripts, hands over
 * the user and then refreshes again for whatever item is shown by then. m_loading spans that chain
 * and holds back refreshes until it ends. Drafts and messages on their way are keyed by uniID,
 * because the page answers later, when another item may be showing. pageView() makes the web view
 * on demand, so code that must not start the web engine tests m_webView instead.
 */
#include "webapps/ItemChatViewController.h"

#include "model/CurrentUser.h"
#include "model/ItemFile.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/EmojiPalette.h"
#include "platform/widgets/Popover.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedAppDataSource.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/JavaScriptCall.h"
#include "webapps/PageFrame.h"
#include "webapps/PageLinks.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The local files a drag carries; none when it carries anything else too.
QList<QUrl> droppedFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    // One URL that is not local rejects the whole drag: two files and a web link give an empty
    // list, and handleDrop then leaves the event to the widget it was meant for.
    for (const QUrl& url : urls)
        if (!url.isLocalFile())
            return {};
    return urls;
}

} // namespace

// Builds the widgets and applies the current online state before it subscribes to changes of user,
// objects and connection, so the handlers find the widgets they touch already made.
ItemChatViewController::ItemChatViewController(const EmbeddedPageServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("itemChatView"));
    setAccessibleName(QStringLiteral("Conversation"));
    PageFrame::paintWhite(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_webViewContainer = PageFrame::addWebViewContainer(*this, *layout, 1);

    m_inputContainer = new QFrame(this);
    m_inputContainer->setObjectName(QStringLiteral("inputContainerView"));
    // The selectors match by object name: renaming inputContainerView or commentInputTextView in
    // the code alone would drop the styling without any error.
    m_inputContainer->setStyleSheet(QStringLiteral(
        "QFrame#inputContainerView { background: rgb(236, 236, 236); border: 1px solid rgb(211, 211, 211); }"
        "QTextEdit#commentInputTextView { background: white; border: none; border-radius: 5px; }"));
    auto* inputLayout = new QHBoxLayout(m_inputContainer);
    inputLayout->setContentsMargins(5, 5, 5, 5);
    inputLayout->setSpacing(5);

    m_uploadButton = new QToolButton(m_inputContainer);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setText(QStringLiteral("+"));
    m_uploadButton->setAccessibleName(QStringLiteral("Upload"));
    m_uploadButton->setToolTip(QStringLiteral("Upload"));
    m_uploadButton->setPopupMode(QToolButton::InstantPopup);
    auto* uploadMenu = new QMenu(m_uploadButton);
    uploadMenu->addAction(QStringLiteral("Upload File..."), this, [this] { m_services.window->uploadFile(); });
    uploadMenu->addAction(QStringLiteral("Upload Screenshot..."), this, [this] { m_services.window->uploadScreenshot(); });
    m_uploadButton->setMenu(uploadMenu);
    inputLayout->addWidget(m_uploadButton, 0, Qt::AlignBottom);

    m_input = new ResponderTextView(m_inputContainer);
    m_input->setObjectName(QStringLiteral("commentInputTextView"));
    m_input->setAccessibleName(QStringLiteral("Message"));
    // Messages and drafts are read with toPlainText(), so pasted formatting would be lost on
    // sending; refusing it here shows the text as it will go out.
    m_input->setAcceptRichText(false);
    m_input->setTabChangesFocus(true);
    // This margin is part of the document size that updateInputHeight measures, so changing it
    // changes the height of the input too.
    m_input->document()->setDocumentMargin(5);
    auto* placeholder = new QLabel;
    placeholder->setObjectName(QStringLiteral("commentPlaceholder"));
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_input->setPlaceholder(placeholder);
    // eventFilter has to see Return before the text edit does, which would otherwise insert a line
    // break of its own.
    m_input->installEventFilter(this);
    inputLayout->addWidget(m_input, 1);

    m_emojiButton = new QToolButton(m_inputContainer);
    m_emojiButton->setObjectName(QStringLiteral("emojiButton"));
    m_emojiButton->setText(QString(QChar(0x263A)));
    m_emojiButton->setAccessibleName(QStringLiteral("Emoji"));
    m_emojiButton->setToolTip(QStringLiteral("Emoji"));
    m_emojiButton->setAutoRaise(true);
    connect(m_emojiButton, &QToolButton::clicked, this, &ItemChatViewController::showEmoji);
    inputLayout->addWidget(m_emojiButton, 0, Qt::AlignBottom);

    m_sendButton = new QToolButton(m_inputContainer);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setText(QStringLiteral("Send"));
    m_sendButton->setAccessibleName(QStringLiteral("Send"));
    connect(m_sendButton, &QToolButton::clicked, this, &ItemChatViewController::sendCommentForCurrentObject);
    inputLayout->addWidget(m_sendButton, 0, Qt::AlignBottom);
    layout->addWidget(m_inputContainer);
    // A taller input takes its height from the page above, so the page is asked to scroll to its
    // end again. The old height is read first because updateInputHeight resizes the container at
    // once; when the input shrinks or keeps its height the page is not called.
    connect(m_input, &QTextEdit::textChanged, this, [this] {
        const int before = m_inputContainer->height();
        updateInputHeight();
        if (m_inputContainer->height() > before && m_webView)
            m_webView->call(JavaScriptCall(QStringLiteral("scrollBottom")));
    });

    const bool online = isOnline();
    m_input->setOnline(online);
    setConversationVisible(online);
    computeInputIsEnabled();
    updateInputHeight();
    readjustWebViewPosition();

    // A page already made shows the new user; one not made yet hands the user over when it loads.
    NotificationCenter::defaultCenter().addObserver(this, kNotificationCurrentUserChanged, [this](const Notification&) {
        if (m_webView)
            loadPage();
    });
    if (m_services.document && m_services.document->managedObjectContext())
        connect(m_services.document->managedObjectContext(), &ObjectContext::objectsDidChange, this,
                &ItemChatViewController::inspectChanges);
    // The forced refresh loads the page if it is not there yet, else asks for the comments
    // whatever version the page has. After a loss of connection refreshComments stops at its own
    // online test.
    PageFrame::followCommentsReachability(m_services, *this, online, [this](bool reachable) {
        m_input->setOnline(reachable);
        setConversationVisible(reachable);
        refreshComments(true);
    });
}

// The page view starts the web engine: made when the conversation is first loaded, not with the
// window, whose first paint must not wait for it.
EmbeddedPageView& ItemChatViewController::pageView()
{
    // m_webView is a QPointer: if the view were destroyed it would read null here, and the next
    // call would make and connect a new one.
    if (m_webView)
        return *m_webView;
    // The message name registered here is the one scriptMessage tests for; change both together.
    m_webView = new EmbeddedPageView({QStringLiteral("setDocumentHeight")}, m_webViewContainer);
    m_webView->setObjectName(QStringLiteral("conversationWebView"));
    m_webView->setAccessibleName(QStringLiteral("Conversation"));
    m_webViewContainer->layout()->addWidget(m_webView);
    // Must be in place before the page first shows, since eventFilter learns of the engine's
    // drawing widget only from its ChildAdded event.
    m_webView->pageWidget()->installEventFilter(this);
    m_webView->setNavigationPolicy(
        [this](const QUrl& url, WebNavigationType type) { return decideNavigation(url, type); });
    connect(m_webView, &EmbeddedPageView::pageLoadFinished, this, &ItemChatViewController::pageDidLoad);
    connect(m_webView, &EmbeddedPageView::scriptMessage, this, &ItemChatViewController::scriptMessage);
    // A link that asks for a new window does not pass through decideNavigation, so it is not
    // compared with the item's files there.
    connect(m_webView, &EmbeddedPageView::newWindowRequested, this,
            [this](const QUrl& url) { PageLinks::follow(url, *m_services.window); });
    return *m_webView;
}

// The signal connections end with this object by themselves, but the observer's lambda captures
// `this` and has to be removed by hand, or a later change of user would call into a destroyed
// object.
ItemChatViewController::~ItemChatViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The page's HTML is read locally, so relative addresses in it resolve against this one on the
// sync server.
QUrl ItemChatViewController::chatBaseUrl() const
{
    return QUrl(PageLinks::serverAddress() + QStringLiteral("/qxchat/chat/?websocket"));
}

bool ItemChatViewController::isOnline() const
{
    return PageFrame::commentsReachable(m_services);
}

// The flag is kept beside the widget's own state because isVisible() is also false while a parent
// is hidden; printFeed tests the flag.
void ItemChatViewController::setConversationVisible(bool visible)
{
    m_visible = visible;
    m_webViewContainer->setVisible(visible);
}

bool ItemChatViewController::isPageLoaded() const
{
    return m_webView && m_webView->isShowingLoadedPage();
}

void ItemChatViewController::loadPage()
{
    const QUrl base = chatBaseUrl();
    const QString html = PageFrame::readSessionPage(m_services, WebPage::Conversation, base);
    // Leaves before m_loading is set: no load would follow to clear it, and refreshes would stay
    // held back.
    if (html.isEmpty()) {
        qWarning("The conversation page is missing from the program's resources");
        return;
    }
    m_loading = true;
    pageView().loadPage(html, base);
}

void ItemChatViewController::pageDidLoad(bool ok)
{
    if (!ok) {
        // The next refresh loads the page again.
        m_loading = false;
        return;
    }
    // The order matters: the scripts run before loadMe is called, and the user is handed over
    // before the comments are asked for. Both steps answer later, and m_loading stays set until
    // the second is done.
    pageView().evaluateInOrder(PageFrame::readScripts(m_services, WebPage::Conversation), [this] {
        handOverUser([this] {
            // Cleared before the refresh, which returns at once while it is set.
            m_loading = false;
            refreshComments(true);
        });
    });
}

// Called only at the end of a load, which is why a change of user reloads the page. `next` has to
// run on both branches, since it is what clears m_loading.
void ItemChatViewController::handOverUser(std::function<void()> next)
{
    const std::optional<User> user = m_services.account ? m_services.account->signedInUser() : std::nullopt;
    // Without a user name the page has nobody to show as the writer, but it still gets the item.
    if (!user || user->username.isEmpty()) {
        next();
        return;
    }
    // The answer's value is not looked at, so the comments are asked for even when the page did
    // not take the user.
    pageView().call(JavaScriptCall(QStringLiteral("loadMe")).argJSON(EmbeddedAppDataSource::userToJSONString(*user)),
                    [next](const QVariant&) { next(); });
}

// A call during a load can be dropped because the load ends in a forced refresh of its own. For
// the same reason `force` need not be remembered when this call starts the load. An item without a
// valid uniID asks the page for nothing.
void ItemChatViewController::refreshComments(bool force)
{
    if (m_loading)
        return;
    if (!isOnline()) {
        setConversationVisible(false);
        return;
    }
    if (!isPageLoaded()) {
        loadPage();
        return;
    }
    if (m_subject && m_subject->isValidUniID())
        refreshCommentFor(m_subject, force);
}

void ItemChatViewController::refreshCommentFor(TODOItem* item, bool force)
{
    if (item != m_subject.get() || m_loading)
        return;
    // Unforced, an item with serverID 812 and versionID 57 is sent as (812, 57, 0), which lets the
    // page compare versions; forced, it is sent as (812, 0, 1).
    pageView().call(JavaScriptCall(QStringLiteral("reloadComments"))
                        .arg(item->serverID())
                        .arg(force ? qint64(0) : item->versionID())
                        .arg(force ? 1 : 0));
}

void ItemChatViewController::clearComments()
{
    // A page never loaded shows nothing to clear.
    if (m_webView)
        m_webView->call(JavaScriptCall(QStringLiteral("clearConversation")));
}

void ItemChatViewController::setRepresentedObject(TODOItem* item)
{
    // The text in the input still belongs to the old item, so it is saved before m_subject
    // changes. With "abc" typed for item 5, choosing item 9 stores "abc" under 5 and fills in the
    // draft of 9 or empties the input; choosing 5 again brings "abc" back. An empty input removes
    // the entry, so a draft since sent or deleted does not return.
    if (m_subject && m_subject->isValidUniID()) {
        const QString text = m_input->toPlainText();
        if (text.isEmpty())
            m_commentByObject.remove(m_subject->uniID());
        else
            m_commentByObject.insert(m_subject->uniID(), text);
    }
    m_subject = item;
    if (item) {
        const QString draft = item->isValidUniID() ? m_commentByObject.value(item->uniID()) : QString();
        // setPlainText resets the cursor and the undo history, so it is skipped when the text is
        // already right, as when the same item is set again.
        if (m_input->toPlainText() != draft)
            m_input->setPlainText(draft);
        computeInputIsEnabled();
        updateInputHeight();
        if (item->isValidUniID()) {
            // Shown first; refreshComments hides it again when offline.
            setConversationVisible(true);
            refreshComments(false);
        } else {
            setConversationVisible(false);
            clearComments();
        }
    } else {
        setConversationVisible(false);
        clearComments();
    }
    readjustWebViewPosition();
}

void ItemChatViewController::inspectChanges(const ObjectChanges& changes)
{
    // The item was synced, or changed on the server: the page compares the version.
    if (!m_subject || !changes.updated.contains(m_subject))
        return;
    // These two values are what reloadComments sends to the page, so a change that touches neither
    // gives it nothing new to compare.
    const QVariantHash changed = m_subject->changedValuesForCurrentEvent();
    if (!changed.contains(QStringLiteral("versionID")) && !changed.contains(QStringLiteral("serverID")))
        return;
    // The sync may have made the item's uniID valid, which unlocks the input.
    computeInputIsEnabled();
    setConversationVisible(true);
    refreshComments(false);
}

void ItemChatViewController::sendCommentForCurrentObject()
{
    TODOItem* subject = m_subject;
    // One message per item at a time: a second Return before the page has answered does nothing.
    if (!subject || !subject->isValidUniID() || m_sendingCommentByObject.contains(subject->uniID()))
        return;
    const QString text = m_input->toPlainText();
    const QString trimmed = text.trimmed();
    // Text of nothing but white space is cleared and not sent. Otherwise the page gets the trimmed
    // text, while the untrimmed one is kept in case it has to come back.
    if (trimmed.isEmpty()) {
        m_input->clear();
        updateInputHeight();
        return;
    }
    const qint64 uniID = subject->uniID();
    // Entered before the page is called, so that the answer, however soon it comes, finds the
    // entry to remove; in the other order the item could stay locked.
    setSendingComment(true, uniID, text);
    m_input->clear();
    updateInputHeight();
    Analytics::recordEvent(QStringLiteral("Send Comment"));
    // The page answers later: by then the item may be deleted and its deletion saved.
    pageView().call(JavaScriptCall(QStringLiteral("sendComment")).arg(uniID).arg(trimmed),
                    [this, uniID, text](const QVariant& taken) {
                        // Nothing typed is lost: a message the page did not take comes back.
                        if (isShownSubject(uniID) && !taken.isValid()) {
                            // The input has been read-only for this item since the send, so
                            // nothing typed in the meantime is overwritten.
                            m_input->setPlainText(text);
                            updateInputHeight();
                        }
                        // Runs whether or not the message was taken, and also when another item
                        // shows by now; otherwise the input would be locked when this one is
                        // chosen again.
                        setSendingComment(false, uniID);
                    });
}

// Compares ids, not pointers, because the item a callback was started for may be gone by the time
// it runs.
bool ItemChatViewController::isShownSubject(qint64 uniID) const
{
    return m_subject && m_subject->uniID() == uniID;
}

void ItemChatViewController::setSendingComment(bool sending, qint64 uniID, const QString& text)
{
    if (sending)
        m_sendingCommentByObject.insert(uniID, text);
    else
        m_sendingCommentByObject.remove(uniID);
    // If item 9 shows when the answer for item 5 arrives, only the entry of 5 goes and the input
    // is left alone; setRepresentedObject works the state out when 5 is chosen again.
    if (isShownSubject(uniID))
        computeInputIsEnabled();
}

// The state is derived, not tracked: call this after any change to m_subject, to the validity of
// its uniID or to the messages on their way. The input is made read-only rather than disabled, so
// it keeps the focus and its text can still be selected.
void ItemChatViewController::computeInputIsEnabled()
{
    m_inputEnabled =
        m_subject && m_subject->isValidUniID() && !m_sendingCommentByObject.contains(m_subject->uniID());
    m_input->setReadOnly(!m_inputEnabled);
    m_sendButton->setEnabled(m_inputEnabled);
    m_emojiButton->setEnabled(m_inputEnabled);
}

void ItemChatViewController::showEmoji()
{
    if (!m_inputEnabled)
        return;
    m_input->setFocus(Qt::OtherFocusReason);
    if (!m_emojiPopover) {
        m_emojiPopover = new Popover(this);
        auto* palette = new EmojiPalette;
        // The palette can still be open when a send starts or the item changes, so the input's
        // state is tested again at the moment of the pick.
        connect(palette, &EmojiPalette::emojiChosen, this, [this](const QString& emoji) {
            m_emojiPopover->close();
            m_input->setFocus(Qt::OtherFocusReason);
            if (m_inputEnabled)
                m_input->insertPlainText(emoji);
        });
        m_emojiPopover->setContentWidget(palette);
    }
    m_emojiPopover->showRelativeTo(m_emojiButton->rect(), m_emojiButton, Qt::TopEdge);
}

void ItemChatViewController::updateInputHeight()
{
    const bool empty = m_input->document()->isEmpty();
    // Send and Upload take turns: an empty input offers the upload, any text offers Send.
    m_sendButton->setVisible(!empty);
    m_uploadButton->setVisible(empty);
    const QMargins margins = m_inputContainer->layout()->contentsMargins();
    // A document 40.2 high with a frame of 1 gives 41 + 2 = 43, and the margins of 5 above and
    // below make 53. A document 26.5 high comes to 39 and is raised to 46; one 300 high comes to
    // 312 and is held at 200, where the text scrolls.
    const int text = int(std::ceil(m_input->document()->size().height())) + 2 * m_input->frameWidth();
    const int needed = std::clamp(text + margins.top() + margins.bottom(), kMinimumInputHeight, kMaximumInputHeight);
    // The minimum is tested as well because the layout may have given the container the right
    // height by chance, without it being fixed yet.
    if (needed != m_inputContainer->height() || m_inputContainer->minimumHeight() != needed)
        m_inputContainer->setFixedHeight(needed);
}

void ItemChatViewController::readjustWebViewPosition()
{
    // Without an item the page reaches down to the panel's edge, 20 points above its bottom.
    m_inputContainer->setVisible(m_subject.get() != nullptr);
    layout()->setContentsMargins(0, 0, 0, m_subject ? 0 : 20);
}

void ItemChatViewController::gotoCommentInput()
{
    m_input->setFocus(Qt::OtherFocusReason);
}

void ItemChatViewController::printFeed()
{
    if (!m_subject || !m_visible || !isOnline() || !m_subject->isValidUniID())
        return;
    PageFrame::printComments(pageView(), *m_services.window, chatBaseUrl());
}

void ItemChatViewController::scriptMessage(const QString& name, const QString&)
{
    // The page's report of its height serves as the sign that the item may have changed on the
    // server; the height itself is not read.
    if (name != QLatin1String("setDocumentHeight") || !m_subject || !m_subject->isValidUniID() || !m_services.rest)
        return;
    // The request can outlast this widget, and by its answer another item may show or this one be
    // deleted, so all of that is tested before the signal goes out.
    QPointer<ItemChatViewController> self(this);
    const ObjectHandle<TODOItem> subject = m_subject;
    m_services.rest->getItemWithServerID(
        subject->serverID(),
        [self, subject](TODOItem*) {
            if (self && subject && self->m_subject == subject && !subject->isDeleted())
                Q_EMIT self->representedObjectDidChange(subject);
        },
        {});
}

// Returns false on every path, so a clicked link never replaces the conversation. The order
// decides who takes a link: an item, then a project, then a file of the shown item, and last the
// common rules.
bool ItemChatViewController::decideNavigation(const QUrl& url, WebNavigationType type)
{
    // The zero timer puts the load off until the view has its answer, instead of starting one from
    // inside its own navigation callback.
    if (type == WebNavigationType::Reload) {
        // A reload in the page would lose its scripts: the page file is loaded anew instead.
        QTimer::singleShot(0, this, &ItemChatViewController::loadPage);
        return false;
    }
    // A navigation to a local file never uploads it: only a file the user drops does, after asking.
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/")) {
        if (const std::optional<qint64> itemID = Utils::itemIDFromURL(url)) {
            m_services.window->selectItemWithServerID(*itemID);
            return false;
        }
        if (const std::optional<qint64> projectID = Utils::projectIDFromURL(url)) {
            m_services.window->selectProjectWithID(*projectID);
            return false;
        }
        if (m_subject) {
            const QString address = url.toString();
            for (ItemFile* file : m_subject->files()) {
                // A file without an address would match every link.
                const bool byAddress = !file->url().isEmpty() && address.contains(file->url());
                if (byAddress || address.contains(QStringLiteral("/api/v1/file/%1").arg(file->idd()))) {
                    m_services.window->openItemFile(file);
                    return false;
                }
            }
        }
    }
    PageLinks::follow(url, *m_services.window);
    return false;
}

bool ItemChatViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the key from the text edit; other keys go on to it unchanged.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key event is swallowed, so the line break is inserted by hand. insertPlainText
            // also works on a read-only edit, hence the test.
            if (key->modifiers() & Qt::ShiftModifier) {
                if (!m_input->isReadOnly())
                    m_input->insertPlainText(QStringLiteral("\n"));
            } else {
                sendCommentForCurrentObject();
            }
            return true;
        }
        return false;
    }
    // The web engine draws into a child of the view, made when the page first shows: drops onto
    // the page are taken there, before the page sees them.
    if (m_webView && watched == m_webView->pageWidget() && event->type() == QEvent::ChildAdded) {
        // While ChildAdded is delivered the child may not be fully constructed; isWidgetType() can
        // be relied on even then. Installing the same filter twice does not make it run twice.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    return handleDrop(event);
}

// True means the event ends here, false that the page or other watched widget gets it. Drags that
// are not purely local files are left to that widget.
bool ItemChatViewController::handleDrop(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        // Without an item to upload to, the files are refused but the event is still consumed, so
        // the page cannot take them instead.
        if (m_subject && m_subject->isValidUniID())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> files = droppedFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        // Accepted before the item is tested: a drop without a valid item ends here with no upload
        // and does not reach the page.
        drop->acceptProposedAction();
        TODOItem* subject = m_subject;
        if (!subject || !subject->isValidUniID())
            return true;
        // The window's upload asks before it sends each file (upload, or overwrite one of the same name).
        for (const QUrl& file : files)
            m_services.window->uploadFileURL(file);
        return true;
    }
    default:
        return false;
    }
}
