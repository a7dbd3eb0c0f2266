// The monitor window as a user meets it: real Qt input on the real widgets
// (offscreen), the system menu, painting when minimised.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "base/clock.h"
#include "monitor/monitoring_state.h"
#include "res/resources.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/qt_helpers.h"
#include "winfw/icon.h"
#include "winfw/qt_bridge.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;
using namespace kelvane::testing;

class WindowTest : public ::testing::Test {
protected:
    WindowTest() { board.SetSleeps(false); }
    template <typename W = QWidget>
    W* Widget(int id) {
        return qobject_cast<W*>(kelvane::winfw::WidgetOf(harness.dlg().GetDlgItem(id)->m_hWnd));
    }
    QWidget* Window() { return kelvane::winfw::WidgetOf(harness.dlg().m_hWnd); }

    SimulatedBoard board;
    MonitorSession harness{board};
};

struct PairCase {
    const char* name;
    bool isa, smb;  // before the click
    int clicked;
    bool isaAfter, smbAfter;
    friend void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }
};

class InterfacePair : public WindowTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(InterfacePair, AClickLeavesExactlyOneBoxChecked) {
    const PairCase& c = GetParam();
    CMonitorDlg& dlg = harness.Open();
    dlg.m_btnIsa.SetCheck(c.isa);
    dlg.m_btnSmb78.SetCheck(c.smb);

    QTest::mouseClick(Widget(c.clicked), Qt::LeftButton);

    EXPECT_EQ(harness.Check(IDC_LM78_ISA), int(c.isaAfter));
    EXPECT_EQ(harness.Check(IDC_LM78_SMB), int(c.smbAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, InterfacePair,
    ::testing::Values(PairCase{"OnUncheckedSmb", true, false, IDC_LM78_SMB, false, true},
                      PairCase{"OnCheckedSmb", false, true, IDC_LM78_SMB, true, false},
                      PairCase{"OnCheckedIsa", true, false, IDC_LM78_ISA, false, true},
                      PairCase{"OnUncheckedIsa", false, true, IDC_LM78_ISA, true, false},
                      PairCase{"IsaFromNeither", false, false, IDC_LM78_ISA, true, false},
                      PairCase{"SmbFromNeither", false, false, IDC_LM78_SMB, false, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowTest, SwitchedPairTakesEffectAtTheNextRead) {
    harness.Open();  // the LM78 was found over ISA: "SMB bus" is checked
    const std::uint64_t before = board.RecentTransactions().size();
    QTest::mouseClick(Widget(IDC_LM78_ISA), Qt::LeftButton);
    harness.Tick();
    // Only the LM75 went over the SMBus on that tick.
    ASSERT_EQ(board.RecentTransactions().size(), before + 1);
    EXPECT_EQ(board.RecentTransactions().back().address, 0x99);
}

TEST_F(WindowTest, ChoosingFromAListSetsTheLimitAndResumesRefreshes) {
    CMonitorDlg& dlg = harness.Open();
    auto* list = Widget<QComboBox>(IDC_SYS_LIMIT);

    list->showPopup();
    EXPECT_EQ(g_state.bSysListOpen, 1);
    ChoosePopupItem(*list, "70");

    EXPECT_EQ(dlg.m_strSysLimit, "70");
    EXPECT_EQ(g_state.bSysListOpen, 0);
}

// Each way a list closes without a choice: the limit stays, the list's
// flag clears with the close-up, and the next tick refreshes the readings.
struct CloseCase {
    const char* name;
    int list;
    void (*close)(QComboBox& list);
    friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

class ListClosedWithoutAChoice : public WindowTest,
                                 public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ListClosedWithoutAChoice, KeepsTheLimitAndTheNextTickRefreshes) {
    board.SetLm78Temperature(36);
    board.SetLm75Temperature(47);
    CMonitorDlg& dlg = harness.Open();
    harness.Tick();
    auto* list = Widget<QComboBox>(GetParam().list);

    list->showPopup();
    ASSERT_EQ(g_state.bSysListOpen + g_state.bCpuListOpen, 1);
    board.SetLm78Temperature(44);
    board.SetLm75Temperature(51);
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     36") << "refreshed under an open list";

    GetParam().close(*list);
    QCoreApplication::processEvents();  // the close-up is told once the loop is back
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(g_state.bSysListOpen, 0);
    EXPECT_EQ(g_state.bCpuListOpen, 0);
    EXPECT_EQ(dlg.m_strSysLimit, "55");
    EXPECT_EQ(dlg.m_strCpuLimit, "65");

    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     44");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "     51");
}

void PressEscape(QComboBox& list) { QTest::keyClick(list.view(), Qt::Key_Escape); }
// A press outside an open list closes it, as a click elsewhere does.
void ClickElsewhere(QComboBox& list) {
    QWidget* popup = list.view()->window();
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ListClosedWithoutAChoice,
    ::testing::Values(CloseCase{"SysByEscape", IDC_SYS_LIMIT, PressEscape},
                      CloseCase{"SysByAClickElsewhere", IDC_SYS_LIMIT, ClickElsewhere},
                      CloseCase{"CpuByEscape", IDC_CPU_LIMIT, PressEscape},
                      CloseCase{"CpuByAClickElsewhere", IDC_CPU_LIMIT, ClickElsewhere}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowTest, TypedLimitNeverBecomesTheLimitAndIsPutBack) {
    board.SetLm78Temperature(36);
    CMonitorDlg& dlg = harness.Open();
    harness.Tick();
    auto* list = Widget<QComboBox>(IDC_CPU_LIMIT);

    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "70");  // a list entry, typed
    QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(dlg.m_strCpuLimit, "65");
    EXPECT_EQ(list->count(), 14);

    harness.Tick();
    EXPECT_EQ(list->currentText(), "65");
}

TEST_F(WindowTest, FocusStartsOnIsa) {
    harness.Open();
    EXPECT_EQ(Window()->focusWidget(), Widget(IDC_LM78_ISA));
}

TEST_F(WindowTest, ReadingsHaveAccessibleNames) {
    harness.Open();
    EXPECT_EQ(Widget(IDC_SYS_TEMP)->accessibleName().trimmed(), "SYS Temp. (c) :");
    EXPECT_EQ(Widget(IDC_CPU_TEMP)->accessibleName().trimmed(), "CPU Temp. (c) :");
    EXPECT_EQ(Widget(IDC_SYS_LIMIT)->accessibleName().trimmed(), "SYS:");
    EXPECT_EQ(Widget(IDC_CPU_LIMIT)->accessibleName().trimmed(), "CPU:");
    EXPECT_EQ(Widget(IDC_ALARM)->accessibleName(), "Alarm");
}

TEST_F(WindowTest, SystemMenuGainsTheAboutItem) {
    CMonitorDlg& dlg = harness.Open();
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    const int last = menu->GetMenuItemCount() - 1;
    EXPECT_EQ(menu->GetMenuItemID(last), UINT(IDM_ABOUTBOX));
    EXPECT_EQ(menu->GetMenuString(last), "&About KELVANE...");
    EXPECT_EQ(menu->GetMenuState(last - 1) & MF_SEPARATOR, MF_SEPARATOR);
}

TEST_F(WindowTest, EmptyAboutStringAddsNeitherSeparatorNorItem) {
    const auto& full = KelvaneResources();
    const kelvane::winfw::ResourceModule noStrings{full.dialogs, {}, full.icons, full.version};
    const kelvane::winfw::ScopedResourceModule resources(noStrings);
    CMonitorDlg& dlg = harness.Open();
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        EXPECT_NE(menu->GetMenuItemID(i), UINT(IDM_ABOUTBOX));
        EXPECT_EQ(menu->GetMenuState(i) & MF_SEPARATOR, 0u) << "item " << i;
    }
}

TEST_F(WindowTest, SystemCommandsOpenTheAboutBoxByTheirUpperBits) {
    CMonitorDlg& dlg = harness.Open();
    for (const UINT command : {0x0010u, 0x001Fu, 0x0020u}) {
        SCOPED_TRACE(command);
        int opened = 0;
        CloseWhenShown("About KELVANE", [&](QWidget* about) {
            ++opened;
            QTest::keyClick(about, Qt::Key_Escape);
        });
        dlg.SendMessage(WM_SYSCOMMAND, command);
        QApplication::processEvents();
        EXPECT_EQ(opened, command == 0x0020 ? 0 : 1);
        StopWatching();
    }
}

// The About box's first line and the version block both carry the
// project's version (1.0.0.1), built from its numbers.
TEST_F(WindowTest, AboutBoxAndVersionBlockCarryTheProjectVersion) {
    CMonitorDlg& dlg = harness.Open();
    QStringList lines;
    CloseWhenShown("About KELVANE", [&](QWidget* about) {
        for (const QLabel* label : about->findChildren<QLabel*>()) lines << label->text();
        QTest::keyClick(about, Qt::Key_Escape);
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    EXPECT_TRUE(WasShown());
    StopWatching();
    EXPECT_TRUE(lines.contains("KELVANE Version 1.0")) << lines.join(" | ").toStdString();

    const kelvane::winfw::VersionResource& version = *KelvaneResources().version;
    for (const auto* numbers : {version.fileVersion, version.productVersion}) {
        EXPECT_EQ(std::vector<WORD>(numbers, numbers + 4), (std::vector<WORD>{1, 0, 0, 1}));
    }
    EXPECT_STREQ(version.fileVersionText, "1, 0, 0, 1");
    EXPECT_STREQ(version.productVersionText, "1, 0, 0, 1");
}

// While the About box is up the monitor takes no input, yet keeps polling.
TEST_F(WindowTest, ReadingsKeepUpdatingUnderTheAboutBoxAndEachWayBackReturns) {
    const kelvane::base::ScopedTimeCompression clock(1000);
    CMonitorDlg& dlg = harness.Open();
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* about) { QTest::mouseClick(FindButton(about, "OK"), Qt::LeftButton); },
        [](QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); },
        [](QWidget* about) { about->close(); },
    };
    double temperature = 40;
    for (const auto& dismiss : ways) {
        temperature += 1;
        CloseWhenShown("About KELVANE", [&](QWidget* about) {
            board.SetLm78Temperature(temperature);
            const std::string shown = "     " + std::to_string(int(temperature));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return harness.ControlText(IDC_SYS_TEMP).str() == shown; }, 5000));
            const int isa = harness.Check(IDC_LM78_ISA);
            ClickThroughWindowSystem(*Widget<QCheckBox>(IDC_LM78_ISA));
            EXPECT_EQ(harness.Check(IDC_LM78_ISA), isa) << "the monitor took a click";
            dismiss(about);
        });
        dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
        EXPECT_TRUE(WasShown());
        StopWatching();
        EXPECT_NE(dlg.m_hWnd, nullptr);
    }
}

// Minimised, the window shows only its icon, centred; the sum is done in
// signed arithmetic, so a client narrower than the icon starts at 0.
TEST_F(WindowTest, MinimisedWindowDrawsItsIconCentred) {
    CMonitorDlg& dlg = harness.Open();
    QWidget* window = Window();
    window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(dlg.IsIconic());
    const QImage icon = IcoImage(KelvaneResources().icons[0].icoFile, QSize(32, 32));
    const QRect opaque = OpaqueBounds(icon);
    ASSERT_FALSE(opaque.isEmpty());

    const struct {
        int width, height;
        QPoint at;
    } cases[] = {{36, 36, {2, 2}}, {30, 36, {0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        window->setMinimumSize(1, 1);
        window->resize(c.width, c.height);
        ASSERT_EQ(window->size(), QSize(c.width, c.height));
        const QImage painted = PaintWithoutChildren(*window);
        EXPECT_EQ(OpaqueBounds(painted, window->palette().window().color()),
                  opaque.translated(c.at).intersected(QRect(0, 0, c.width, c.height)));
    }
}

// The icon the window system shows for the window (title bar, task list)
// and the one a drag of the minimised window carries are the program's own.
TEST_F(WindowTest, WindowAndItsDragShowTheProgramIcon) {
    CMonitorDlg& dlg = harness.Open();
    const auto pixels = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage program = pixels(IcoImage(KelvaneResources().icons[0].icoFile, QSize(32, 32)));
    ASSERT_FALSE(program.isNull());

    EXPECT_EQ(pixels(Window()->windowIcon().pixmap(QSize(32, 32)).toImage()), program);

    Window()->setWindowState(Qt::WindowMinimized);
    const auto dragged = reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(pixels(dragged->Pixmap(32).toImage()), program);
}

TEST_F(WindowTest, F1WithoutAHelpFileSaysSo) {
    harness.Open();
    QTest::keyClick(Window()->focusWidget(), Qt::Key_F1);
    EXPECT_EQ(harness.boxes, std::vector<std::string>{"Failed to launch help."});
}

}  // namespace
