#pragma once

#include "model/CurrentUser.h"
#include "model/User.h"
#include "platform/ObjectHandle.h"
#include "sync/SyncError.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class ObjectContext;
class QXRestManager;

// Owner of the signed-in user: the `me` record of the store's one CurrentUser row. An empty e-mail
// means nobody is signed in. Reloads the user's record from the server and hands the profile's
// company logo to the logo's owner.
class AccountManager : public QObject
{
    Q_OBJECT
public:
    // The program uses sharedInstance() with the shared REST client; tests make their own.
    explicit AccountManager(QXRestManager* restManager = nullptr, QObject* parent = nullptr);
    static AccountManager& sharedInstance();

    void setRestManager(QXRestManager* restManager) { m_restManager = restManager; }
    QXRestManager& restManager() const;

    // Binds to the store's context: its CurrentUser row (made when missing) becomes currentUser.
    void setMoc(ObjectContext* context);
    ObjectContext* moc() const;
    CurrentUser* currentUser() const;
    std::optional<User> signedInUser() const;

    // A new record holding only this e-mail; a null or empty e-mail signs out.
    void setUserWithEmail(const QString& email);
    bool isLoggedIn() const;

    // The replies of these two requests are dropped once the account they were sent for is no longer
    // the signed-in one (a sign-out, another sign-in): the failure callback then gets no error.
    // GET "me": the user's record replaces `me`.
    void reloadMe(std::function<void(const User&)> success, SyncFailure failure);
    void reloadMe() { reloadMe({}, {}); }
    // PUT the profile to "user_profile/<profile id>/", then the user to "me/<id>/".
    void updateMe(const User& user, std::function<void(const User&)> success, SyncFailure failure);

    // Hands the profile's "company_logo" to the logo's owner (the company account controller).
    void updateLogo();
    using CompanyLogoHandler = std::function<void(const QString& logoURL)>;
    void setCompanyLogoHandler(CompanyLogoHandler handler) { m_companyLogoHandler = std::move(handler); }

private:
    void setMe(const User& user);
    QString signedInEmail() const;
    // Whether `email` is still the signed-in account's; when not, `failure` hears it.
    bool stillSignedInAs(const QString& email, const SyncFailure& failure) const;

    QXRestManager* m_restManager = nullptr;
    QPointer<ObjectContext> m_moc;
    ObjectHandle<CurrentUser> m_currentUser;
    CompanyLogoHandler m_companyLogoHandler;
};
