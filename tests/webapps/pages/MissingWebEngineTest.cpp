// A program that finds no web page module shows why where each page would be, and goes on.
#include "webapps/EmbeddedPageView.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageLayout>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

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
    QSignalSpy printed(&view, &EmbeddedPageView::pdfPrintingFinished);
    view.printToPdf(QStringLiteral("/nonexistent/page.pdf"), QPageLayout());
    ASSERT_TRUE(printed.wait(5000));
    EXPECT_FALSE(printed.first().at(1).toBool());
    EXPECT_FALSE(answered);
}

TEST(MissingWebEngineTest, AProgramWithoutTheModuleShowsWhyAndLogsIt)
{
    // A copy outside the build tree stands in for an installed program without the module: the
    // program's folder is where it was started from. A hard link where the file system allows.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString copy = prefix.filePath(QStringLiteral("bin/tests"));
    const QString program = QCoreApplication::applicationFilePath();
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(copy).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(program, copy)) << std::strerror(errno);
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + QLatin1String(kChildTest)});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("The web page module cannot be loaded: it is not installed in %1/lib/quexel")
                                    .arg(QDir(prefix.path()).canonicalPath())))
        << output.toStdString();
}
