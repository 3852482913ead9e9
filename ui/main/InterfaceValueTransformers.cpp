#include "ui/main/InterfaceValueTransformers.h"

#include "model/Avatar.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/ManagedObject.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/AttributedText.h"
#include "ui/main/ColorHelpers.h"
#include "ui/main/ImageFactory.h"
#include "ui/main/MainWindowState.h"
#include "ui/main/NamedImages.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>


namespace {

using Sources = InterfaceValueTransformers::Sources;
using SharedSources = std::shared_ptr<const Sources>;

// The item filter's completion setting; 2 shows finished items only.
const QString kItemFilterStateKey = QStringLiteral("kItemFilterState");
constexpr int kFinishedItemsOnly = 2;

// ---- Reading inputs ----

bool isNil(const QVariant& value)
{
    // An invalid variant and a valid one holding a null value are treated alike.
    return !value.isValid() || value.isNull();
}

bool isText(const QVariant& value)
{
    // A null QString is not text here, but an empty one is; callers that mind the difference test
    // for it.
    return value.typeId() == QMetaType::QString && !value.isNull();
}

// The integer reading of a number or text: fractions cut towards zero; nothing reads as 0.
qint64 integerValue(const QVariant& value)
{
    if (isNil(value))
        return 0;
    // Cast by hand because QVariant's own conversion of a double to an integer rounds: 2.7 must
    // give 2, not 3.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return qint64(value.toDouble());
    if (isText(value)) {
        // Takes the number a text begins with: " 42 items" gives 42. Without a leading number the
        // capture is empty, which converts to 0.
        static const QRegularExpression leadingInteger(QStringLiteral(R"(^\s*[+-]?\d+)"));
        return leadingInteger.match(value.toString()).captured().trimmed().toLongLong();
    }
    return value.toLongLong();
}

bool booleanValue(const QVariant& value)
{
    return !isNil(value) && value.toBool();
}

template <class T> const T* storeObject(const QVariant& value)
{
    if (!value.canConvert<ManagedObject*>())
        return nullptr;
    // The dynamic cast gives null for a null pointer or an object of another class, so callers
    // need just one null check.
    return dynamic_cast<const T*>(value.value<ManagedObject*>());
}

// ---- Sources ----

const UserDefaults& defaults(const Sources& sources)
{
    return sources.defaults ? *sources.defaults : UserDefaults::standardUserDefaults();
}

bool isOnline(const Sources& sources)
{
    // Without a function to ask, the program counts as offline.
    return sources.isOnline && sources.isOnline();
}

Avatar* avatarForEmail(const Sources& sources, const QString& email)
{
    return sources.avatarForEmail ? sources.avatarForEmail(email) : nullptr;
}

// The quadrant that has the focus (-1 for none).
int focusedQuadrant(const Sources& sources)
{
    // Without a window the answer is 0 rather than -1, so a title then names the project's first
    // quadrant.
    return sources.window ? sources.window->activeQuadrant() : 0;
}

// ---- Styled texts ----

AttributedText plain(const QString& text)
{
    // Sets the text and leaves the other fields empty or off, as the base for the styled variants.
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
    // Effort is summed in minutes and turned into hours at the end. A finished item adds its whole
    // effort to both sums; an open one of 60 minutes at 50% adds 30 to the done sum and 60 to the
    // total. An item in a state other than 0 or 1 is counted but adds no effort.
    qsizetype count = 0;
    qsizetype completed = 0;
    double doneMinutes = 0;
    double totalMinutes = 0;
    for (const ManagedObject* object : shown) {
        const auto* item = dynamic_cast<const TODOItem*>(object);
        // Null entries and objects that are not items are skipped and do not count.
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
        // Order matters: an active window filter is named first, as its message offers the reset,
        // and the completion setting only after it.
        if (sources.window && sources.window->isFiltering())
            return QStringLiteral("No items match filter. Click to reset");
        if (defaults(sources).integerValue(kItemFilterStateKey) == kFinishedItemsOnly)
            return QStringLiteral("No items completed");
        return QStringLiteral("No items");
    }
    const double doneHours = doneMinutes / 60.0;
    const double totalHours = totalMinutes / 60.0;
    const char* items = count == 1 ? "item" : "items";
    // The count is above zero from here on, so equal counts mean that every item is finished.
    if (completed == count)
        return QString::asprintf("%lld %s, %.1f effort hours completed", qint64(count), items, doneHours);
    // Some but not all items are finished, so there are at least two and the plural can be fixed.
    if (completed > 0)
        return QString::asprintf("%lld / %lld items, %.1f / %.1f effort hours left", qint64(completed), qint64(count),
                                 doneHours, totalHours);
    return QString::asprintf("%lld %s, %.1f effort hours", qint64(count), items, totalHours);
}

// The projects the list could show: all arranged ones, or those not archived while archived
// projects are hidden.
qsizetype projectsTotal(const Sources& sources)
{
    // A total of 0 cannot exceed the number shown, so without a window no "Showing" message
    // appears.
    if (!sources.window)
        return 0;
    const QList<TODOList*> arranged = sources.window->getAllProjects();
    if (sources.window->isShowingArchived())
        return arranged.size();
    return std::count_if(arranged.begin(), arranged.end(), [](const TODOList* project) { return !project->isArchived(); });
}

// ---- Registration by kind ----

void registerTexts(ValueTransformerRegistry& registry, const SharedSources& sources)
{
    registry.registerTransformer(QStringLiteral("CollaboratorTransformer"), [](const QVariant& v) {
        // Only a variant holding exactly a User is accepted; anything else gives an invalid
        // variant.
        if (v.typeId() != qMetaTypeId<User>())
            return QVariant();
        const User user = v.value<User>();
        // The email stands in only for a null name; an empty name that is not null is used as it
        // is.
        const QString name = user.fullName.isNull() ? user.email : user.fullName;
        // A collaborator of the account who was never invited has nothing pending.
        if (!user.owner && user.invited)
            return QVariant(QStringLiteral("%1 (invite pending)").arg(name));
        // Tested after the pending invitation, so someone who is both reads as pending.
        if (user.creator)
            return QVariant(QStringLiteral("%1 (creator)").arg(name));
        return QVariant(name);
    });
    // The three commands differ only in name and opening words, so one loop registers them all.
    const std::pair<const char*, QString> quadrantTitles[] = {
        {"AddItemToQuadrantMenuTitleValueTransformer", QStringLiteral("Add Item")},
        {"AddFileToQuadrantMenuTitleValueTransformer", QStringLiteral("Add Files")},
        {"AddScreenshotToQuadrantMenuTitleValueTransformer", QStringLiteral("Add Screenshot")},
    };
    for (const auto& [name, title] : quadrantTitles) {
        // The lambda holds its own copy of the title and a share of the sources, as it outlives
        // this function. The focused quadrant is asked for at each call, so the title follows the
        // focus.
        registry.registerTransformer(QLatin1String(name), [sources, title = title](const QVariant& v) {
            return QVariant(
                InterfaceValueTransformers::addToQuadrantTitle(title, storeObject<TODOList>(v), focusedQuadrant(*sources)));
        });
    }
    registry.registerTransformer(QStringLiteral("FilteredQuadrantMessageValueTransformer"), [sources](const QVariant& v) {
        if (v.typeId() != qMetaTypeId<QList<ManagedObject*>>())
            return styled(plain(QStringLiteral("")));
        return styled(centred(quadrantSummary(*sources, v.value<QList<ManagedObject*>>()), Qt::lightGray));
    });
    registry.registerTransformer(QStringLiteral("FilterProjectMessageValueTransformer"), [sources](const QVariant& v) {
        const qint64 shown = integerValue(v);
        const qint64 total = projectsTotal(*sources);
        // With 12 shown of 30 the text is "Showing 12 out of 30"; when nothing is hidden it is
        // empty.
        if (total > shown)
            return styled(centred(QStringLiteral("Showing %1 out of %2").arg(shown).arg(total), Qt::red));
        return styled(plain(QStringLiteral("")));
    });
}

void registerImages(ValueTransformerRegistry& registry, const SharedSources& sources)
{
    registry.registerTransformer(QStringLiteral("EmailToAvatarOrLoginTransformer"), [sources](const QVariant& v) {
        // Text that is not an email of a known avatar ends up with the offline picture, as does an
        // avatar without a small image.
        const Avatar* avatar = isText(v) ? avatarForEmail(*sources, v.toString()) : nullptr;
        if (!avatar || avatar->smallImage().isNull())
            return image(QStringLiteral("mac_sync_offline"));
        // The avatar itself doubles as the connection sign: in colour while online, grey while
        // offline.
        return QVariant(isOnline(*sources) ? avatar->smallImage() : Utils::imageToGreyImage(avatar->smallImage()));
    });
    registry.registerTransformer(QStringLiteral("EmailToAvatarTransformer"), [sources](const QVariant& v) {
        // No email means nobody is assigned and has a picture of its own. An email without an
        // avatar image gives an invalid variant instead.
        if (!isText(v) || v.toString().isEmpty())
            return image(QStringLiteral("UI_Icon_all_no_assignee_80"));
        const Avatar* avatar = avatarForEmail(*sources, v.toString());
        return avatar && !avatar->smallImage().isNull() ? QVariant(avatar->smallImage()) : QVariant();
    });
    // An item's own icon, as its rows draw it (the attention-needed and recent-items windows).
    registry.registerTransformer(QStringLiteral("ImageTransformerEnhanced"), [](const QVariant& v) {
        const TODOItem* item = storeObject<TODOItem>(v);
        if (!item)
            return QVariant();
        // The picture is rendered in device pixels to stay sharp: 64 points at a scale of 1.5 make
        // 96 pixels. Without an application object the scale is 1.
        const qreal scale = qApp ? qApp->devicePixelRatio() : 1;
        const int side = qRound(64 * scale);
        return QVariant(ImageFactory::sharedInstance().imageOfSize(QSize(side, side), *item));
    });
    registry.registerTransformer(QStringLiteral("StarredToNSImage"), [](const QVariant& v) {
        // A missing value reads as false and shows the empty star.
        return image(booleanValue(v) ? QStringLiteral("star_on.png") : QStringLiteral("star_off.png"));
    });
}

void registerColors(ValueTransformerRegistry& registry)
{
    registry.registerTransformer(QStringLiteral("StringToLighterColorTransformer"), [](const QVariant& v) {
        const std::optional<QColor> color = isText(v) ? ColorHelpers::colorWithString(v.toString()) : std::nullopt;
        if (!color)
            return QVariant(QColor(Qt::white));
        const QColor hsv = color->toHsv();
        // Keeps the hue and moves the colour towards white: saturation 1 and value 0.5 become 0.2
        // and 0.9. The value never falls below 0.8, so even black turns into a light grey.
        return QVariant(QColor::fromHsvF(hsv.hsvHueF(), hsv.hsvSaturationF() / 5, (hsv.valueF() + 4) / 5, hsv.alphaF()));
    });
    registry.registerTransformer(QStringLiteral("StringToColorTransformer"), [](const QVariant& v) {
        // Missing or unreadable colour text gives white, as in the lighter variant.
        const std::optional<QColor> color = isText(v) ? ColorHelpers::colorWithString(v.toString()) : std::nullopt;
        return QVariant(color.value_or(QColor(Qt::white)));
    });
}

} // namespace

QString InterfaceValueTransformers::addToQuadrantTitle(const QString& command, const TODOList* project, int activeQuadrant)
{
    // The range check also guards the unsigned cast below, where -1 would become a huge quadrant
    // number.
    if (!project || activeQuadrant < 0 || activeQuadrant > 3)
        return command;
    // A quadrant without a title (a project from the server that names none) is not named either.
    const QString quadrant = project->nameForQuadrant(unsigned(activeQuadrant));
    if (quadrant.trimmed().isEmpty())
        return command;
    // Both parts go in with one arg call, so a "%1" or "%2" inside a quadrant's name is not
    // replaced in turn.
    return QStringLiteral("%1 to '%2'").arg(command, quadrant);
}

// The sources must not be null, as the transformers dereference them without a check. Each lambda
// that needs them keeps a share, so the caller may let go of its own pointer after this call.
void InterfaceValueTransformers::registerAll(ValueTransformerRegistry& registry, std::shared_ptr<const Sources> sources)
{
    registerTexts(registry, sources);
    registerImages(registry, sources);
    registerColors(registry);
}
