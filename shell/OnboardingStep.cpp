/*
 * Turns the JSON file of the tour's steps into a list in file order. Failures are logged and give
 * an empty list, so callers test for emptiness.
 */
#include "shell/OnboardingStep.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<OnboardingStep> OnboardingStep::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("The tutorial's steps cannot be read: %1").arg(file.errorString());
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // The code goes on after the warning: array() of a document that holds no array is empty, so
    // the loop adds nothing.
    if (!document.isArray())
        qWarning().noquote() << QStringLiteral("The tutorial's steps are no list: %1").arg(error.errorString());
    QList<OnboardingStep> steps;
    for (const QJsonValue& value : document.array()) {
        // An element that is no object reads as an empty one and still becomes a step, so list
        // indexes keep matching positions in the file.
        const QJsonObject entry = value.toObject();
        OnboardingStep step;
        step.uniqueID = entry.value(QStringLiteral("uniqueID")).toString();
        step.title = entry.value(QStringLiteral("title")).toString();
        step.body = entry.value(QStringLiteral("body")).toString();
        step.hasAction = entry.value(QStringLiteral("hasAction")).toBool();
        step.isRequired = entry.value(QStringLiteral("isRequired")).toBool();
        step.actionDescription = entry.value(QStringLiteral("actionDescription")).toString();
        step.hasNext = entry.value(QStringLiteral("hasNext")).toBool();
        step.nextViewID = entry.value(QStringLiteral("nextViewID")).toString();
        steps.append(step);
    }
    return steps;
}
