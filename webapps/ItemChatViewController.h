#pragma once

#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/ResponderTextView.h"
#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageView.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class Popover;
class QFrame;
class QTextEdit;
class QToolButton;
class TODOItem;
struct ObjectChanges;

// An item's conversation in the item panel: the conversation page, which loads, draws and posts
// the item's comments on the sync server itself, and a native input below it for new messages.
// Return sends, Shift+Return breaks the line, Tab and Shift+Tab move the focus. Unsent text is kept
// per item while the program runs, and a message the page does not take comes back into the input.
// Links clicked in the page select items and projects, open the item's files, or go to the web
// browser; a file dropped on the page by the user is uploaded to the item after asking.
class ItemChatViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumInputHeight = 46;
    static constexpr int kMaximumInputHeight = 200;

    explicit ItemChatViewController(const EmbeddedPageServices& services, QWidget* parent = nullptr);
    ~ItemChatViewController() override;

    // The item whose conversation shows (none: no conversation).
    void setRepresentedObject(TODOItem* item);
    TODOItem* representedObject() const { return m_subject.get(); }

    // Asks the page for the item's comments; forced, whatever version the page has.
    void refreshComments(bool force);
    void refresh() { refreshComments(true); }
    void forceReload() { loadPage(); }
    void clearComments();

    // Online: the REST client is online and the server's collaboration switch is on.
    bool isOnline() const;
    // The page shows exactly while this is set.
    bool isConversationVisible() const { return m_visible; }
    void setConversationVisible(bool visible);

    void sendCommentForCurrentObject();
    // The input takes the focus and the emoji palette opens beside it; a picked emoji is typed.
    void showEmoji();
    // The input takes text: the item is on the server and no message of it is on its way.
    bool isInputEnabled() const { return m_inputEnabled; }
    void gotoCommentInput();
    void printFeed();

    QTextEdit* commentInput() const { return m_input; }
    EmbeddedPageView* webView() const { return m_webView; }

Q_SIGNALS:
    // The item was fetched again from the server after the page saw it change there.
    void representedObjectDidChange(TODOItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QUrl chatBaseUrl() const;
    EmbeddedPageView& pageView();
    void loadPage();
    void pageDidLoad(bool ok);
    bool isPageLoaded() const;
    void handOverUser(std::function<void()> next);
    void refreshCommentFor(TODOItem* item, bool force);
    void setSendingComment(bool sending, qint64 uniID, const QString& text = {});
    bool isShownSubject(qint64 uniID) const;
    void computeInputIsEnabled();
    void updateInputHeight();
    void readjustWebViewPosition();
    void inspectChanges(const ObjectChanges& changes);
    void scriptMessage(const QString& name, const QString& body);
    bool decideNavigation(const QUrl& url, WebNavigationType type);
    bool handleDrop(QEvent* event);

    EmbeddedPageServices m_services;
    ObjectHandle<TODOItem> m_subject;
    QHash<qint64, QString> m_commentByObject;
    QHash<qint64, QString> m_sendingCommentByObject;
    bool m_visible = false;
    bool m_loading = false;
    bool m_inputEnabled = false;

    QWidget* m_webViewContainer = nullptr;
    QPointer<EmbeddedPageView> m_webView;
    QFrame* m_inputContainer = nullptr;
    ResponderTextView* m_input = nullptr;
    QToolButton* m_sendButton = nullptr;
    QToolButton* m_uploadButton = nullptr;
    QToolButton* m_emojiButton = nullptr;
    Popover* m_emojiPopover = nullptr;
};
