#pragma once

#include "tests/fakeserver/FakeCollaboration.h"
#include "tests/fakeserver/FakeFileStore.h"
#include "tests/fakeserver/ResourceCollection.h"
#include "tests/fakeserver/ResourceSchemas.h"
#include "tests/fakeserver/ServerClock.h"
#include "tests/fakeserver/SessionRegistry.h"

namespace fakeserver {

// The server configuration that "rest_config/" hands out.
struct FakeRestConfig
{
    bool isOnline = true;
    int itemPollingInterval = 5;
    int projectPollingInterval = 5;
    bool collaborationEnabled = false;
};

// A file of "/media/" (MediaHandler).
struct MediaFile
{
    QByteArray contentType;
    QByteArray bytes;
};

// Everything the resource handlers share: the clock, the accounts, the objects and the settings
// that shape replies. New resource families add their collections here.
struct FakeServerState
{
    ServerClock clock;
    SessionRegistry sessions;
    ResourceCollection items{itemSchema(), clock};
    ResourceCollection projects{projectSchema(), clock};
    ResourceCollection templates{templateSchema(), clock};
    ResourceCollection sharingRequests{sharingRequestSchema(), clock}; // SharingRequestHandler
    ResourceCollection comments{commentSchema(), clock};               // CommentHandler
    FakeCollaboration collaboration;                                   // CollaborationHandler, AvatarHandler
    QHash<QString, MediaFile> media;                                   // name -> file of "/media/<name>"
    // What "/sync/returnMacHelpList" answers: the help project as hexadecimal text.
    QByteArray helpList;
    FakeRestConfig restConfig;
    StaleVersionPolicy staleVersionPolicy = StaleVersionPolicy::Reject;
    int maxPageSize = 0; // largest page the server hands out; 0: as large as the client asks
    FakeFileStore files;                // FileStoreHandler
    QHash<QString, QString> passwords;  // e-mail -> password of the sign-in pages (SignInPagesHandler)
};

} // namespace fakeserver
