#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>

namespace testsupport {

// Waits for the value of a script that `start` runs in a page, handing it the callback the page
// answers through; a test failure, and an invalid value, when no answer comes in time.
using ScriptAnswer = std::function<void(const QVariant&)>;
QVariant awaitScriptValue(const QString& script, const std::function<void(ScriptAnswer)>& start,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace testsupport
