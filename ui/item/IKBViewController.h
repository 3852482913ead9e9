#pragma once

#include "ui/item/IKBBrowserItem.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class ObjectContext;
class QAbstractItemModel;
class QListView;
class QToolButton;

// The icon picker: every icon the program ships (listed in its icon list) in a grid, after a group of
// the twelve icons that the open items use most. Choosing a cell publishes its icon name as
// `selectedImage`; the panel writes it into the selected items.
class IKBViewController : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString selectedImage READ selectedImage WRITE setSelectedImage NOTIFY selectedImageChanged)
public:
    // The icon every new item has, which stands for no icon.
    static const QString kPlaceholderIcon; // "empty_orange128.png"
    static const QString kIconList;         // the program's icon list
    static constexpr int kFrequentCount = 12;
    // The picture of an icon name; a null image for a name without one.
    using ImageLookup = std::function<QImage(const QString& name)>;

    explicit IKBViewController(QWidget* parent = nullptr, const QString& iconList = kIconList);

    // The store whose open items are counted (the main window's context).
    void setContext(ObjectContext* context) { m_context = context; }
    static QImage programImage(const QString& name);

    const QStringList& browserData() const { return m_browserData; }
    const QStringList& frequentIcons() const { return m_frequentIcons; }
    // The n icon names the open items use most, most used first, padded with the placeholder.
    QStringList mostFrequentIcons(int n) const;
    // Counts anew, two turns of the event loop later, and shows the result.
    void loadFrequentIcons();
    void reloadData();

    // Places 0 to 11 are the frequent icons, the places after them every icon of the list.
    int numberOfItems() const { return int(m_frequentIcons.size() + m_browserData.size()); }
    IKBBrowserItem itemAtIndex(int place) const;

    QString selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const QString& name);

    QListView* frequentView() const { return m_frequentView; }
    QListView* allView() const { return m_allView; }

Q_SIGNALS:
    void selectedImageChanged(const QString& name);
    // The frequent icons were counted and shown.
    void frequentIconsLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListView* makeGroup(const QString& title, const QString& name, QAbstractItemModel* model);
    void imageChangedInBrowser(QListView* view);

    QPointer<ObjectContext> m_context;
    ImageLookup m_imageLookup;
    QStringList m_browserData;
    QStringList m_frequentIcons;
    QString m_selectedImage;
    QAbstractItemModel* m_frequentModel = nullptr;
    QAbstractItemModel* m_allModel = nullptr;
    QListView* m_frequentView = nullptr;
    QListView* m_allView = nullptr;
};
