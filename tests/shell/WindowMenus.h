#pragma once

#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace shelltest {

// The command `name` of the menu bar's `menu` chosen with the mouse, as a person would.
inline void chooseFromMenuBar(QMainWindow& window, const QString& menu, const QString& name)
{
    QMenuBar* bar = window.menuBar();
    QMenu* shown = nullptr;
    for (QAction* top : bar->actions())
        if (top->menu() && top->menu()->objectName() == menu) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
            shown = top->menu();
        }
    ASSERT_NE(shown, nullptr) << menu.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown->isVisible(); })) << menu.toStdString();
    auto* action = shown->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name.toStdString();
    ASSERT_TRUE(action->isEnabled()) << name.toStdString();
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
}

// Answers the next file dialog by typing `path` into its name field and pressing Return.
inline void answerFileDialog(const QString& path)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return;
        poll->stop();
        poll->deleteLater();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start(20);
}

} // namespace shelltest
