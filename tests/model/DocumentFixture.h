#pragma once

#include "support/TestSupport.h"
#include "model/MyDocument.h"
#include "platform/ObjectContext.h"

#include <gtest/gtest.h>

#include <memory>

// A store document on a fresh file for each test, with the document's services reset.
class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MyDocument::services() = MyDocument::Services();
        openDocument();
    }

    void TearDown() override
    {
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    void openDocument()
    {
        document = std::make_unique<MyDocument>(storePath());
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();
    }

    // Closes the document and opens the same file again.
    void reopenDocument()
    {
        document.reset();
        openDocument();
    }

    QString storePath() const { return folder.file(QStringLiteral("store.sqlite")); }

    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
};
