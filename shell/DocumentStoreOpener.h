/*
 * Declares the store opener that owns the document object behind the store and keeps the open
 * fault and the two handlers beside it.
 */
#pragma once

#include "shell/StoreOpener.h"

#include <memory>

class MyDocument;

// Opens the store file as the process's store document.
class DocumentStoreOpener : public StoreOpener
{
public:
    DocumentStoreOpener();
    // Must be defined where MyDocument is a complete type, because the unique_ptr deletes it
    // there.
    ~DocumentStoreOpener() override;
    DocumentStoreOpener(const DocumentStoreOpener&) = delete;
    DocumentStoreOpener& operator=(const DocumentStoreOpener&) = delete;

    void openStore(const QString& path, Completion completion) override;
    void createStore(const QString& path, Completion completion) override;
    StoreFault openFault() const override { return m_openFault; }
    void saveContext() override;
    bool saveNow() override;
    StoreFault saveFault() const override;
    int unsavedChangeCount() const override;
    void setSaveFaultHandler(SaveFaultHandler handler) override { m_saveFaultHandler = std::move(handler); }
    void setDamagedStoreHandler(DamagedStoreHandler handler) override { m_damagedStoreHandler = std::move(handler); }
    void closeStore() override;
    bool isOpen() const override;

    // Ownership stays with this object: the pointer is null while no document is held, and dangles
    // once m_document is reset or replaced.
    MyDocument* document() const { return m_document.get(); }

private:
    QString open(const QString& path);

    std::unique_ptr<MyDocument> m_document;
    StoreFault m_openFault = StoreFault::None;
    SaveFaultHandler m_saveFaultHandler;
    DamagedStoreHandler m_damagedStoreHandler;
};
