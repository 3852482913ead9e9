/*
 * Cuts at most one occurrence, matching case: taking the prefix "ab" from "ababc" leaves "abc".
 */
#include "ui/item/SubstringManipulation.h"

QString SubstringManipulation::stringByRemovingPrefix(const QString& text, const QString& prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString SubstringManipulation::stringByRemovingSuffix(const QString& text, const QString& suffix)
{
    return !suffix.isEmpty() && text.endsWith(suffix) ? text.left(text.size() - suffix.size()) : text;
}
