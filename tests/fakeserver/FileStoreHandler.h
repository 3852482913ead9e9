#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// The file store under "/api/v1/file/":
// - POST "file/" with a multipart/form-data body of the parts "item" (an item's resource URI),
//   optionally "id" (a stored file to replace) and "forceOverwriteItemURL", and the file as part
//   "content" with its file name: 201 with the file object. A file larger than the user's
//   "max_upload_size", or one that does not fit the rest of "total_upload_size", gets 413; the
//   user's "used_upload_size" follows every upload, replacement and deletion.
// - GET "file/<id>/": the file object; GET "file/<id>/file/": the bytes, with the name in a
//   "Content-Disposition" header.
// - DELETE "file/<id>/": 204. POST "file/<id>/rename/" with {"filename": name}: 200 with the object.
// The file object: {"id", "filename", "item", "owner", "resource_uri", "size", "timestamp", "url"}.
// An item lists the objects of its files under "files", as the real server's item resource does;
// each upload, rename and deletion renews that list (the item's version stays).
class FileStoreHandler : public ResourceHandler
{
public:
    explicit FileStoreHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

    static QJsonObject fileObject(const FakeStoredFile& file);

private:
    FakeReply upload(const FakeRequest& request);
    FakeReply rename(const FakeRequest& request, FakeStoredFile& file);
    FakeReply remove(const FakeRequest& request, FakeStoredFile& file);
    // Renews the "files" of the item with that resource URI.
    void listFilesOfItem(const QString& itemUri);
    // Adds `delta` bytes to the user's "used_upload_size" (never below 0).
    void addUsedBytes(const QString& email, qint64 delta);

    FakeServerState& m_state;
};

} // namespace fakeserver
