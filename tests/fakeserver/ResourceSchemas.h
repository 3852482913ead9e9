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

} // namespace fakeserver
