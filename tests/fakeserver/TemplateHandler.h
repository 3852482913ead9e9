#pragma once

#include "tests/fakeserver/CollectionReplies.h"
#include "tests/fakeserver/ResourceHandler.h"

#include <QMap>

namespace fakeserver {

// "/api/v1/template/", the project templates (`FakeServerState::templates`). The route checks the
// session only: an upload is a plain multipart form without the client headers.
// - GET "template/" lists the templates (list reply).
// - POST "template/" takes a multipart form with the parts "name", "notes" (optional) and the file
//   "content"; the template keeps the file's bytes as hexadecimal text under "content". 201 with
//   the template; 400 when "name" or "content" is missing.
// - GET and DELETE "template/<id>/" read and delete one template.
// - GET "template/<id>/instantiate/" with an optional "starting_date" (whole seconds since 1970)
//   makes a project named after the template and answers it; 400 for a starting date that is no
//   whole number.
class TemplateHandler : public ResourceHandler
{
public:
    explicit TemplateHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

    struct FormPart
    {
        QByteArray disposition;
        QByteArray contentType;
        QByteArray body;
    };
    // The parts of a multipart form by their "name"; empty when the body is no multipart form.
    static QMap<QString, FormPart> formParts(const FakeRequest& request);

private:
    FakeReply upload(const FakeRequest& request);
    FakeReply instantiate(const FakeRequest& request, qint64 id);

    FakeServerState& m_state;
    CollectionReplies m_templates;
};

} // namespace fakeserver
