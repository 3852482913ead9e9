// A program that finds no web page module shows why where each page would be, and goes on.
#include "webapps/EmbeddedPageView.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char kChildTest[] = "MissingWebEngineTest.DISABLED_PageViewShowsWhyInPlaceOfThePage";

} // namespace

// Run as a copy of this program outside the build tree (below): no module is found there.
TEST(MissingWebEngineTest, DISABLED_PageViewShowsWhyInPlaceOfThePage)
{
    EmbeddedPageView view({QStringLiteral("print")});
    view.show();
    auto* notice = view.findChild<QLabel*>(QStringLiteral("webEngineMissingNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(view.pageWidget(), notice);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("The web page module cannot be loaded"))) << notice->text().toStdString();

    QSignalSpy loaded(&view, &EmbeddedPageView::pageLoadFinished);
    view.loadPage(QStringLiteral("<p>hi</p>"), QUrl(QStringLiteral("https://sync.quexel.test/")));
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_FALSE(loaded.first().at(0).toBool());
    EXPECT_FALSE(view.isShowingLoadedPage());
    bool answered = false;
    view.evaluate(QStringLiteral("1"), [&](const QVariant&) { answered = true; });
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_FALSE(answered);
}

TEST(MissingWebEngineTest, AProgramWithoutTheModuleShowsWhyAndLogsIt)
{
    // A copy outside the build tree stands in for an installed program without the module: the
    // program's folder is where it was started from.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const testsupport::ChildTestRun run = testsupport::runTestOutsideTheBuildTree(prefix.path(), QLatin1String(kChildTest));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("The web page module cannot be loaded: it is not installed in %1/lib/quexel")
                                        .arg(QDir(prefix.path()).canonicalPath())))
        << run.output.toStdString();
}
