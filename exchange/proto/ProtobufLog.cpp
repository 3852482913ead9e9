/*
 * Hooks into the Protocol Buffers log handler and keeps a tally per thread of its invalid UTF-8
 * complaints. Constructing a Batch installs the handler and raises the thread's depth; while the
 * depth is above 0, handle() counts matching lines, and the destructor that brings it back to 0
 * prints the total. Other lines go straight to Qt's logging at a matching level.
 */
#include "exchange/proto/ProtobufLog.h"

#include <google/protobuf/stubs/logging.h>

#include <QDebug>
#include <QString>

#include <mutex>
#include <string>
#include <string_view>

namespace {

using google::protobuf::LogLevel;

// The runtime's complaint reads "String field 'package.Message.field' contains invalid UTF-8 data
// when parsing a protocol buffer. ...".
constexpr std::string_view kInvalidUtf8 = "contains invalid UTF-8 data";

struct BatchState
{
    // Batches may nest on one thread, so this is a count rather than a flag.
    int depth = 0;
    long long invalidTexts = 0;
    std::string firstField;
};

thread_local BatchState batch;

std::string quotedField(const std::string& message)
{
    // For "String field 'a.B.c' contains" the quotes are at 13 and 19, which gives the 5
    // characters a.B.c. If either quote is missing the result is empty.
    const auto open = message.find('\'');
    const auto close = open == std::string::npos ? open : message.find('\'', open + 1);
    return close == std::string::npos ? std::string() : message.substr(open + 1, close - open - 1);
}

void handle(LogLevel level, const char* file, int line, const std::string& message)
{
    if (batch.depth > 0 && level < google::protobuf::LOGLEVEL_FATAL
        && message.find(kInvalidUtf8) != std::string::npos) {
        // The old count is compared, so only the first complaint stores its field.
        if (batch.invalidTexts++ == 0)
            batch.firstField = quotedField(message);
        return;
    }
    const QString text = QStringLiteral("Protocol Buffers (%1:%2): %3")
                             .arg(QString::fromUtf8(file), QString::number(line), QString::fromStdString(message));
    switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
        qInfo().noquote() << text;
        break;
    case google::protobuf::LOGLEVEL_WARNING:
        qWarning().noquote() << text;
        break;
    default:
        qCritical().noquote() << text;
        break;
    }
}

} // namespace

void ProtobufLog::install()
{
    static std::once_flag installed;
    std::call_once(installed, [] { google::protobuf::SetLogHandler(handle); });
}

ProtobufLog::Batch::Batch(const char* operation) : m_operation(operation)
{
    install();
    ++batch.depth;
}

ProtobufLog::Batch::~Batch()
{
    // An inner batch leaves its count to the outer one, whose operation the summary then names.
    if (--batch.depth > 0 || batch.invalidTexts == 0)
        return;
    qWarning().noquote() << QStringLiteral("Transfer data: %1 texts were not valid UTF-8 while %2 (the first in %3)")
                                .arg(QString::number(batch.invalidTexts), QString::fromLatin1(m_operation),
                                     QString::fromStdString(batch.firstField));
    // The state outlives the batch, so the thread's next batch would otherwise add to this count.
    batch.invalidTexts = 0;
    batch.firstField.clear();
}
