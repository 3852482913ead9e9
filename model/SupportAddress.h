#pragma once

#include <QString>

// The address the program's messages ask users to write to for help (a full quota, a failed sync,
// a file it cannot read).
namespace SupportAddress {

// The program's own address, for when the settings name none.
inline const QString kBuiltIn = QStringLiteral("support@quexel.app");

// The setting "kSupportEmail" without surrounding spaces, else the built-in address.
QString current();

} // namespace SupportAddress
