#pragma once

#include "platform/StoreFault.h"

#include <QString>

#include <functional>

// Opens or creates the one store document of the process on a store file. The launch goes through
// this, so the document behind it can be exchanged.
class StoreOpener
{
public:
    // Called once, on the main thread: an empty error on success.
    using Completion = std::function<void(const QString& error)>;
    // Told of every failed save (with its fault), and with None when saving works again.
    using SaveFaultHandler = std::function<void(StoreFault fault)>;
    // Called when an opening found the store damaged and put a new, empty store in its place, once
    // that store is let go of and before anything uses it; the handler may put another store (a
    // backup) at the path, which is then opened instead. Its argument is where the damaged file was
    // kept.
    using DamagedStoreHandler = std::function<void(const QString& damagedCopy)>;

    virtual ~StoreOpener() = default;

    // Opens the existing store file at `path`.
    virtual void openStore(const QString& path, Completion completion) = 0;
    // Creates a new store and saves it to `path` (no file is there yet).
    virtual void createStore(const QString& path, Completion completion) = 0;
    // Why the last open or creation failed.
    virtual StoreFault openFault() const = 0;
    // Writes unsaved changes, when the document allows it now.
    virtual void saveContext() = 0;
    // Writes every unsaved change now, whatever the autosave rules say (the program is quitting).
    // True when nothing is left unsaved.
    virtual bool saveNow() = 0;
    // Why saves fail now; None while they succeed.
    virtual StoreFault saveFault() const = 0;
    // The number of changed objects that are not saved.
    virtual int unsavedChangeCount() const = 0;
    virtual void setSaveFaultHandler(SaveFaultHandler handler) = 0;
    virtual void setDamagedStoreHandler(DamagedStoreHandler handler) = 0;
    // Lets go of the store file (before a reset removes it); saving does nothing afterwards.
    virtual void closeStore() = 0;
    virtual bool isOpen() const = 0;
};
