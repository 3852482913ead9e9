#pragma once

#include "tests/fakeserver/ResourceCollection.h"

namespace fakeserver {

// Items: server id "id" (the client's own id travels as "idd"); a PUT replaces the keys of the item's
// write form and keeps the rest (tags, files, reminder, followers, ...).
ResourceSchema itemSchema();
// Projects: server id "idd"; a PUT replaces the keys of the project's write form.
ResourceSchema projectSchema();
// Project templates: server id "id"; the client only creates and deletes them.
ResourceSchema templateSchema();
// Invitations to projects: server id "id"; only their status changes after creation.
ResourceSchema sharingRequestSchema();
// Comments and read receipts: server id "id"; made by the server from a POST, never changed.
ResourceSchema commentSchema();

} // namespace fakeserver
