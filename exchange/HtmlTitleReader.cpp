/*
 * Parses a page with Gumbo and returns the text of its first title element. titleOf converts the
 * page to UTF-8, firstTitle finds the element in the parse tree and textContent joins the text
 * below it. A smart pointer owns the tree, so the early returns free it too, and the node pointers
 * are valid just while it lives.
 */
#include "exchange/HtmlTitleReader.h"

#include <gumbo.h>

#include <memory>
#include <vector>

namespace {

struct OutputDeleter
{
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

const GumboNode* firstTitle(const GumboNode* root)
{
    // Depth first in document order, without recursion: pages can nest deeply.
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_TITLE)
            return node;
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        // Pushed last to first, so the first child is popped next: children A, B, C go on as C, B,
        // A.
        for (unsigned i = children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return nullptr;
}

QString textContent(const GumboNode* element)
{
    QByteArray text;
    std::vector<const GumboNode*> pending{element};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboVector& children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
                   || node->type == GUMBO_NODE_CDATA) {
            text += node->v.text.text;
        }
    }
    return QString::fromUtf8(text);
}

} // namespace

std::optional<QString> HtmlTitleReader::titleOf(const QString& html)
{
    // Gumbo's nodes keep pointers into this buffer, so it is declared before the tree and outlives
    // it.
    const QByteArray utf8 = html.toUtf8();
    std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size())));
    if (!output)
        return std::nullopt;
    const GumboNode* title = firstTitle(output->document);
    if (!title)
        return std::nullopt;
    const QString text = textContent(title);
    // Trimming serves the test alone: " News " is returned with its blanks, a title of blanks
    // gives nothing.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}
