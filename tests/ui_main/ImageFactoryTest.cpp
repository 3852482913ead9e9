#include "model/DocumentFixture.h"

#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "ui/main/ImageFactory.h"
#include "ui/main/NamedImages.h"

#include <QFile>
#include <QRegularExpression>

namespace {

constexpr int kSide = 64;
const QSize kSize(kSide, kSide);

class ImageFactoryTest : public DocumentFixture
{
protected:
    TODOItem* item(const QString& icon, int completion, std::optional<int> dueInDays = std::nullopt)
    {
        TODOItem* made = document->newItemForProject(nullptr, QStringLiteral("item"));
        made->setIcon(icon);
        made->setCompletionPercentage(completion);
        made->setDueDate(dueInDays ? clock.now().addDays(*dueInDays) : QDateTime());
        return made;
    }

    static bool near(const QColor& a, const QColor& b, int tolerance = 8)
    {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
            && qAbs(a.blue() - b.blue()) <= tolerance;
    }

    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    ImageFactory factory{defaults, clock};
};

TEST_F(ImageFactoryTest, ItemsWithoutIconDueDateOrProgressHaveNoPictureAndCacheNothing)
{
    struct Case
    {
        const char* name;
        QString icon;
        int completion;
        std::optional<int> dueInDays;
        bool hidingExtraInfo;
    };
    const Case cases[] = {
        {"no icon", QString(), 0, std::nullopt, false},
        {"empty icon", QStringLiteral(""), 0, std::nullopt, false},
        {"the default icon", ImageFactory::kDefaultIcon, 0, std::nullopt, false},
        {"due but done, bar hidden", QString(), 100, 3, true},
        {"progress with the bar hidden", QString(), 40, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(ImageFactory::kIsHidingExtraInfoKey, c.hidingExtraInfo);
        EXPECT_TRUE(factory.imageOfSize(kSize, *item(c.icon, c.completion, c.dueInDays)).isNull());
        EXPECT_EQ(factory.cachedCount(), 0);
    }
}

TEST_F(ImageFactoryTest, ProgressAloneShowsTheBarAlongTheBottomAndThePercentage)
{
    const QImage picture = factory.imageOfSize(kSize, *item(QString(), 40));
    ASSERT_EQ(picture.size(), kSize);
    const QColor progress = QColor::fromRgbF(0.6f, 0.4f, 0);
    // The bar band is the bottom 15 %: filled for 40 % of the track, light grey after it.
    const int barY = kSide - int(0.15 * kSide * 0.5);
    EXPECT_TRUE(near(picture.pixelColor(int(0.2 * kSide), barY), progress)) << picture.pixelColor(12, barY).name().toStdString();
    EXPECT_TRUE(near(picture.pixelColor(int(0.8 * kSide), barY), QColor(Qt::lightGray)));
    EXPECT_EQ(picture.pixelColor(kSide / 2, 1).alpha(), 0); // nothing at the top edge
    // "40%" is written in the same colour in the icon space above the bar.
    int written = 0;
    for (int y = 0; y < int(0.85 * kSide); ++y)
        for (int x = 0; x < kSide; ++x)
            written += picture.pixelColor(x, y).alpha() > 200 && near(picture.pixelColor(x, y), progress, 40);
    EXPECT_GT(written, 20);

    // Done: a full bar in pure green.
    const QImage done = factory.imageOfSize(kSize, *item(QString(), 100));
    EXPECT_TRUE(near(done.pixelColor(int(0.95 * kSide), barY), QColor(0, 255, 0)));
    // "100%" fits across the picture instead of being cut at both ends.
    for (int y = 0; y < int(0.85 * kSide); ++y) {
        EXPECT_LT(done.pixelColor(0, y).alpha(), 60) << y;
        EXPECT_LT(done.pixelColor(kSide - 1, y).alpha(), 60) << y;
    }
}

TEST_F(ImageFactoryTest, TheDueDiscFillsTheIconSpaceAloneAndItsLowerRightQuarterBesideAnIcon)
{
    const QColor yellow = Utils::systemYellowColor(); // due in two days
    const QImage alone = factory.imageOfSize(kSize, *item(QString(), 0, 2));
    // A disc as high as the icon space, centred: its top and bottom are coloured near the middle.
    EXPECT_TRUE(near(alone.pixelColor(kSide / 2, 3), yellow));
    EXPECT_TRUE(near(alone.pixelColor(kSide / 2, kSide - 4), yellow));
    EXPECT_EQ(alone.pixelColor(2, 2).alpha(), 0);

    const QImage withIcon = factory.imageOfSize(kSize, *item(QStringLiteral("green_filecabinet128.png"), 0, 2));
    // The disc: lower right quarter, as high as half the picture.
    EXPECT_TRUE(near(withIcon.pixelColor(3 * kSide / 4, kSide / 2 + 3), yellow));
    EXPECT_TRUE(near(withIcon.pixelColor(3 * kSide / 4, kSide - 4), yellow));
    // The icon above and to the left of it (the file cabinet is green).
    const QColor iconPixel = withIcon.pixelColor(kSide / 4, kSide / 4);
    EXPECT_GT(iconPixel.alpha(), 200);
    EXPECT_GT(iconPixel.green(), iconPixel.red());
}

// The icons a user picks for items (the picker's list) stand in the rows too, not only in the panel.
TEST_F(ImageFactoryTest, EveryIconOfThePickerIsDrawnInTheRowsPicture)
{
    NamedImages::registerPictures();
    QFile list(QStringLiteral(":/itemicons/icons.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList names =
        QString::fromLatin1(list.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_GE(names.size(), 20);
    for (const QString& name : names) {
        if (name == ImageFactory::kDefaultIcon)
            continue;
        const QImage picture = factory.imageOfSize(kSize, *item(name, 0));
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_GT(picture.pixelColor(kSide / 2, kSide / 2).alpha(), 200) << name.toStdString();
    }
}

TEST_F(ImageFactoryTest, KeysTellEveryLookApartAndEqualKeysShareOnePicture)
{
    TODOItem* dueItem = item(QStringLiteral("green_filecabinet128.png"), 30, 2);
    const QString key = factory.composeKeyForImageOfSize(kSize, *dueItem, true);
    EXPECT_EQ(key, QStringLiteral("green_filecabinet128.png:2d:30:(64-64)"));
    EXPECT_EQ(factory.composeKeyForImageOfSize(kSize, *dueItem, false), QStringLiteral("green_filecabinet128.png:2d:0:(64-64)"));

    const QImage first = factory.imageOfSize(kSize, *dueItem);
    const QImage again = factory.imageOfSize(kSize, *item(QStringLiteral("green_filecabinet128.png"), 30, 2));
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_EQ(factory.cachedCount(), 1);

    // Recurrence and time passing give other pictures.
    dueItem->setFrequency(QStringLiteral("Daily"));
    EXPECT_EQ(factory.composeKeyForImageOfSize(kSize, *dueItem, true), key + QStringLiteral("\u27F2"));
    dueItem->setFrequency(QStringLiteral("Never"));
    clock.advanceSeconds(24 * 3600);
    EXPECT_NE(factory.imageOfSize(kSize, *dueItem).cacheKey(), first.cacheKey());

    // With the bar hidden the progress is no part of the key, yet an open and a completed item
    // with the same icon and due text look different (the completed one has no disc).
    defaults.setValue(ImageFactory::kIsHidingExtraInfoKey, true);
    TODOItem* open = item(QStringLiteral("green_filecabinet128.png"), 50, 5);
    TODOItem* completed = item(QStringLiteral("green_filecabinet128.png"), 100, 5);
    const QImage openPicture = factory.imageOfSize(kSize, *open);
    const QImage completedPicture = factory.imageOfSize(kSize, *completed);
    EXPECT_NE(openPicture.cacheKey(), completedPicture.cacheKey());
    EXPECT_NE(openPicture, completedPicture);
}

} // namespace
