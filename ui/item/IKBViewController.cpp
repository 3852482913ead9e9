/*
 * Offers the icons named in a list resource in two grids, the frequently used ones and all, and
 * reports a pick by file name through selectedImageChanged. The constructor reads the names and
 * builds both models over the member lists; the models read these by pointer, so a changed list
 * must be followed by reloadData. Each show starts a new count of the icons in use, whose result
 * arrives through two queued calls. Cells are numbered across both groups, the frequent ones
 * first.
 */
#include "ui/item/IKBViewController.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "ui/main/NamedImages.h"

#include <QAbstractListModel>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QListView>
#include <QLoggingCategory>
#include <QMap>
#include <QMetaObject>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcIconPicker, "quexel.item.icons")

const QString IKBViewController::kPlaceholderIcon = QStringLiteral("empty_orange128.png");
const QString IKBViewController::kIconList = QStringLiteral(":/itemicons/icons.txt");

namespace {

constexpr int kCellSize = 30;

// An icon whose picture is read when it is first drawn. The grid is laid out again at every style
// change of the window around the picker, long before the picker is opened, and a layout needs only
// the cell's size, not the ninety pictures.
class PictureOnFirstPaint final : public QIconEngine
{
public:
    PictureOnFirstPaint(const QString& name, const IKBViewController::ImageLookup& lookup)
        : m_name(name), m_lookup(lookup)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        picture().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return picture().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Until the picture is read, the requested size stands in for the real one, so measuring a
        // cell triggers no lookup.
        return m_picture ? m_picture->actualSize(size, mode, state) : size;
    }
    QIconEngine* clone() const override { return new PictureOnFirstPaint(*this); }

private:
    const QIcon& picture()
    {
        // The optional records that the lookup has run, so even an empty picture is kept and not
        // looked up again at every paint.
        if (!m_picture)
            m_picture = QIcon(QPixmap::fromImage(m_lookup(m_name)));
        return *m_picture;
    }

    QString m_name;
    // A copy of the lookup, so an icon does not depend on the controller's member; a lookup
    // replaced later does not reach icons already made.
    IKBViewController::ImageLookup m_lookup;
    std::optional<QIcon> m_picture;
};

// The icon names of one group, drawn from their pictures (each read once, when first drawn).
class IconListModel final : public QAbstractListModel
{
public:
    // Both pointers lead to members of the controller, which has to keep them alive and in place
    // as long as the model is used.
    IconListModel(const QStringList* names, const IKBViewController::ImageLookup* lookup, QObject* parent)
        : QAbstractListModel(parent), m_names(names), m_lookup(lookup)
    {
    }

    void reload()
    {
        // The reset has nothing between its two halves because the list behind the pointer has
        // already changed. The icon cache survives it, so pictures already read are not read
        // again.
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_names->size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_names->size())
            return {};
        const QString& name = m_names->at(index.row());
        switch (role) {
        case Qt::DecorationRole: {
            // Cached by name, not by row, so the placeholder repeated in several rows shares one
            // icon and one lookup.
            auto cached = m_icons.find(name);
            if (cached == m_icons.end())
                cached = m_icons.insert(name, QIcon(new PictureOnFirstPaint(name, *m_lookup)));
            return *cached;
        }
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return QFileInfo(name).fileName();
        default:
            return {};
        }
    }

private:
    const QStringList* m_names;
    const IKBViewController::ImageLookup* m_lookup;
    mutable QHash<QString, QIcon> m_icons;
};

} // namespace

IKBViewController::IKBViewController(QWidget* parent, const QString& iconList) : QWidget(parent)
{
    setObjectName(QStringLiteral("iconPicker"));
    setAccessibleName(tr("Icons"));
    NamedImages::registerPictures();
    m_imageLookup = &IKBViewController::programImage;

    QFile list(iconList);
    // Names are split at any run of white space, so a name cannot contain a space. If the list
    // cannot be opened, the picker still comes up, with an empty All group and a warning in the
    // log.
    if (list.open(QIODevice::ReadOnly))
        m_browserData = QString::fromLatin1(list.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    else
        qCWarning(lcIconPicker).noquote() << QStringLiteral("error while loading icons %1").arg(list.errorString());

    m_frequentModel = new IconListModel(&m_frequentIcons, &m_imageLookup, this);
    m_allModel = new IconListModel(&m_browserData, &m_imageLookup, this);
    // Has to exist before the first makeGroup call, which adds its widgets to layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_frequentView = makeGroup(tr("Frequent"), QStringLiteral("frequentIcons"), m_frequentModel);
    m_allView = makeGroup(tr("All"), QStringLiteral("allIcons"), m_allModel);
    setMinimumSize(300, 320);
    // The frequent icons are counted when the picker first appears (see showEvent), not while the
    // window that holds it is being built: the count walks every open item.
}

QListView* IKBViewController::makeGroup(const QString& title, const QString& name, QAbstractItemModel* model)
{
    auto* header = new QToolButton(this);
    header->setObjectName(name + QStringLiteral("Header"));
    header->setText(title);
    header->setAccessibleName(title);
    header->setCheckable(true);
    header->setChecked(true);
    header->setArrowType(Qt::DownArrow);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    auto* view = new QListView(this);
    view->setObjectName(name);
    view->setAccessibleName(title);
    view->setViewMode(QListView::IconMode);
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setIconSize(QSize(kCellSize, kCellSize));
    view->setGridSize(QSize(kCellSize + 8, kCellSize + 8));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setModel(model);
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->addWidget(header);
    box->addWidget(view, view == m_frequentView ? 0 : 1);
    connect(header, &QToolButton::toggled, view, [view, header](bool open) {
        view->setVisible(open);
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    // The selection model exists only after setModel. selectionChanged also covers keyboard moves,
    // while clicked and activated report a cell that was already selected; one click can therefore
    // emit selectedImageChanged more than once.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] { imageChangedInBrowser(view); });
    connect(view, &QListView::activated, this, [this, view] { imageChangedInBrowser(view); });
    connect(view, &QListView::clicked, this, [this, view] { imageChangedInBrowser(view); });
    return view;
}

QImage IKBViewController::programImage(const QString& name)
{
    return NamedImages::image(name);
}

void IKBViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadFrequentIcons();
}

// Without a context the result is empty; otherwise it has exactly n names, for a positive n.
QStringList IKBViewController::mostFrequentIcons(int n) const
{
    if (!m_context)
        return {};
    FetchRequest request(TODOItem::entityName(),
                         Predicate::key(QStringLiteral("state")) == 0 && Predicate::key(QStringLiteral("icon")).isNotNull()
                             && Predicate::key(QStringLiteral("icon")) != QString()
                             && Predicate::key(QStringLiteral("icon")) != kPlaceholderIcon);
    request.propertiesToFetch = {QStringLiteral("icon")};
    QMap<QString, int> counts;
    for (const TODOItem* item : m_context->fetchObjects<TODOItem>(request))
        ++counts[item->icon()];
    QStringList names = counts.keys();
    // The map hands out its keys sorted and the stable sort keeps that order for equal counts, so
    // ties do not reshuffle between openings: a twice, b five times and c twice give b, a, c.
    std::stable_sort(names.begin(), names.end(), [&counts](const QString& a, const QString& b) { return counts[a] > counts[b]; });
    if (names.size() > n)
        names = names.mid(0, n);
    // Pads a short result: with n = 5 and three icons found, two placeholders follow.
    while (names.size() < n)
        names.append(kPlaceholderIcon);
    return names;
}

void IKBViewController::loadFrequentIcons()
{
    // Counted on the next turn and shown on the one after, outside the event that asked.
    QPointer<IKBViewController> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        QStringList counted = self->mostFrequentIcons(kFrequentCount);
        QMetaObject::invokeMethod(self, [self, counted] {
            if (!self)
                return;
            // The new list and the reload belong in the same turn. The model reads this list by
            // pointer, so until the reset the view's layout would not match its row count.
            self->m_frequentIcons = counted;
            self->reloadData();
            Q_EMIT self->frequentIconsLoaded();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void IKBViewController::reloadData()
{
    // A model reset also drops the view's selection without emitting selectionChanged;
    // m_selectedImage keeps the last choice.
    static_cast<IconListModel*>(m_frequentModel)->reload();
    static_cast<IconListModel*>(m_allModel)->reload();
}

IKBBrowserItem IKBViewController::itemAtIndex(int place) const
{
    const qsizetype frequent = m_frequentIcons.size();
    // With 10 frequent icons, place 3 is the fourth of them and place 12 the third of the full
    // list. A place past the end gives an empty name, since value() does not assert.
    const QString name = place < frequent ? m_frequentIcons.value(place) : m_browserData.value(place - frequent);
    return {m_imageLookup(name), QFileInfo(name).fileName()};
}

void IKBViewController::imageChangedInBrowser(QListView* view)
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    // Clearing a selection also emits selectionChanged; that is no choice, so the last one stays.
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const int place = view == m_frequentView ? row : int(m_frequentIcons.size()) + row;
    // One choice at a time across both groups.
    QListView* other = view == m_frequentView ? m_allView : m_frequentView;
    // Keeps the clearing from coming back here as a change in the other group. The blocked
    // selection model does not tell its view what to repaint either, hence the explicit viewport
    // update.
    const QSignalBlocker blocker(other->selectionModel());
    other->clearSelection();
    other->viewport()->update();
    setSelectedImage(itemAtIndex(place).imageID);
}

void IKBViewController::setSelectedImage(const QString& name)
{
    // Emitted even when the name is unchanged, so picking the same icon again is still reported.
    m_selectedImage = name;
    Q_EMIT selectedImageChanged(name);
}
