#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace fakeserver {

// One file of the file store.
struct FakeStoredFile
{
    qint64 id = 0;
    QString filename;
    QString itemUri;  // "/api/v1/item/<id>/"
    QString owner;    // the uploading user's "resource_uri"
    QByteArray content;
    qint64 timestamp = 0;
    bool forcedOverwriteItemURL = false; // the upload carried "forceOverwriteItemURL"
};

// The files of the fake file store (FileStoreHandler), ids from 3001.
struct FakeFileStore
{
    QMap<qint64, FakeStoredFile> files;
    qint64 nextId = 3001;
};

} // namespace fakeserver
