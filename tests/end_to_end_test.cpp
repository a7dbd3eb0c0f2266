// SPDX-License-Identifier: MIT
// The whole monitor on the real event loop, with the clock compressed a
// hundredfold: real timers, the bus thread (a window opened without a
// program's bus makes its own), real warning boxes accepted by a "user"
// from outside the loop, ticks nested inside the boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/monitor_app.h"
#include "base/clock.h"
#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "res/resources.h"
#include "sim/board/simulated_board.h"
#include "testing/qt_helpers.h"
#include "winfw/hooks.h"

namespace {

TEST(EndToEnd, BoxComesBackOnThe19thTickAfterItWasAcknowledged) {
    g_state = {};
    kelvane::sim::board::SimulatedBoard board;
    board.SetLm78Temperature(60);  // above the default system limit of 55
    board.SetLm75Present(false);
    const kelvane::io::ScopedPorts ports(board);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    const kelvane::base::ScopedTimeCompression clock(100);
    int beeps = 0;
    std::optional<kelvane::winfw::ScopedBeepHandler> countBeeps(std::in_place,
                                                                [&](UINT) { ++beeps; });

    CMonitorDlg dlg;
    theApp.m_pMainWnd = &dlg;

    // The user: acknowledges the first box once three ticks have beeped
    // under it, then waits for it to come back, acknowledges it and quits.
    struct Seen {
        int opened = 0;
        int beepsAtOpen[2] = {0, 0};
        int beepsAtAck = 0;
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } seen;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QMessageBox* box = kelvane::testing::VisibleMessageBox();
        if (!box) return;
        if (seen.opened == 0 || (seen.opened == 1 && seen.beepsAtAck)) {
            seen.beepsAtOpen[seen.opened++] = beeps;
            seen.text = box->text();
            seen.caption = box->windowTitle();
            seen.icon = box->icon();
        }
        if (seen.opened == 1 && beeps >= seen.beepsAtOpen[0] + 3 && !seen.beepsAtAck) {
            seen.beepsAtAck = beeps;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (seen.opened == 2) {
            user.stop();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            dlg.EndDialog(IDCANCEL);
        }
    });
    user.start();
    QTimer::singleShot(20000, [&] { dlg.EndDialog(IDCANCEL); });  // never hang the suite

    dlg.DoModal();

    countBeeps.reset();
    ASSERT_EQ(seen.opened, 2);
    EXPECT_EQ(seen.text, "The system is overheating!");
    EXPECT_EQ(seen.caption, QString(theApp.m_pszAppName ? theApp.m_pszAppName : ""));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.beepsAtOpen[0], 1);
    EXPECT_GE(seen.beepsAtAck, 4);  // the ticks under the box beeped
    EXPECT_EQ(seen.beepsAtOpen[1], seen.beepsAtAck + 19);
}

}  // namespace

// The window's polls run on the bus thread and come back as posted
// messages; the warning box's own event loop delivers them, so the polls go
// on (and are shown) while it is up.
TEST(EndToEnd, PollsComeBackWhileAWarningBoxIsUp) {
    g_state = {};
    kelvane::sim::board::SimulatedBoard board;
    board.SetLm78Temperature(60);  // above the default system limit of 55
    board.SetLm75Temperature(40);
    const kelvane::io::ScopedPorts ports(board);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    const kelvane::base::ScopedTimeCompression clock(100);
    const kelvane::winfw::ScopedBeepHandler quiet([](UINT) {});

    CMonitorDlg dlg;
    theApp.m_pMainWnd = &dlg;
    unsigned answeredAtOpen = 0;
    unsigned answeredUnderTheBox = 0;
    QString cpuShown;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QMessageBox* box = kelvane::testing::VisibleMessageBox();
        if (!box) return;
        if (!answeredAtOpen) {
            answeredAtOpen = dlg.PollsAnswered();
            board.SetLm75Temperature(42);  // to see the polls under the box
            return;
        }
        answeredUnderTheBox = dlg.PollsAnswered() - answeredAtOpen;
        if (answeredUnderTheBox < 3) return;
        CString text;
        dlg.GetDlgItem(IDC_CPU_TEMP)->GetWindowText(text);
        cpuShown = QString::fromUtf8(text.str().c_str());
        user.stop();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        dlg.EndDialog(IDCANCEL);
    });
    user.start();
    QTimer::singleShot(20000, [&] { dlg.EndDialog(IDCANCEL); });  // never hang the suite

    dlg.DoModal();

    EXPECT_GE(answeredAtOpen, 1u);
    EXPECT_GE(answeredUnderTheBox, 3u);
    EXPECT_EQ(cpuShown, "     42");
}
