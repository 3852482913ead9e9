#include "support/TextPrinting.h"
#include "ui/item/FilterSearchText.h"

#include <gtest/gtest.h>

namespace {

struct GrammarCase
{
    const char* text;
    QStringList tokens;
    QString textPart;
    QStringList tagNames;
};

TEST(FilterSearchTextTest, TokensTextPartAndTagNames)
{
    const GrammarCase cases[] = {
        {"", {""}, "", {}},
        {"  Foo   ", {"foo"}, "foo", {}},
        {"two  spaces", {"two", "", "spaces"}, "two  spaces", {}},
        {"foo tag:home tag:\"my list\" bar", {"foo", "tag:home", "tag:\"my list\"", "bar"}, "foo bar", {"home", "my list"}},
        // A quoted single word keeps its run open: the rest of the text joins it.
        {"'milk' and eggs tag:home", {"'milk' and eggs tag:home"}, "'milk' and eggs tag:home", {}},
        {"a \"b c\" d", {"a", "\"b c\"", "d"}, "a \"b c\" d", {}},
        {"it's tag:x", {"it's tag:x"}, "it's tag:x", {}},
        // A quote that never closes, or a lone quote after the prefix, names no tag.
        {"foo tag:\"", {"foo", "tag:\""}, "foo", {"\""}},
        {"foo tag:\"\"", {"foo", "tag:\"\""}, "foo", {"\"\""}},
        {"tag:'a b' tag:", {"tag:'a b'", "tag:"}, "tag:", {"a b"}},
        {"line\nbreak\ttab", {"line", "break", "tab"}, "line break tab", {}},
        {"x'; drop table items; --", {"x'; drop table items; --"}, "x'; drop table items; --", {}},
    };
    for (const GrammarCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QStringList tokens = FilterSearchText::tokenize(text);
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(FilterSearchText::textPart(tokens), c.textPart) << c.text;
        EXPECT_EQ(FilterSearchText::tagNames(tokens), c.tagNames) << c.text;
    }
}

TEST(FilterSearchTextTest, SelectedTagsAreAppendedAsTokensOnce)
{
    EXPECT_EQ(FilterSearchText::withTags(QStringLiteral("foo"), {QStringLiteral("home"), QStringLiteral("my list")}),
              QStringLiteral("foo tag:home tag:\"my list\""));
    EXPECT_EQ(FilterSearchText::withTags(QStringLiteral("foo tag:home"), {QStringLiteral("home")}),
              QStringLiteral("foo tag:home"));
    EXPECT_EQ(FilterSearchText::withTags(QString(), {QStringLiteral("home")}), QStringLiteral(" tag:home"));
    // A name with a single quote opens a run at the next reading, which takes in the next tag.
    const QString written = FilterSearchText::withTags(QStringLiteral("foo"), {QStringLiteral("o'neil"), QStringLiteral("home")});
    EXPECT_EQ(FilterSearchText::tagNames(FilterSearchText::tokenize(written)), QStringList{"o'neil tag:home"});
}

} // namespace
