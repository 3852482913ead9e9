#pragma once

#include <QObject>

#include <memory>

class AppDelegate;
class FullSyncConverter;

// Puts the sync engine into the program: the opened document hands itself to the transfer
// converter, the REST client and the account; the full sync gets the converter and the shell's
// rolling backup; instant sync stops (ending every edit and abandoning a running full sync) when the
// program ends or resets its data (it starts from the sign-in commands, once the kept session is back).
class SyncEngineWiring : public QObject
{
    Q_OBJECT
public:
    explicit SyncEngineWiring(AppDelegate& delegate);
    ~SyncEngineWiring() override;

private:
    std::unique_ptr<FullSyncConverter> m_converter;
};
