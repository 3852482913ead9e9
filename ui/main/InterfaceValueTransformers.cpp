#include "ui/main/InterfaceValueTransformers.h"

#include "exchange/PrintData.h"
#include "model/Avatar.h"
#include "model/Overdue.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/ManagedObject.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/AttributedText.h"
#include "ui/main/ColorHelpers.h"
#include "ui/main/ImageFactory.h"
#include "ui/main/MainWindowState.h"
#include "ui/main/NamedImages.h"

#include <QApplication>
#include <QCollator>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

using Sources = InterfaceValueTransformers::Sources;
using SharedSources = std::shared_ptr<const Sources>;

// The item filter's completion setting; 2 shows finished items only.
const QString kItemFilterStateKey = QStringLiteral("kItemFilterState");
constexpr int kFinishedItemsOnly = 2;

// ---- Reading inputs ----

bool isNil(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && !value.isNull();
}

// The integer reading of a number or text: fractions cut towards zero; nothing reads as 0.
qint64 integerValue(const QVariant& value)
{
    if (isNil(value))
        return 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return qint64(value.toDouble());
    if (isText(value)) {
        static const QRegularExpression leadingInteger(QStringLiteral(R"(^\s*[+-]?\d+)"));
        return leadingInteger.match(value.toString()).captured().trimmed().toLongLong();
    }
    return value.toLongLong();
}

bool booleanValue(const QVariant& value)
{
    return !isNil(value) && value.toBool();
}

QVariant yesNo(bool yes)
{
    return QVariant(yes ? 1 : 0);
}

template <class T> const T* storeObject(const QVariant& value)
{
    if (!value.canConvert<ManagedObject*>())
        return nullptr;
    return dynamic_cast<const T*>(value.value<ManagedObject*>());
}

// ---- Sources ----

const UserDefaults& defaults(const Sources& sources)
{
    return sources.defaults ? *sources.defaults : UserDefaults::standardUserDefaults();
}

QDateTime now(const Sources& sources)
{
    return (sources.clock ? *sources.clock : Clock::system()).now();
}

bool isOnline(const Sources& sources)
{
    return sources.isOnline && sources.isOnline();
}

Avatar* avatarForEmail(const Sources& sources, const QString& email)
{
    return sources.avatarForEmail ? sources.avatarForEmail(email) : nullptr;
}

// The quadrant that has the focus (-1 for none).
int focusedQuadrant(const Sources& sources)
{
    return sources.window ? sources.window->activeQuadrant() : 0;
}

// ---- Styled texts ----

QFont controlFont(qreal regularPointsTo)
{
    // The sizes of small (11) and mini (9) controls, in proportion to the regular size (13).
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * regularPointsTo / 13.0);
    return font;
}

AttributedText plain(const QString& text)
{
    return AttributedText{text, {}, {}, {}, false, false, {}};
}

AttributedText centred(const QString& text, const QColor& color, std::optional<QFont> font = std::nullopt)
{
    AttributedText styled = plain(text);
    styled.foreground = color;
    styled.font = std::move(font);
    styled.alignment = Qt::AlignHCenter;
    return styled;
}

QVariant styled(const AttributedText& text)
{
    return QVariant::fromValue(text);
}

QVariant image(const QString& name)
{
    return QVariant(NamedImages::image(name));
}

// ---- Quadrant summary ----

QString quadrantSummary(const Sources& sources, const QList<ManagedObject*>& shown)
{
    qsizetype count = 0;
    qsizetype completed = 0;
    double doneMinutes = 0;
    double totalMinutes = 0;
    for (const ManagedObject* object : shown) {
        const auto* item = dynamic_cast<const TODOItem*>(object);
        if (!item)
            continue;
        ++count;
        const double effort = item->estimatedEffort();
        if (item->state() == 1) {
            ++completed;
            doneMinutes += effort;
            totalMinutes += effort;
        } else if (item->state() == 0) {
            totalMinutes += effort;
            doneMinutes += effort * item->completionPercentage() / 100.0;
        }
    }
    if (count == 0) {
        if (sources.window && sources.window->isFiltering())
            return QStringLiteral("No items match filter. Click to reset");
        if (defaults(sources).integerValue(kItemFilterStateKey) == kFinishedItemsOnly)
            return QStringLiteral("No items completed");
        return QStringLiteral("No items");
    }
    const double doneHours = doneMinutes / 60.0;
    const double totalHours = totalMinutes / 60.0;
    const char* items = count == 1 ? "item" : "items";
    if (completed == count)
        return QString::asprintf("%lld %s, %.1f effort hours completed", qint64(count), items, doneHours);
    if (completed > 0)
        return QString::asprintf("%lld / %lld items, %.1f / %.1f effort hours left", qint64(completed), qint64(count),
                                 doneHours, totalHours);
    return QString::asprintf("%lld %s, %.1f effort hours", qint64(count), items, totalHours);
}

// The projects the list could show: all arranged ones, or those not archived while archived
// projects are hidden.
qsizetype projectsTotal(const Sources& sources)
{
    if (!sources.window)
        return 0;
    const QList<TODOList*> arranged = sources.window->getAllProjects();
    if (sources.window->isShowingArchived())
        return arranged.size();
    return std::count_if(arranged.begin(), arranged.end(), [](const TODOList* project) { return !project->isArchived(); });
}

// ---- Registration by kind ----

using Conversion = ValueTransformerRegistry::Conversion;

void registerYesNoTests(ValueTransformerRegistry& registry)
{
    const std::pair<const char*, Conversion> tests[] = {
        {"IsOne", [](const QVariant& v) { return yesNo(!isNil(v) && integerValue(v) == 1); }},
        {"IsNotOne", [](const QVariant& v) { return yesNo(integerValue(v) != 1); }},
        {"IsGreaterThanOne", [](const QVariant& v) { return yesNo(!isNil(v) && integerValue(v) > 1); }},
        {"IsGreaterThanTwo", [](const QVariant& v) { return yesNo(!isNil(v) && integerValue(v) > 2); }},
        {"IsNotNilOrZero", [](const QVariant& v) { return yesNo(!isNil(v) && integerValue(v) != 0); }},
        {"IsNilOrZero", [](const QVariant& v) { return yesNo(isNil(v) || integerValue(v) == 0); }},
        {"IsNilOrEmptyString", [](const QVariant& v) { return yesNo(isNil(v) || (isText(v) && v.toString().isEmpty())); }},
        {"IsNotNilOrEmptyString", [](const QVariant& v) { return yesNo(!isNil(v) && !(isText(v) && v.toString().isEmpty())); }},
        {"IsNeverValueTransformer",
         [](const QVariant& v) { return yesNo(isNil(v) || v.toString().isEmpty() || v.toString() == QLatin1String("Never")); }},
        {"IsNotNeverOrNilValueTransformer",
         [](const QVariant& v) { return yesNo(!isNil(v) && !v.toString().isEmpty() && v.toString() != QLatin1String("Never")); }},
        {"IsSyncingTransformer", [](const QVariant& v) { return yesNo(isNil(v) || v.toString() == QLatin1String("Syncing...")); }},
        {"PercentageToStateTransformer", [](const QVariant& v) { return isNil(v) ? QVariant() : yesNo(integerValue(v) > 99); }},
    };
    for (const auto& [name, conversion] : tests)
        registry.registerTransformer(QLatin1String(name), conversion);
}

void registerPlainTexts(ValueTransformerRegistry& registry, const SharedSources& sources)
{
    registry.registerTransformer(QStringLiteral("SignOutTransformer"), [](const QVariant& v) {
        return QVariant(isText(v) && !v.toString().isEmpty() ? QStringLiteral("Sign out %1").arg(v.toString())
                                                             : QStringLiteral("Sign out"));
    });
    registry.registerTransformer(QStringLiteral("OnlineOfflineTooltipTransformer"), [](const QVariant& v) {
        return QVariant(booleanValue(v) ? QStringLiteral("Online") : QStringLiteral("Offline"));
    });
    registry.registerTransformer(QStringLiteral("DateToStringTransformer"), [](const QVariant& v) {
        const QDateTime date = v.toDateTime();
        return QVariant(date.isValid() ? QLocale::c().toString(date.toLocalTime(), QStringLiteral("MMM d, yyyy"))
                                       : QStringLiteral("---"));
    });
    registry.registerTransformer(QStringLiteral("EpochToStringTransformer"), [](const QVariant& v) {
        const qint64 seconds = integerValue(v);
        if (seconds < 1)
            return QVariant(QStringLiteral("---"));
        return QVariant(QLocale::c().toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(),
                                              QStringLiteral("MMM d, yyyy 'at' h:mm AP")));
    });
    registry.registerTransformer(QStringLiteral("NSDateToDayOfTheWeekTransformer"), [](const QVariant& v) {
        const QDateTime date = v.toDateTime();
        return QVariant(date.isValid() ? QLocale().dayName(date.toLocalTime().date().dayOfWeek(), QLocale::ShortFormat)
                                       : QStringLiteral(""));
    });
    registry.registerTransformer(QStringLiteral("NSDateToTimeUntilValueTransformer"), [sources](const QVariant& v) {
        const QDateTime date = v.toDateTime();
        if (!date.isValid() || date <= Utils::distantPast())
            return QVariant(QStringLiteral("..."));
        return QVariant(Utils::timeUntil(date, now(*sources)));
    });
    registry.registerTransformer(QStringLiteral("SetUnsetDateTitleValueTransformer"), [](const QVariant& v) {
        return QVariant(v.toDateTime().isValid() ? QStringLiteral("Clear date") : QStringLiteral("Set date"));
    });
    registry.registerTransformer(QStringLiteral("SetUnsetReminderTitleValueTransformer"), [](const QVariant& v) {
        if (!isNumber(v))
            return QVariant(QStringLiteral("?"));
        return QVariant(v.toBool() ? QStringLiteral("Clear reminder") : QStringLiteral("Set reminder"));
    });
    registry.registerTransformer(QStringLiteral("ProjectTitleTransformer"), [](const QVariant& v) {
        return QVariant(integerValue(v) != 0 ? QStringLiteral("%1 Projects Ctrl+F2").arg(v.toString())
                                             : QStringLiteral("Projects Ctrl+F2"));
    });
    registry.registerTransformer(QStringLiteral("IncomingTitleTransformer"), [](const QVariant& v) {
        return QVariant(integerValue(v) != 0 ? QStringLiteral("(%1)").arg(v.toString()) : QStringLiteral(""));
    });
    registry.registerTransformer(QStringLiteral("NumFilesMessageValueTransformer"), [](const QVariant& v) {
        const qint64 files = integerValue(v);
        if (files == 0)
            return QVariant(QStringLiteral("\nClick to add files"));
        if (files == 1)
            return QVariant(QStringLiteral("\nOne file attached"));
        return QVariant(QStringLiteral("\n%1 files attached").arg(v.toString()));
    });
    registry.registerTransformer(QStringLiteral("NSNumberToNSString"), [](const QVariant& v) {
        return QVariant(isNumber(v) ? v.toString() : QStringLiteral("0"));
    });
    registry.registerTransformer(QStringLiteral("EffortValueToDurationString"), [](const QVariant& v) {
        if (!isNumber(v))
            return QVariant(QStringLiteral(""));
        const qint64 level = integerValue(v);
        if (level == 0)
            return QVariant(QStringLiteral("Effort"));
        return QVariant(level > 0 && level <= 9 ? PrintData::stringForEffort(int(level)) : QStringLiteral(""));
    });
    registry.registerTransformer(QStringLiteral("CollaboratorTransformer"), [](const QVariant& v) {
        if (v.typeId() != qMetaTypeId<User>())
            return QVariant();
        const User user = v.value<User>();
        const QString name = user.fullName.isNull() ? user.email : user.fullName;
        // A collaborator of the account who was never invited has nothing pending.
        if (!user.owner && user.invited)
            return QVariant(QStringLiteral("%1 (invite pending)").arg(name));
        if (user.creator)
            return QVariant(QStringLiteral("%1 (creator)").arg(name));
        return QVariant(name);
    });
    const std::pair<const char*, QString> quadrantTitles[] = {
        {"AddItemToQuadrantMenuTitleValueTransformer", QStringLiteral("Add Item")},
        {"AddFileToQuadrantMenuTitleValueTransformer", QStringLiteral("Add Files")},
        {"AddScreenshotToQuadrantMenuTitleValueTransformer", QStringLiteral("Add Screenshot")},
    };
    for (const auto& [name, title] : quadrantTitles) {
        registry.registerTransformer(QLatin1String(name), [sources, title = title](const QVariant& v) {
            return QVariant(
                InterfaceValueTransformers::addToQuadrantTitle(title, storeObject<TODOList>(v), focusedQuadrant(*sources)));
        });
    }
    registry.registerTransformer(QStringLiteral("ProjectAndItemToNameValueTransformer"), [](const QVariant& v) {
        if (const TODOItem* item = storeObject<TODOItem>(v))
            return QVariant(item->name());
        if (const TODOList* project = storeObject<TODOList>(v))
            return QVariant(project->name());
        return QVariant(QStringLiteral("?"));
    });
    registry.registerTransformer(QStringLiteral("SaveProjectOwnersTitleValueTransformer"), [](const QVariant& v) {
        const qsizetype members = v.canConvert<QVariantList>() ? v.value<QVariantList>().size() : 0;
        return QVariant(QStringLiteral("Include %1 project members in template").arg(members));
    });
    registry.registerTransformer(QStringLiteral("TagsToTagNames"), [](const QVariant& v) {
        if (v.typeId() != qMetaTypeId<QList<ManagedObject*>>())
            return QVariant();
        QStringList names;
        for (const ManagedObject* tag : v.value<QList<ManagedObject*>>())
            if (tag)
                names.append(tag->value(QStringLiteral("name")).toString());
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(names.begin(), names.end(), collator);
        return QVariant(names);
    });
    const Conversion trimmed = [](const QVariant& v) { return isText(v) ? QVariant(v.toString().trimmed()) : QVariant(); };
    registry.registerTransformer(QStringLiteral("StringByTrimmingWSAndNLValueTransformer"), trimmed, trimmed);
    registry.registerTransformer(
        QStringLiteral("XXStringTransformer"),
        [](const QVariant& v) { return isText(v) ? styled(plain(v.toString())) : QVariant(); },
        [](const QVariant& v) {
            return v.typeId() == qMetaTypeId<AttributedText>()
                ? QVariant(v.value<AttributedText>().text)
                : QVariant();
        });
}

void registerNumbers(ValueTransformerRegistry& registry)
{
    // Sliders move in whole steps: halves round away from zero, and back the fraction is cut.
    registry.registerTransformer(
        QStringLiteral("DiscretizeTransformer"),
        [](const QVariant& v) { return isNil(v) ? QVariant() : QVariant(qint32(std::lround(v.toFloat()))); },
        [](const QVariant& v) { return isNil(v) ? QVariant() : QVariant(qint32(integerValue(v))); });
    registry.registerTransformer(
        QStringLiteral("DiscretizeTransformerTimes5"),
        [](const QVariant& v) { return isNil(v) ? QVariant() : QVariant(int(std::lround(v.toDouble() / 5.0))); },
        [](const QVariant& v) { return QVariant(int(integerValue(v) * 5)); });
}

void registerStyledTexts(ValueTransformerRegistry& registry, const SharedSources& sources)
{
    registry.registerTransformer(QStringLiteral("InboxTitleTransformer"), [](const QVariant& v) {
        if (integerValue(v) == 0)
            return styled(plain(QStringLiteral("Inbox Ctrl+F1")));
        return styled(centred(QStringLiteral("%1 Inbox Ctrl+F1").arg(v.toString()), Qt::red, controlFont(11)));
    });
    registry.registerTransformer(QStringLiteral("TeamTitleTransformer"), [](const QVariant& v) {
        if (integerValue(v) == 0)
            return styled(plain(QStringLiteral("Team Ctrl+F3")));
        return styled(centred(QStringLiteral("%1 Team Ctrl+F3").arg(v.toString()), Qt::red, controlFont(9)));
    });
    registry.registerTransformer(QStringLiteral("CountToPendingMessageValueTransformer"), [](const QVariant& v) {
        const qint64 invites = integerValue(v);
        if (invites == 1)
            return styled(centred(QStringLiteral("1 new project invite"), Qt::white));
        if (invites > 1)
            return styled(centred(QStringLiteral("%1 new projects invites").arg(invites), Qt::white));
        return styled(plain(QStringLiteral("")));
    });
    registry.registerTransformer(QStringLiteral("FilteredQuadrantMessageValueTransformer"), [sources](const QVariant& v) {
        if (v.typeId() != qMetaTypeId<QList<ManagedObject*>>())
            return styled(plain(QStringLiteral("")));
        return styled(centred(quadrantSummary(*sources, v.value<QList<ManagedObject*>>()), Qt::lightGray));
    });
    registry.registerTransformer(QStringLiteral("FilterProjectMessageValueTransformer"), [sources](const QVariant& v) {
        const qint64 shown = integerValue(v);
        const qint64 total = projectsTotal(*sources);
        if (total > shown)
            return styled(centred(QStringLiteral("Showing %1 out of %2").arg(shown).arg(total), Qt::red));
        return styled(plain(QStringLiteral("")));
    });
    registry.registerTransformer(
        QStringLiteral("HyperlinkXXStringTransformer"),
        [](const QVariant& v) {
            if (!isText(v))
                return QVariant();
            const QString escaped = QString::fromUtf8(QUrl::toPercentEncoding(v.toString(), "!#$&'()*+,/:;=?@[]~%"));
            const QUrl url(escaped, QUrl::StrictMode);
            if (!url.isValid() || url.isEmpty())
                return styled(AttributedText::hyperlink(QStringLiteral(""), QUrl(QStringLiteral(""))));
            return styled(AttributedText::hyperlink(PrintData::stringForURL(escaped, PrintData::Servers::current()), url));
        },
        [](const QVariant& v) {
            if (isText(v))
                return QVariant(v.toString());
            if (v.typeId() == qMetaTypeId<AttributedText>())
                return QVariant(v.value<AttributedText>().text);
            return QVariant();
        });
}

void registerImages(ValueTransformerRegistry& registry, const SharedSources& sources)
{
    registry.registerTransformer(QStringLiteral("OnlineOfflineSyncImageTransformer"), [](const QVariant& v) {
        return image(booleanValue(v) ? QStringLiteral("UI_icon_mac_sync_green.png") : QStringLiteral("UI_icon_mac_sync_red.png"));
    });
    registry.registerTransformer(QStringLiteral("OnlineOfflineImageTransformer"), [sources](const QVariant& v) {
        if (!booleanValue(v))
            return image(QStringLiteral("UI_icon_mac_sync_red.png"));
        const Avatar* me = sources->avatarForMe ? sources->avatarForMe() : nullptr;
        if (me && !me->image().isNull() && !me->qx_coded_image().isEmpty())
            return QVariant(me->image());
        return image(QStringLiteral("UI_icon_mac_sync_green.png"));
    });
    registry.registerTransformer(QStringLiteral("EmailToAvatarOrLoginTransformer"), [sources](const QVariant& v) {
        const Avatar* avatar = isText(v) ? avatarForEmail(*sources, v.toString()) : nullptr;
        if (!avatar || avatar->smallImage().isNull())
            return image(QStringLiteral("mac_sync_offline"));
        return QVariant(isOnline(*sources) ? avatar->smallImage() : Utils::imageToGreyImage(avatar->smallImage()));
    });
    registry.registerTransformer(QStringLiteral("EmailToAvatarTransformer"), [sources](const QVariant& v) {
        if (!isText(v) || v.toString().isEmpty())
            return image(QStringLiteral("UI_Icon_all_no_assignee_80"));
        const Avatar* avatar = avatarForEmail(*sources, v.toString());
        return avatar && !avatar->smallImage().isNull() ? QVariant(avatar->smallImage()) : QVariant();
    });
    registry.registerTransformer(QStringLiteral("TeamImageTransformer"), [](const QVariant& v) {
        return image(integerValue(v) != 0 ? QStringLiteral("UI_Icon_mac_feed_red.png") : QStringLiteral("UI_Icon_mac_feed.png"));
    });
    registry.registerTransformer(QStringLiteral("InboxImageTransformer"), [](const QVariant& v) {
        return image(integerValue(v) != 0 ? QStringLiteral("UI_Icon_mac_choice_inbox_red")
                                          : QStringLiteral("UI_Icon_mac_choice_inbox"));
    });
    registry.registerTransformer(QStringLiteral("ImageTransformer"), [](const QVariant& v) {
        return image(isText(v) && !v.toString().isEmpty() ? v.toString() : QStringLiteral("empty_orange128.png"));
    });
    // An item's own icon, as its rows draw it (the attention-needed and recent-items windows).
    registry.registerTransformer(QStringLiteral("ImageTransformerEnhanced"), [](const QVariant& v) {
        const TODOItem* item = storeObject<TODOItem>(v);
        if (!item)
            return QVariant();
        const qreal scale = qApp ? qApp->devicePixelRatio() : 1;
        const int side = qRound(64 * scale);
        return QVariant(ImageFactory::sharedInstance().imageOfSize(QSize(side, side), *item));
    });
    registry.registerTransformer(QStringLiteral("StarredToNSImage"), [](const QVariant& v) {
        return image(booleanValue(v) ? QStringLiteral("star_on.png") : QStringLiteral("star_off.png"));
    });
}

void registerColors(ValueTransformerRegistry& registry, const SharedSources& sources)
{
    registry.registerTransformer(QStringLiteral("FontColorFromDueDate"), [sources](const QVariant& v) {
        const QDateTime due = v.toDateTime();
        return QVariant(due.isValid() && isDateOverdue(due, now(*sources)) ? QColor::fromRgbF(0.8f, 0, 0) : QColor(Qt::black));
    });
    registry.registerTransformer(QStringLiteral("StringToLighterColorTransformer"), [](const QVariant& v) {
        const std::optional<QColor> color = isText(v) ? ColorHelpers::colorWithString(v.toString()) : std::nullopt;
        if (!color)
            return QVariant(QColor(Qt::white));
        const QColor hsv = color->toHsv();
        return QVariant(QColor::fromHsvF(hsv.hsvHueF(), hsv.hsvSaturationF() / 5, (hsv.valueF() + 4) / 5, hsv.alphaF()));
    });
    registry.registerTransformer(QStringLiteral("StringToColorTransformer"), [](const QVariant& v) {
        const std::optional<QColor> color = isText(v) ? ColorHelpers::colorWithString(v.toString()) : std::nullopt;
        return QVariant(color.value_or(QColor(Qt::white)));
    });
}

} // namespace

QString InterfaceValueTransformers::addToQuadrantTitle(const QString& command, const TODOList* project, int activeQuadrant)
{
    if (!project || activeQuadrant < 0 || activeQuadrant > 3)
        return command;
    // A quadrant without a title (a project from the server that names none) is not named either.
    const QString quadrant = project->nameForQuadrant(unsigned(activeQuadrant));
    if (quadrant.trimmed().isEmpty())
        return command;
    return QStringLiteral("%1 to '%2'").arg(command, quadrant);
}

void InterfaceValueTransformers::registerAll(ValueTransformerRegistry& registry, std::shared_ptr<const Sources> sources)
{
    registerYesNoTests(registry);
    registerPlainTexts(registry, sources);
    registerNumbers(registry);
    registerStyledTexts(registry, sources);
    registerImages(registry, sources);
    registerColors(registry, sources);
}
