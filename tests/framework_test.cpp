// SPDX-License-Identifier: MIT
// The dialog framework against real Qt widgets: messages and maps, the
// controls' default processing and notifications, data exchange, modal
// loops, dialog keys, timers inside nested loops, the message box, layout
// in dialog units, accessible names and labels, read-only fields and
// indicators.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHelpEvent>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "testing/qt_helpers.h"
#include "winfw/framework.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"
#include "winfw/readable_text.h"

namespace {

using kelvane::winfw::DialogItem;
using kelvane::winfw::MapCommand;
using kelvane::winfw::MapMessage;
using kelvane::winfw::WidgetOf;
using ::testing::ElementsAre;

// IDD_MISSING has no entry in TestModule(), so a test can ask for a dialog that cannot be made.
// The enum is unscoped, which lets the ids pass as int or UINT without a cast.
enum : int {
    IDD_TEST = 100,
    IDD_WIDE_FONT = 101,
    IDD_NAMED = 102,
    IDD_MISSING = 199,
    IDI_TEST = 200,
    IDC_READING = 1001,
    IDC_ALARM = 1002,
    IDC_LIMIT = 1003,
    IDC_LEVEL = 1004,
    IDC_APPLY = 1005,
    IDC_FIELD = 1006,
    IDC_SHOWN = 1007,
    IDC_GAUGE = 1008,
    IDC_MARKED = 1009,
    IDC_AMPERSAND_FIELD = 1010,
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT;

// The order matters to the tests. IDC_ALARM is the first item with WS_TABSTOP, so it takes the
// initial focus, and IDC_READING stands before it disabled and without a tab stop. Each static
// sits just left of the field it names, and the naming test depends on that. CBS_SORT puts the
// list in the order of kSortedLimits.
constexpr DialogItem kItems[] = {
    {WC_STATIC, -1, "&Reading:", 0, 5, 5, 40, 8, kLabel, 0},
    {WC_EDIT, IDC_READING, "", 0, 50, 4, 40, 12, kChild | WS_DISABLED | WS_BORDER, 0},
    {WC_BUTTON, IDC_ALARM, "&Alarm", 0, 5, 20, 50, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {WC_BUTTON, IDC_APPLY, "A&pply", 0, 100, 18, 40, 14, kChild | WS_TABSTOP, 0},
    {WC_STATIC, -1, "Limit:", 0, 5, 37, 40, 8, kLabel, 0},
    {WC_COMBOBOX, IDC_LIMIT, nullptr, 0, 50, 35, 40, 60,
     kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT, 0},
    {WC_STATIC, -1, "Level:", 0, 5, 55, 40, 8, kLabel, 0},
    {TRACKBAR_CLASS, IDC_LEVEL, "Slider1", 0, 50, 53, 90, 12, kChild | WS_TABSTOP | TBS_NOTICKS, 0},
};

// cx and cy also serve as divisors in the layout test, which derives pixels per dialog unit from
// them. The two leading spaces in the caption are deliberate: the window title must keep them and
// the accessible name must not.
constexpr kelvane::winfw::DialogTemplate kTemplate{
    .extended = false,
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    .exStyle = 0,
    .x = 0,
    .y = 0,
    .cx = 150,
    .cy = 80,
    .caption = "  Test Window",
    .fontFace = "MS Sans Serif",
    .pointSize = 8,
    .weight = 0,
    .italic = false,
    .charset = 1,
    .items = kItems,
};

// The same controls in a big fixed-pitch font.
constexpr kelvane::winfw::DialogTemplate kWideTemplate = [] {
    // Only the font differs. Items, cx and cy are those of kTemplate, so the layout test can
    // measure both dialogs against the same numbers.
    auto t = kTemplate;
    t.fontFace = "Fixedsys";
    t.pointSize = 12;
    return t;
}();

// A field whose label comes after it in the template, a read-only field,
// an indicator, a name the template gives, and a label whose '&' is text.
constexpr DialogItem kNamedItems[] = {
    {WC_EDIT, IDC_FIELD, "", 0, 50, 4, 40, 12, kChild | WS_TABSTOP | WS_BORDER, 0},
    {WC_STATIC, -1, "&Field:", 0, 5, 6, 40, 8, kLabel, 0},
    {WC_EDIT, IDC_SHOWN, "21", 0, 50, 19, 40, 12, kChild | WS_BORDER | ES_READONLY, 0},
    {TRACKBAR_CLASS, IDC_GAUGE, "Slider1", 0, 5, 34, 90, 12,
     kChild | WS_TABSTOP | TBS_NOTICKS | TBS_READONLY, 0, "Gauge"},
    {WC_BUTTON, IDC_MARKED, "&Marked", 0, 5, 49, 50, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     "Marked for later"},
    {WC_STATIC, -1, "R&D:", 0, 5, 63, 40, 8, kLabel | SS_NOPREFIX, 0},
    {WC_EDIT, IDC_AMPERSAND_FIELD, "", 0, 50, 61, 40, 12, kChild | WS_TABSTOP | WS_BORDER, 0},
};

constexpr kelvane::winfw::DialogTemplate kNamedTemplate = [] {
    // Size and font stay those of kTemplate, so the named items must fit into 150 by 80 units. The
    // lowest one ends at 61 + 12 = 73.
    auto t = kTemplate;
    t.items = kNamedItems;
    return t;
}();

// List entries in template order, unsorted, each with its terminating
// zero; one record of another message is ignored.
// clang-format off
#define ENTRY(length) IDC_LIMIT & 0xFF, IDC_LIMIT >> 8, 0x03, 0x04, length, 0, 0, 0
// The control id is split low byte first, and the length counts the terminating zero: '6', '0', 0
// is 3 and 'O', 'f', 'f', 0 is 4. The last record targets the same combo box with another message,
// so its "x" must not turn up in the list.
constexpr std::uint8_t kInitData[] = {
    ENTRY(3), '6', '0', 0,
    ENTRY(3), '3', '0', 0,
    ENTRY(4), 'O', 'f', 'f', 0,
    ENTRY(3), '4', '5', 0,
    ENTRY(3), '3', '5', 0,
    ENTRY(4), '3', '0', '0', 0,
    IDC_LIMIT & 0xFF, IDC_LIMIT >> 8, 0x99, 0x00, 1, 0, 0, 0, 'x',
    0, 0,
};
#undef ENTRY
// clang-format on
const std::vector<std::string> kSortedLimits{"30", "300", "35", "45", "60", "Off"};

// A red 32x32 icon, made with Qt's own writer.
const std::vector<std::uint8_t>& IconFile() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // however often and from wherever it is asked for.
    static const std::vector<std::uint8_t> bytes = [] {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "ico").write(image);
        return std::vector<std::uint8_t>(data.begin(), data.end());
    }();
    return bytes;
}

const kelvane::winfw::ResourceModule& TestModule() {
    // These are function statics, so the tables outlive every fixture that installs the module.
    // Only IDD_TEST comes with kInitData; tests that need a filled list must use that dialog.
    static const kelvane::winfw::DialogResource dialogs[] = {
        {IDD_TEST, &kTemplate, kInitData},
        {IDD_WIDE_FONT, &kWideTemplate, {}},
        {IDD_NAMED, &kNamedTemplate, {}},
    };
    static const kelvane::winfw::IconResource icons[] = {{IDI_TEST, IconFile()}};
    static const kelvane::winfw::ResourceModule module{dialogs, {}, icons, nullptr};
    return module;
}

// One WM_COMMAND taken apart: the id is the low word of wParam and the code the high word. The
// defaulted comparison is what lets ElementsAre match whole commands.
struct Command {
    UINT id;
    UINT code;
    bool operator==(const Command&) const = default;
};

// WM_APP starts the range Windows leaves to applications, so this number cannot collide with a
// system message the framework handles.
constexpr UINT kPosted = WM_APP + 7;

// Records what reaches it and lets a test step in through the std::function members. A WM_COMMAND
// passes OnCommand first and then the message maps; other messages go straight to the maps.
// Handlers record before they call a hook, so a hook already sees the current message in the
// vectors.
class TestDialog : public CDialog {
public:
    explicit TestDialog(UINT id = IDD_TEST) : CDialog(id) {}

    // Create() loads this into the combo box through DoDataExchange. "45" is entry 3 of the sorted
    // list, and tests that never save expect to find it here unchanged.
    CString m_limit{"45"};
    CString m_reading{"21"};
    CButton m_alarm;
    CComboBox m_combo;
    CSliderCtrl m_level;

    std::vector<Command> notifications;  // what reached OnCommand
    std::vector<int> alarmChecks;        // the check box's state at each BN_CLICKED
    std::vector<LPARAM> alarmSenders;
    std::vector<UINT> ticks;
    std::vector<UINT> sysCommands;
    std::function<void(UINT)> onTick;
    std::vector<WPARAM> posted;  // kPosted messages, in the order they came
    std::vector<std::thread::id> postedOn;
    std::function<void(WPARAM)> onPosted;
    int destroyed = 0;            // WM_DESTROY
    bool itemsAtDestroy = false;  // the controls still stood then
    std::function<void()> duringExchange;
    // Read by ChainedDialog::OnSysCommand, which then sends itself a WM_TIMER before it passes the
    // command on.
    bool nestBeforeDefault = false;
    HICON paintIcon = nullptr;

    // Needs a created window and an id its template holds, because the result of GetDlgItem is
    // used without a null check. After DestroyWindow() it must not be called.
    QWidget* Widget(int id) const { return WidgetOf(GetDlgItem(id)->m_hWnd); }
    QWidget* Window() const { return WidgetOf(m_hWnd); }
    QComboBox* Combo() const { return static_cast<QComboBox*>(Widget(IDC_LIMIT)); }
    // Keeps the order of arrival and drops codes that were not asked for. A test can thus check a
    // sequence without listing unrelated notifications, such as those about focus.
    std::vector<UINT> LimitCodes(std::initializer_list<UINT> wanted) const {
        std::vector<UINT> codes;
        for (const Command& c : notifications) {
            if (c.id == IDC_LIMIT &&
                std::find(wanted.begin(), wanted.end(), c.code) != wanted.end()) {
                codes.push_back(c.code);
            }
        }
        return codes;
    }

protected:
    // Serves both directions: UpdateData(FALSE) copies members to controls, UpdateData(TRUE)
    // copies them back. The DDX_Control lines bind the wrappers during the exchange that Create()
    // runs, which is why m_alarm, m_combo and m_level can be used right after it.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_ALARM, m_alarm);
        DDX_Control(pDX, IDC_LIMIT, m_combo);
        DDX_Control(pDX, IDC_LEVEL, m_level);
        DDX_CBString(pDX, IDC_LIMIT, m_limit);
        DDX_Text(pDX, IDC_READING, m_reading);
        // Runs while the exchange is still under way, so a click made here tests how notifications
        // are treated at that moment.
        if (duringExchange) duringExchange();
    }
    // FALSE means not handled, so the command goes on to the message maps and from there to the
    // application. Returning TRUE would keep OnAlarm, the base's OK and Cancel handling and the
    // help command from ever running.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        notifications.push_back({LOWORD(wParam), HIWORD(wParam)});
        return FALSE;
    }
    void OnAlarm(UINT, LPARAM sender) {
        // The state is read inside the handler on purpose: it shows whether the box had already
        // toggled when BN_CLICKED arrived.
        alarmChecks.push_back(m_alarm.GetCheck());
        alarmSenders.push_back(sender);
    }
    void OnTimer(UINT id) {
        ticks.push_back(id);
        if (onTick) onTick(id);
    }
    void OnPosted(UINT wParam, LPARAM) {
        // Recorded before the hook runs. ANestedLoopDeliversThePostedMessagesBehindIt waits inside
        // the hook for two entries and counts the current message as the first.
        posted.push_back(wParam);
        postedOn.push_back(std::this_thread::get_id());
        if (onPosted) onPosted(wParam);
    }
    void OnDestroy() {
        ++destroyed;
        // Looks up a child during WM_DESTROY. A non-null result proves that the controls are
        // destroyed after the message and not before it.
        itemsAtDestroy = GetDlgItem(IDC_ALARM) != nullptr;
    }
    void OnPaint() {
        // Without an icon the base handler paints. The return comes before the CPaintDC is made,
        // so one WM_PAINT is not painted by both paths.
        if (!paintIcon) return CDialog::OnPaint();
        CPaintDC dc(this);
        dc.DrawIcon(4, 6, paintIcon);
    }
    const MessageMap* GetMessageMap() const override {
        static constexpr MessageMapEntry entries[] = {
            MapCommand<&TestDialog::OnAlarm>(BN_CLICKED, IDC_ALARM),
            MapMessage<&TestDialog::OnTimer>(WM_TIMER),
            MapMessage<&TestDialog::OnPaint>(WM_PAINT),
            MapMessage<&TestDialog::OnPosted>(kPosted),
            MapMessage<&TestDialog::OnDestroy>(WM_DESTROY),
        };
        // Links this table to the base class's map. A message not found in the entries is looked
        // up there next, and after the last map it reaches the dialog's default processing.
        static const MessageMap map{CDialog::GetThisMessageMap(), entries};
        return &map;
    }
};

// One more level of map: system commands, passed on to the default.
class ChainedDialog : public TestDialog {
protected:
    void OnSysCommand(UINT id, LPARAM lParam) {
        sysCommands.push_back(id);
        // A message handled in between must not change what Default() does.
        if (nestBeforeDefault) SendMessage(WM_TIMER, 99);
        // Passing the command on is what makes SC_CLOSE work: the base turns it into WM_CLOSE and
        // then IDCANCEL. If this call were left out, closing the window would be recorded but
        // would not end the dialog.
        CDialog::OnSysCommand(id, lParam);
    }
    const MessageMap* GetMessageMap() const override {
        static constexpr MessageMapEntry entries[] = {
            MapMessage<&ChainedDialog::OnSysCommand>(WM_SYSCOMMAND),
        };
        // The qualified call bypasses virtual dispatch and yields the map of TestDialog. An
        // unqualified call would come back into this function while its static is still being
        // initialised.
        static const MessageMap map{TestDialog::GetMessageMap(), entries};
        return &map;
    }
};

class TestApp : public CWinApp {
public:
    explicit TestApp(const char* name) : CWinApp(name) {}
};

// Differs from -1, which DoModal gives when no window could be made, and from the results the
// tests end their dialogs with, so a hang shows up as itself.
constexpr std::intptr_t kStuck = -99;

class FrameworkTest : public ::testing::Test {
protected:
    // Runs `dlg` modally with `during` done inside its loop; a loop that
    // never ends gives kStuck rather than a hung suite.
    static std::intptr_t RunModal(CDialog& dlg, const std::function<void()>& during) {
        // Receiver of the queued call below. If DoModal returns at once, for example without a
        // window, destroying this object discards the pending call, so `during` cannot run later
        // on variables that are gone.
        QObject context;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] { dlg.EndDialog(int(kStuck)); });
        // These are 20 real seconds, counted by a plain QTimer. The timer is local, so it stops
        // when RunModal returns and cannot end a later dialog.
        watchdog.start(20000);
        // Queued, so it runs when DoModal starts to serve events and the window exists. A direct
        // call would run before there is any window to work on.
        QMetaObject::invokeMethod(
            &context, [&] { during(); }, Qt::QueuedConnection);
        return dlg.DoModal();
    }

    // Records the message boxes instead of showing them.
    void RecordBoxes() {
        // Answering IDOK lets the caller go on as if the user had pressed OK, without a nested
        // loop. The handler stays installed until the fixture is torn down.
        recordBoxes.emplace([this](const kelvane::winfw::MessageBoxRequest& box) {
            boxTexts.emplace_back(box.text);
            boxes.push_back(box);
            return IDOK;
        });
    }

    // Installed before the test body runs, so the dialogs made there find their templates and the
    // icon.
    kelvane::winfw::ScopedResourceModule resources{TestModule()};
    // A timer asked for with 3000 ms therefore ticks about every 3 ms. The waits given to QTest
    // are real milliseconds and are not shortened.
    kelvane::base::ScopedTimeCompression clock{1000};  // program seconds become milliseconds
    TestApp app{"KELVANE Test"};
    std::vector<std::string> boxTexts;
    std::vector<kelvane::winfw::MessageBoxRequest> boxes;
    // Declared last and so destroyed first: the handler writes into boxes and boxTexts and has to
    // be gone before they are.
    std::optional<kelvane::winfw::ScopedMessageBoxHandler> recordBoxes;
};

// Gives the middle of the square itself in widget coordinates. The widget can be wider than the
// area its style accepts clicks in, so a click at its centre could miss.
QPoint CheckBoxIndicator(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
}

// Reads the list through the wrapper's own calls and not from the QComboBox, so a comparison also
// covers GetCount and GetLBText.
std::vector<std::string> Items(const CComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        items.push_back(text.str());
    }
    return items;
}

// --- Messages and maps ---------------------------------------------------

TEST_F(FrameworkTest, MapsChainToTheBaseAndTheRestReachesTheDefault) {
    ChainedDialog dlg;
    ASSERT_TRUE(dlg.Create());

    // ChainedDialog has no entry for WM_TIMER. The search has to move on from its map to the one
    // of TestDialog.
    dlg.SendMessage(WM_TIMER, 5);  // the middle map
    EXPECT_THAT(dlg.ticks, ElementsAre(5u));

    dlg.SendMessage(WM_SETTEXT, 0, LPARAM("Renamed"));  // no map: the dialog's default
    EXPECT_EQ(dlg.Window()->windowTitle(), "Renamed");

    // 4711 belongs to no control and no map entry, so the command leaves its trace in OnCommand
    // and has no other effect. MAKEWPARAM puts the id in the low word and the code in the high
    // word.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4711, BN_CLICKED), LPARAM(dlg.m_hWnd));
    EXPECT_THAT(dlg.notifications, ElementsAre(Command{4711, BN_CLICKED}));

    // The top map, then Default() for the same message despite one nested
    // in between: SC_CLOSE -> WM_CLOSE -> IDCANCEL in the base map.
    dlg.nestBeforeDefault = true;
    dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_THAT(dlg.sysCommands, ElementsAre(SC_CLOSE));
    EXPECT_THAT(dlg.ticks, ElementsAre(5u, 99u));
    // The dialog was made with Create(), so there is no modal loop that would destroy it
    // afterwards. Ending it hides the window, which therefore can still be asked.
    EXPECT_FALSE(dlg.Window()->isVisible()) << "IDCANCEL should have ended the dialog";
}

TEST_F(FrameworkTest, HelpKeyIsACommandTheApplicationTakes) {
    // Must come before the key press. Otherwise the help failure would open a real message box,
    // and its loop would wait for a user.
    RecordBoxes();
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // The key goes to a child control, so the test also covers the way from the focused control up
    // to the dialog.
    QTest::keyClick(dlg.Widget(IDC_LIMIT), Qt::Key_F1);
    // No help file beside the test executable: the app's OnHelp says so.
    EXPECT_THAT(boxTexts, ElementsAre("Failed to launch help."));
    // The dialog's own OnCommand saw it first and let it pass.
    EXPECT_THAT(dlg.notifications, ElementsAre(Command{ID_HELP, 0}));
}

// --- Check box -----------------------------------------------------------

TEST_F(FrameworkTest, CheckBoxTogglesBeforeItsClickAndSetCheckTellsNobody) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto* box = static_cast<QCheckBox*>(dlg.Widget(IDC_ALARM));

    // The box starts unchecked. One click gives one entry, already BST_CHECKED, and the sender is
    // the handle of the control itself.
    QTest::mouseClick(box, Qt::LeftButton, {}, CheckBoxIndicator(box));
    EXPECT_THAT(dlg.alarmChecks, ElementsAre(BST_CHECKED));
    EXPECT_THAT(dlg.alarmSenders, ElementsAre(LPARAM(dlg.m_alarm.m_hWnd)));

    dlg.m_alarm.SetCheck(BST_UNCHECKED);
    // The pair changes the state twice without a notification and leaves the box checked, so the
    // Space key below must bring BST_UNCHECKED.
    dlg.m_alarm.SetCheck(BST_CHECKED);
    EXPECT_EQ(dlg.alarmChecks.size(), 1u);
    EXPECT_TRUE(box->isChecked());

    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_THAT(dlg.alarmChecks, ElementsAre(BST_CHECKED, BST_UNCHECKED));
    EXPECT_EQ(dlg.m_alarm.GetCheck(), BST_UNCHECKED);
}

TEST_F(FrameworkTest, NotificationsDuringAnExchangeAreDropped) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto* box = static_cast<QCheckBox*>(dlg.Widget(IDC_ALARM));
    // The click happens in the middle of UpdateData. The box itself still toggles; what gets lost
    // is the BN_CLICKED that would have called OnAlarm.
    dlg.duringExchange = [&] {
        QTest::mouseClick(box, Qt::LeftButton, {}, CheckBoxIndicator(box));
    };
    dlg.UpdateData(FALSE);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(dlg.alarmChecks.empty());

    dlg.duringExchange = nullptr;
    // The second click takes the box from checked to unchecked. Two clicks in total leave one
    // entry, because the first fell into the exchange.
    QTest::mouseClick(box, Qt::LeftButton, {}, CheckBoxIndicator(box));
    EXPECT_THAT(dlg.alarmChecks, ElementsAre(BST_UNCHECKED));
}

// --- Combo box -----------------------------------------------------------

TEST_F(FrameworkTest, InitDataFillsTheListInSortedOrder) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Items(dlg.m_combo), kSortedLimits);
    // Loaded from the member by prefix: "45".
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 3);
    EXPECT_EQ(dlg.Combo()->currentText(), "45");
}

TEST_F(FrameworkTest, SortedInsertionIgnoresCaseAndReturnsTheIndex) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    struct Case {
        const char* text;
        int index;
    };
    // The cases build on each other. "50" goes between "45" and "60" at 4. "off" equals "Off" but
    // for case and goes behind it, at 7. "ABC" goes before "Off" at 6, and "1" to the front at 0.
    // Each index is checked at once, as later insertions shift it.
    for (const Case& c : {Case{"50", 4}, Case{"off", 7}, Case{"ABC", 6}, Case{"1", 0}}) {
        EXPECT_EQ(dlg.m_combo.AddString(c.text), c.index) << c.text;
        CString at;
        dlg.m_combo.GetLBText(c.index, at);
        EXPECT_EQ(at, c.text);
    }
    EXPECT_EQ(Items(dlg.m_combo), (std::vector<std::string>{"1", "30", "300", "35", "45", "50",
                                                            "60", "ABC", "Off", "off"}));
    // Adding strings by program must look to the dialog as if nothing had been selected or typed.
    EXPECT_TRUE(dlg.LimitCodes({CBN_SELCHANGE, CBN_EDITCHANGE}).empty());
}

TEST_F(FrameworkTest, SelectStringFindsThePrefixAfterTheStartAndWraps) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    struct Case {
        int startAfter;
        const char* text;
        int expected;  // CB_ERR: nothing changes
    };
    // 0 "30", 1 "300", 2 "35", 3 "45", 4 "60", 5 "Off"
    const Case cases[] = {
        {-1, "3", 0},
        {0, "3", 1},
        {1, "30", 0},
        {2, "3", 0},
        {-1, "4", 3},
        {-1, "oF", 5},
        {-1, "7", int(CB_ERR)},
        {-1, "", int(CB_ERR)},
        {3, "450", int(CB_ERR)},
    };
    // The search starts behind startAfter and wraps around. From 0, "3" finds "300" at 1; from 1,
    // "30" passes 2 to 5 and comes back to "30" at 0; from 2, "3" also wraps to 0. "450" fails
    // because an item must begin with the text, not the reverse. Empty text matches nothing.
    for (const Case& c : cases) {
        // Every case starts from "60". An unsuccessful search has to leave exactly this selection,
        // and a successful one replaces it, since no case expects 4.
        dlg.m_combo.SetCurSel(4);
        const int found = dlg.m_combo.SelectString(c.startAfter, c.text);
        EXPECT_EQ(found, c.expected) << c.startAfter << " '" << c.text << "'";
        const int selected = c.expected == CB_ERR ? 4 : c.expected;
        EXPECT_EQ(dlg.m_combo.GetCurSel(), selected);
        EXPECT_EQ(dlg.Combo()->currentText(), QString::fromStdString(kSortedLimits[selected]));
    }
    EXPECT_TRUE(dlg.LimitCodes({CBN_SELCHANGE}).empty()) << "programmatic selection notifies";
}

TEST_F(FrameworkTest, CBStringLoadsAnItemOrTheTextAndSavesTheField) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // "6" is a prefix of "60", so the load selects entry 4 and the field shows the whole item, not
    // the single digit.
    dlg.m_limit = "6";
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 4);
    EXPECT_EQ(dlg.Combo()->currentText(), "60");

    // No item begins with "72". The text goes into the field alone and the list keeps its six
    // entries.
    dlg.m_limit = "72";
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.Combo()->currentText(), "72");
    EXPECT_EQ(dlg.m_combo.GetCount(), 6);

    // Clearing by program is not typing. The check below expects two CBN_EDITCHANGE, for the keys
    // 8 and 1, and none for this line.
    dlg.Combo()->lineEdit()->clear();
    QTest::keyClicks(dlg.Combo(), "81");
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_limit, "81");
    EXPECT_EQ(dlg.LimitCodes({CBN_EDITCHANGE}).size(), 2u);  // one per key
    EXPECT_EQ(dlg.m_combo.GetCount(), 6);
}

TEST_F(FrameworkTest, ChoosingFromTheListDropsDownThenAcceptsThenCloses) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_combo.SetCurSel(1);
    QTest::keyClick(dlg.Combo(), Qt::Key_F4);
    ASSERT_TRUE(dlg.m_combo.GetDroppedState());
    // The open list is a widget of its own, so the keys that choose from it go to the view and not
    // to the combo box.
    QAbstractItemView* list = dlg.Combo()->view();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_FALSE(dlg.m_combo.GetDroppedState());
    // Entry 1 was selected before the list opened, Down moves to 2 and Enter accepts it. SetCurSel
    // adds no CBN_SELCHANGE, so the one seen here comes from the choice.
    EXPECT_THAT(
        dlg.LimitCodes({CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELENDCANCEL, CBN_CLOSEUP}),
        ElementsAre(CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP));
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 2);
    EXPECT_EQ(dlg.Combo()->currentText(), "35");
    EXPECT_TRUE(dlg.Window()->isVisible()) << "Enter in the list is no OK";
}

TEST_F(FrameworkTest, EscapeInTheListCancelsTheListNotTheDialog) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_combo.SetCurSel(1);
    QTest::keyClick(dlg.Combo(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(dlg.m_combo.GetDroppedState());
    // Moves the highlight to entry 2 without choosing it. Escape must drop that move, so the
    // selection stays at 1 and no CBN_SELCHANGE is sent.
    QTest::keyClick(dlg.Combo()->view(), Qt::Key_Down);
    QTest::keyClick(dlg.Combo()->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    EXPECT_THAT(
        dlg.LimitCodes({CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELENDCANCEL, CBN_CLOSEUP}),
        ElementsAre(CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP));
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 1);
    EXPECT_TRUE(dlg.Window()->isVisible());
}

TEST_F(FrameworkTest, TrackbarTakesValuesFromLParamAndKeepsItsSelection) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // Range, position and selection are three separate settings: 25 lies inside 10 to 30 and
    // inside 5 to 40, and reading one back must not disturb the others.
    dlg.m_level.SetRange(5, 40, TRUE);
    dlg.m_level.SetPos(25);
    dlg.m_level.SetSelection(10, 30);
    int start = 0, end = 0;
    dlg.m_level.GetSelection(start, end);
    EXPECT_EQ(dlg.m_level.GetRangeMin(), 5);
    EXPECT_EQ(dlg.m_level.GetRangeMax(), 40);
    EXPECT_EQ(dlg.m_level.GetPos(), 25);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 30);
    auto* slider = static_cast<QSlider*>(dlg.Widget(IDC_LEVEL));
    EXPECT_EQ(slider->value(), 25);
    QTest::keyClick(slider, Qt::Key_Right);  // the user moves it
    // The position has to be read from the widget. A value remembered from SetPos would still say
    // 25.
    EXPECT_EQ(dlg.m_level.GetPos(), 26);
}

// --- Modal dialogs -------------------------------------------------------

TEST_F(FrameworkTest, DoModalServesUntilEndDialogThenDestroysTheWindow) {
    RecordBoxes();
    TestDialog outer;
    app.m_pMainWnd = &outer;
    // A QPointer becomes null when its widget is deleted, which is how the checks after the loops
    // can tell that both windows were really destroyed.
    QPointer<QWidget> outerWidget, innerWidget, innerParent;
    Qt::WindowModality innerModality = Qt::NonModal;
    HWND innerWindow = nullptr;
    std::intptr_t innerResult = 0;

    const std::intptr_t result = RunModal(outer, [&] {
        outerWidget = outer.Window();
        TestDialog inner;
        // A second modal loop starts inside a call made by the first. The different results, 7 and
        // 42, show that each EndDialog reaches its own loop.
        innerResult = RunModal(inner, [&] {
            innerWidget = inner.Window();
            innerParent = innerWidget->parentWidget();
            innerModality = innerWidget->windowModality();
            // Kept as a plain handle, because inner.m_hWnd is cleared when the inner dialog ends
            // and the box's owner is compared after that.
            innerWindow = inner.m_hWnd;
            AfxMessageBox("Sensor lost");  // owned by the newest popup
            inner.EndDialog(7);
        });
        EXPECT_TRUE(outerWidget->isVisible()) << "the outer loop serves on";
        outer.EndDialog(42);
    });

    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(innerParent, outerWidget);
    EXPECT_EQ(innerModality, Qt::WindowModal);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, innerWindow);
    EXPECT_STREQ(boxes[0].caption, "KELVANE Test");
    EXPECT_TRUE(innerWidget.isNull());
    EXPECT_TRUE(outerWidget.isNull());
    EXPECT_EQ(outer.m_hWnd, nullptr);
    // The members bound by DDX_Control must lose their handles along with the dialog, or they
    // would refer to controls that no longer exist.
    EXPECT_EQ(outer.m_combo.m_hWnd, nullptr);
    EXPECT_EQ(outer.m_alarm.m_hWnd, nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(FrameworkTest, MissingTemplateMakesNoWindow) {
    TestDialog dlg(IDD_MISSING);
    // With no template there is nothing to run: DoModal reports -1 without entering a loop, and
    // Create() gives false for the same id.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(FrameworkTest, DialogKeysAndTheWindowManagersClose) {
    struct Case {
        const char* name;
        std::function<void(ChainedDialog&)> act;
        std::intptr_t result;
        bool saved;
        std::vector<UINT> sysCommands;
    };
    // Enter ends with IDOK and saves the typed text; Escape and close end with IDCANCEL and leave
    // the member at "45". The window manager's close is the one that travels as a system command,
    // so SC_CLOSE appears there alone.
    const Case cases[] = {
        {"Enter",
         [](ChainedDialog& d) { QTest::keyClick(d.Combo(), Qt::Key_Return); },
         IDOK,
         true,
         {}},
        {"Escape",
         [](ChainedDialog& d) { QTest::keyClick(d.Combo(), Qt::Key_Escape); },
         IDCANCEL,
         false,
         {}},
        {"close", [](ChainedDialog& d) { d.Window()->close(); }, IDCANCEL, false, {SC_CLOSE}},
    };
    for (const Case& c : cases) {
        ChainedDialog dlg;
        int countAfter = -1;
        const auto result = RunModal(dlg, [&] {
            dlg.Combo()->lineEdit()->clear();
            QTest::keyClicks(dlg.Combo(), "77");
            c.act(dlg);
            // Read inside the loop: ending the dialog leaves the window standing until DoModal
            // returns, and after that m_combo has no control to ask.
            countAfter = dlg.m_combo.GetCount();
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(dlg.m_limit, c.saved ? "77" : "45") << c.name;
        EXPECT_EQ(dlg.sysCommands, c.sysCommands) << c.name;
        EXPECT_EQ(countAfter, 6) << c.name << ": typed text became an item";
    }
}

TEST_F(FrameworkTest, FocusStartsOnTheFirstTabStop) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // IDC_READING comes earlier in the template but is disabled and has no WS_TABSTOP, so the
    // check box is the first candidate.
    EXPECT_EQ(dlg.Window()->focusWidget(), dlg.Widget(IDC_ALARM));
}

TEST_F(FrameworkTest, SystemMenuStandInSendsTheChosenCommand) {
    ChainedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dlg.GetSystemMenu(FALSE), menu);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x0010, "&About KELVANE...");
    // The menu starts with Minimize at 0 and Close at 1. The separator added at 2 answers with id
    // 0, the new command stands at 3, and position 4 is past the end.
    EXPECT_EQ(menu->GetMenuItemID(0), SC_MINIMIZE);
    EXPECT_EQ(menu->GetMenuItemID(1), SC_CLOSE);
    EXPECT_EQ(menu->GetMenuItemID(2), 0u);
    EXPECT_EQ(menu->GetMenuItemID(4), UINT(-1));

    QStringList shown;
    int polls = 0;
    // The menu runs its own loop while sendEvent waits below, so the choice has to come from a
    // timer that fires inside that loop.
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        for (QAction* action : popup->actions())
            shown << (action->isSeparator() ? "-" : action->text());
        // Makes the appended command the active one, so that Return chooses it and not one of the
        // two built-in entries.
        popup->setActiveAction(popup->actions().last());
        QTest::keyClick(popup, Qt::Key_Return);
        if (++polls > 1000) popup->close();
    });
    chooser.start(1);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              dlg.Window()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(dlg.Window(), &request);

    EXPECT_EQ(shown, (QStringList{"Minimize", "Close", "-", "&About KELVANE..."}));
    EXPECT_THAT(dlg.sysCommands, ElementsAre(0x0010u));
}

// --- Timers --------------------------------------------------------------

TEST_F(FrameworkTest, TimerTicksWithItsIdUntilKilled) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    int procedure = 0;
    // Ticks here arrive as WM_TIMER messages. A request with a callback procedure is refused with
    // 0, while an accepted timer returns its own id.
    EXPECT_EQ(dlg.SetTimer(3, 3000, &procedure), 0u);
    EXPECT_EQ(dlg.SetTimer(3, 3000, nullptr), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ticks.size() >= 3; }));
    EXPECT_THAT(dlg.ticks, ::testing::Each(3u));

    EXPECT_TRUE(dlg.KillTimer(3));
    // The second call finds no timer with this id any more and says so.
    EXPECT_FALSE(dlg.KillTimer(3));
    const auto seen = dlg.ticks.size();
    QTest::qWait(30);  // ten periods
    EXPECT_EQ(dlg.ticks.size(), seen);
}

TEST_F(FrameworkTest, TicksKeepComingInsideAMessageBoxOpenedByATick) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    app.m_pMainWnd = &dlg;
    int depth = 0;
    int ticksInside = 0;
    int answer = 0;
    // Runs for every tick and re-enters itself. The first tick opens the box, ticks that arrive
    // while it is open are counted, and once there is an answer later ticks do nothing, so a
    // second box never opens.
    dlg.onTick = [&](UINT) {
        if (depth > 0) {
            ++ticksInside;
            return;
        }
        if (answer) return;
        // Raised before the box opens, because AfxMessageBox does not return until it is answered
        // and the ticks in between must see the new depth.
        ++depth;
        answer = AfxMessageBox("Too hot");
        --depth;
    };
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    int polls = 0;
    QTimer closer;
    // Polls every millisecond from inside the box's loop and presses OK after three inner ticks.
    // If ticks stopped, the box would be closed after 5000 polls and the check on ticksInside
    // would fail instead of hanging.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            caption = box->windowTitle();
            icon = box->icon();
            modality = box->windowModality();
            parent = box->parentWidget();
            // Enough ticks seen, or give up rather than hang.
            if (ticksInside >= 3 || ++polls > 5000) box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(1);
    dlg.SetTimer(1, 3000, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 30000));

    EXPECT_EQ(answer, IDOK);
    EXPECT_GE(ticksInside, 3);
    EXPECT_EQ(caption, "KELVANE Test");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_EQ(parent, dlg.Window());
}

// The box's icon is the one its type names, an exclamation when it names none.
TEST_F(FrameworkTest, MessageBoxShowsTheIconItsTypeNames) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    app.m_pMainWnd = &dlg;
    const struct {
        UINT type;
        QMessageBox::Icon icon;
    } cases[] = {{MB_OK, QMessageBox::Warning},
                 {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning},
                 {MB_OK | MB_ICONINFORMATION, QMessageBox::Information}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QMessageBox* box = kelvane::testing::VisibleMessageBox()) {
                icon = box->icon();
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Started before the call below, which blocks until the timer's handler has noted the icon
        // and text and pressed OK.
        closer.start(1);
        EXPECT_EQ(AfxMessageBox("Said so", c.type), IDOK);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, "Said so");
    }
    // The stand-in a test puts in place is told the same type.
    RecordBoxes();
    AfxMessageBox("Told", MB_ICONINFORMATION);
    AfxMessageBox("Warned");
    ASSERT_EQ(boxes.size(), 2u);
    // The type also carries the button bits, so the icon part is masked out first. The second call
    // names no icon, yet the handler is told of an exclamation.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(boxes[1].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// --- Posted messages, from other threads -------------------------------

TEST_F(FrameworkTest, PostedMessagesArriveOnTheWindowsThreadInTheOrderPosted) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    constexpr WPARAM kCount = 200;
    // The handle is fetched on the window's own thread, and the poster gets nothing but this
    // value. The dialog object itself is not touched from outside.
    HWND window = dlg.GetSafeHwnd();
    std::thread poster([window] {
        for (WPARAM i = 0; i < kCount; ++i) EXPECT_TRUE(PostMessage(window, kPosted, i));
    });
    // After the join all 200 messages are posted, and no event loop has run here since. That makes
    // the empty vector below a certain result and not a matter of timing.
    poster.join();
    EXPECT_TRUE(dlg.posted.empty()) << "delivered before the loop ran";

    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.posted.size() == kCount; }));
    for (WPARAM i = 0; i < kCount; ++i) EXPECT_EQ(dlg.posted[i], i);
    EXPECT_THAT(dlg.postedOn, ::testing::Each(std::this_thread::get_id()));
    EXPECT_FALSE(PostMessage(nullptr, kPosted));
}

// A handler that runs a nested loop (as a message box does) gets the next
// posted message inside it.
TEST_F(FrameworkTest, ANestedLoopDeliversThePostedMessagesBehindIt) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    std::vector<std::pair<WPARAM, int>> seen;  // message, depth
    int depth = 0;
    // Message 1 arrives at depth 0 and waits in a nested loop; message 2 must come in there, at
    // depth 1, giving {1, 0} and {2, 1}. If delivery paused until the first handler returned, the
    // wait would time out.
    dlg.onPosted = [&](WPARAM w) {
        seen.emplace_back(w, depth);
        if (w != 1) return;
        ++depth;
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.posted.size() >= 2; }));
        --depth;
    };
    PostMessage(dlg.GetSafeHwnd(), kPosted, 1);
    PostMessage(dlg.GetSafeHwnd(), kPosted, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.posted.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, int>>{{1, 0}, {2, 1}}));
}

// The window hears of its end while it still stands; what was posted to
// it and not yet delivered goes with it.
TEST_F(FrameworkTest, DestroyedWindowIsToldOnceAndGetsNothingPostedBefore) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    std::thread poster([window = dlg.GetSafeHwnd()] { PostMessage(window, kPosted, 5); });
    // The message is posted for certain but cannot have been delivered, as this thread has not run
    // its loop. Destroying the window now must discard it.
    poster.join();

    dlg.DestroyWindow();
    EXPECT_EQ(dlg.destroyed, 1);
    EXPECT_TRUE(dlg.itemsAtDestroy);
    // Gives the loop a chance to deliver the message. Without this wait the next check would pass
    // even if the message were still pending.
    QTest::qWait(5);
    EXPECT_TRUE(dlg.posted.empty());
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.destroyed, 1);
}

// --- Layout, painting, names ---------------------------------------------

TEST_F(FrameworkTest, DialogUnitsKeepTheTemplatesProportions) {
    for (UINT id : {IDD_TEST, IDD_WIDE_FONT}) {
        TestDialog dlg(id);
        ASSERT_TRUE(dlg.Create());
        const QSize client = dlg.Window()->size();
        // Pixels per dialog unit, taken from the real window. With a client width of 300 this
        // would be 300 / 150 = 2, and the check box at x = 5 would be expected at 10, give or take
        // 2.
        const double perX = double(client.width()) / kTemplate.cx;
        const double perY = double(client.height()) / kTemplate.cy;
        for (const DialogItem& item : kItems) {
            // The labels share the id -1 and cannot be looked up one by one. A combo box's
            // template height includes its drop-down list, so it says nothing about the height of
            // the closed control.
            if (item.id < 0 || std::string(item.windowClass) == WC_COMBOBOX) continue;
            const QRect r = dlg.Widget(item.id)->geometry();
            EXPECT_NEAR(r.x(), item.x * perX, 2.0) << id << "/" << item.id;
            EXPECT_NEAR(r.y(), item.y * perY, 2.0) << id << "/" << item.id;
            EXPECT_NEAR(r.width(), item.cx * perX, 2.0) << id << "/" << item.id;
            EXPECT_NEAR(r.height(), item.cy * perY, 2.0) << id << "/" << item.id;
        }
        if (id == IDD_WIDE_FONT) {
            EXPECT_TRUE(QFontInfo(dlg.Window()->font()).fixedPitch());
            TestDialog small;
            ASSERT_TRUE(small.Create());
            EXPECT_GT(client.width(), small.Window()->width());
        }
    }
}

TEST_F(FrameworkTest, PaintDrawsTheIconOnlyWhilePainting) {
    HICON icon = LoadIcon(IDI_TEST);
    ASSERT_NE(icon, nullptr);
    // Loading the same id again must return the same handle, and an id without a resource gives
    // null.
    EXPECT_EQ(LoadIcon(IDI_TEST), icon);
    EXPECT_EQ(LoadIcon(IDI_TEST + 1), nullptr);

    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // Made outside WM_PAINT, so there is no painting in progress to draw into and DrawIcon has to
    // refuse.
    CPaintDC outside(&dlg);
    EXPECT_FALSE(outside.DrawIcon(0, 0, icon));

    dlg.paintIcon = icon;
    QImage image(dlg.Window()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Triggers OnPaint into the image. Leaving out DrawChildren keeps the controls from being
    // drawn over the icon.
    dlg.Window()->render(&image, {}, {}, QWidget::DrawWindowBackground);
    // The icon is drawn at 4, 6 and is 32 pixels square, so it covers x 4 to 35 and y 6 to 37. The
    // first two points are its middle and its last corner; 37, 22 and 2, 4 lie outside.
    EXPECT_EQ(image.pixelColor(4 + 16, 6 + 16), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(4 + 31, 6 + 31), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(4 + 33, 6 + 16), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(2, 4), QColor(Qt::red));
}

TEST_F(FrameworkTest, ControlsAreNamedByTheirTextOrTheLabelToTheirLeft) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    struct Case {
        int id;
        const char* name;
    };
    // The '&' of the access key is left out of the name, so "A&pply" becomes "Apply". The trackbar
    // has a text of its own, "Slider1", but the label beside it wins.
    for (const Case& c :
         {Case{IDC_READING, "Reading:"}, Case{IDC_LIMIT, "Limit:"}, Case{IDC_LEVEL, "Level:"},
          Case{IDC_ALARM, "Alarm"}, Case{IDC_APPLY, "Apply"}}) {
        EXPECT_EQ(dlg.Widget(c.id)->accessibleName(), c.name) << c.id;
    }
    EXPECT_EQ(dlg.Window()->accessibleName(), "Test Window");
    EXPECT_EQ(dlg.Window()->windowTitle(), "  Test Window");
}

// --- Labels, read-only fields, indicators ---------------------------------

// A dialog of the named template, made and active, as a user meets it.
class NamedDialog : public CDialog {
public:
    NamedDialog() : CDialog(IDD_NAMED) {}
    QWidget* Widget(int id) const { return WidgetOf(GetDlgItem(id)->m_hWnd); }
    QWidget* Window() const { return WidgetOf(m_hWnd); }
    // Waits until the window is active, since focus checks and Alt shortcuts depend on that. If
    // Create() fails, the wait is skipped.
    bool Open() { return Create() && QTest::qWaitForWindowActive(Window()); }
};

QStringList LabelsOf(QWidget* widget) {
    QStringList labels;
    // Asks through the accessibility interface, as a screen reader would, so the result reflects
    // the relations that are really exposed and not just a buddy pointer.
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        labels << label->text(QAccessible::Name);
    }
    return labels;
}

TEST_F(FrameworkTest, TheLabelToAFieldsLeftIsItsBuddyWhereverItStandsInTheTemplate) {
    NamedDialog dlg;
    ASSERT_TRUE(dlg.Open());
    EXPECT_EQ(LabelsOf(dlg.Widget(IDC_FIELD)), QStringList{"Field:"});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.Widget(IDC_FIELD))->text(QAccessible::Name),
              "Field:");
    // Its access key, though the label comes after the field.
    dlg.Widget(IDC_AMPERSAND_FIELD)->setFocus();
    // The focus was put on another field first, so finding it on IDC_FIELD afterwards proves that
    // Alt+F moved it.
    QTest::keyClick(dlg.Window(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Widget(IDC_FIELD));
    // The label keeps the text it was given.
    CString text;
    // Two labels carry the id -1, and the lookup returns the first one in the template.
    dlg.GetDlgItem(-1)->GetWindowText(text);
    EXPECT_EQ(text, "&Field:");
}

TEST_F(FrameworkTest, ALabelWithoutPrefixesShowsItsAmpersandAndGivesNoKey) {
    NamedDialog dlg;
    ASSERT_TRUE(dlg.Open());
    EXPECT_EQ(LabelsOf(dlg.Widget(IDC_AMPERSAND_FIELD)), QStringList{"R&D:"});
    QLabel* label = nullptr;
    // A label cannot be found by id here, because both have -1, so it is recognised by the field
    // it is the buddy of.
    for (QLabel* each : dlg.Window()->findChildren<QLabel*>()) {
        if (each->buddy() == dlg.Widget(IDC_AMPERSAND_FIELD)) label = each;
    }
    ASSERT_NE(label, nullptr);
    // A QLabel with a buddy takes a single '&' as the mark of an access key. Doubling it makes the
    // character plain text, and Alt+D below therefore moves nothing.
    EXPECT_EQ(label->text(), "R&&D:");  // drawn as "R&D:"
    dlg.Widget(IDC_FIELD)->setFocus();
    QTest::keyClick(dlg.Window(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Widget(IDC_FIELD));
}

TEST_F(FrameworkTest, ANameTheTemplateGivesWinsAndTheTextKeepsItsKey) {
    NamedDialog dlg;
    ASSERT_TRUE(dlg.Open());
    auto* marked = static_cast<QCheckBox*>(dlg.Widget(IDC_MARKED));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(marked)->text(QAccessible::Name),
              "Marked for later");
    EXPECT_EQ(marked->text(), "&Marked");
    QTest::keyClick(dlg.Window(), Qt::Key_M, Qt::AltModifier);
    // Qt answers a button's shortcut with an animated click, so the box toggles a little after the
    // key event. A check without waiting would come too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked->isChecked(); }));
}

// Read-only is drawn as a field, disabled as a greyed one: the first at
// WCAG's 4.5:1 or better, the second below it.
TEST_F(FrameworkTest, AReadOnlyFieldIsDrawnAtFullContrastAndTakesNoTyping) {
    NamedDialog named;
    ASSERT_TRUE(named.Open());
    auto* shown = static_cast<QLineEdit*>(named.Widget(IDC_SHOWN));
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_TRUE(shown->isReadOnly());
    // The mouse can put the focus here, for example to select and copy the text, but Tab passes
    // the field by.
    EXPECT_EQ(shown->focusPolicy(), Qt::ClickFocus);
    QTest::mouseClick(shown, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), shown);
    QTest::keyClicks(shown, "99");
    EXPECT_EQ(shown->text(), "21");
    EXPECT_GE(kelvane::testing::GlyphContrast(shown->grab().toImage()).ratio, 4.5);

    TestDialog plain;
    ASSERT_TRUE(plain.Create());
    // Its template item has WS_DISABLED where IDC_SHOWN has ES_READONLY. Both show "21", so the
    // two contrast figures compare the same digits.
    auto* disabled = static_cast<QLineEdit*>(plain.Widget(IDC_READING));
    ASSERT_FALSE(disabled->isEnabled());
    EXPECT_LT(kelvane::testing::GlyphContrast(disabled->grab().toImage()).ratio, 4.5);
}

// A tool's tip is what the pointer shows and what a screen reader reads as
// the control's description; a control of another dialog, or no tool, is
// left alone.
TEST_F(FrameworkTest, AToolTipIsTheControlsTipAndItsAccessibleDescription) {
    NamedDialog dlg;
    ASSERT_TRUE(dlg.Open());
    NamedDialog other;
    ASSERT_TRUE(other.Create());
    const auto description = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
    };
    CToolTipCtrl tips;
    EXPECT_FALSE(tips.AddTool(dlg.GetDlgItem(IDC_SHOWN), "before Create"));
    ASSERT_TRUE(tips.Create(&dlg));
    EXPECT_TRUE(tips.AddTool(dlg.GetDlgItem(IDC_SHOWN), "Why it reads so"));
    EXPECT_FALSE(tips.AddTool(other.GetDlgItem(IDC_SHOWN), "another dialog's"));
    EXPECT_FALSE(tips.AddTool(nullptr));
    // Four attempts leave one tool: the call before Create(), the other dialog's control and the
    // null pointer were refused.
    EXPECT_EQ(tips.GetToolCount(), 1);

    QWidget* shown = dlg.Widget(IDC_SHOWN);
    // Rich text, which the toolkit wraps; it reads as the text given.
    const auto plain = [](const QString& html) { return kelvane::winfw::PlainOfTip(html); };
    EXPECT_TRUE(Qt::mightBeRichText(shown->toolTip()));
    EXPECT_EQ(plain(shown->toolTip()), "Why it reads so");
    EXPECT_EQ(description(shown), "Why it reads so");
    // The pointer resting on the field brings it up.
    const QPoint inside(4, 4);
    // Qt sends this event itself when the pointer rests on a widget. Sending it directly spares
    // the test the delay and a real pointer.
    QHelpEvent rest(QEvent::ToolTip, inside, shown->mapToGlobal(inside));
    QApplication::sendEvent(shown, &rest);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(plain(QToolTip::text()), "Why it reads so");
    QToolTip::hideText();
    CString text;
    tips.GetText(text, dlg.GetDlgItem(IDC_SHOWN));
    EXPECT_EQ(text, "Why it reads so");

    // Characters outside ASCII have to survive the way from the program's text to the description.
    tips.UpdateTipText("Now «this»", dlg.GetDlgItem(IDC_SHOWN));
    EXPECT_EQ(description(shown), "Now «this»");
    // An empty text clears the tip and the description together, and neither keeps the earlier
    // words.
    tips.UpdateTipText("", dlg.GetDlgItem(IDC_SHOWN));
    EXPECT_EQ(shown->toolTip(), "");
    EXPECT_EQ(description(shown), "");

    // IDC_FIELD was never added, so updating its text must change nothing. The last check shows
    // that the refused AddTool left no trace on the other dialog either.
    tips.UpdateTipText("not a tool", dlg.GetDlgItem(IDC_FIELD));
    EXPECT_EQ(dlg.Widget(IDC_FIELD)->toolTip(), "");
    EXPECT_EQ(description(other.Widget(IDC_SHOWN)), "");
}

TEST_F(FrameworkTest, AnIndicatorIsDrawnAsATrackbarAndOnlyTheProgramMovesIt) {
    NamedDialog dlg;
    ASSERT_TRUE(dlg.Open());
    CSliderCtrl gauge;
    // Borrows the control's window for this wrapper. Detach() at the end gives it up again, so the
    // window stays with the dialog when gauge goes out of scope.
    gauge.Attach(dlg.GetDlgItem(IDC_GAUGE)->m_hWnd);
    gauge.SetRange(0, 20);
    gauge.SetPos(5);
    auto* slider = static_cast<QSlider*>(dlg.Widget(IDC_GAUGE));
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus) << "out of the Tab order, tab stop or not";

    // A point near the far end. A click there, or the drag to it from x = 2, would move a slider
    // that takes input, so a position still at 5 shows that the mouse is ignored.
    const QPoint right(slider->width() - 2, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, right);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    QTest::mouseMove(slider, right);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, right);
    // Focus is set by program because the control does not take it from Tab or the mouse. Even
    // then Page Up must have no effect.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(gauge.GetPos(), 5);

    QAccessibleInterface* indicator = QAccessible::queryAccessibleInterface(slider);
    EXPECT_EQ(indicator->role(), QAccessible::ProgressBar);
    EXPECT_EQ(indicator->text(QAccessible::Name), "Gauge");
    EXPECT_TRUE(indicator->state().readOnly);
    // Assistive tools can also try to set a value. This way in must be as closed as mouse and
    // keyboard, while SetPos below still gets through.
    indicator->valueInterface()->setCurrentValue(12);
    EXPECT_EQ(gauge.GetPos(), 5);
    EXPECT_EQ(indicator->valueInterface()->maximumValue().toInt(), 20);
    gauge.SetPos(6);
    EXPECT_EQ(indicator->valueInterface()->currentValue().toInt(), 6);

    // Drawn as a trackbar that takes input is.
    slider->clearFocus();
    // An ordinary slider as the reference, with the geometry, range, value and ticks of the
    // indicator, so the two images may differ in style only. It is declared after dlg and is
    // therefore destroyed before its parent.
    QSlider trackbar(Qt::Horizontal, dlg.Window());
    trackbar.setGeometry(slider->geometry());
    trackbar.setRange(0, 20);
    trackbar.setValue(6);
    trackbar.setTickPosition(slider->tickPosition());
    trackbar.show();
    EXPECT_EQ(slider->grab().toImage(), trackbar.grab().toImage());
    gauge.Detach();
}

TEST_F(FrameworkTest, GetFocusNamesTheControlAComboBoxsFieldBelongsTo) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.Window()));
    EXPECT_EQ(CWnd::GetFocus(), &dlg.m_alarm);
    // The keyboard focus is really in the line edit inside the QComboBox. The framework has to
    // climb from there to the control that a wrapper stands for.
    dlg.Combo()->lineEdit()->setFocus();
    EXPECT_EQ(CWnd::GetFocus(), &dlg.m_combo);
    // A control no member is bound to answers through its stand-in.
    dlg.Widget(IDC_APPLY)->setFocus();
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_APPLY));
    // The second call must again find an object that knows its id, although no member of the
    // dialog is bound to this button.
    EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), IDC_APPLY);
}

// --- Application ---------------------------------------------------------

TEST(FrameworkAppTest, WinMainWithoutALoopNamesTheAppAndForgetsAStaleMainWindow) {
    // Uses no fixture, since FrameworkTest already holds a CWinApp of its own and this test needs
    // its App to be the application.
    struct App : CWinApp {
        bool mainWindowClearedBeforeExit = false;
        BOOL InitInstance() override {
            TestDialog dlg(IDD_MISSING);
            // The dialog never gets a window, so no destruction resets this pointer, and dlg
            // itself is gone when InitInstance returns. AfxWinMain has to clear it before
            // ExitInstance could use it.
            m_pMainWnd = &dlg;
            dlg.DoModal();
            // FALSE means that there is no main loop to run. AfxWinMain goes straight on to
            // ExitInstance, whose 3 becomes the exit code.
            return FALSE;
        }
        int ExitInstance() override {
            mainWindowClearedBeforeExit = m_pMainWnd == nullptr;
            return 3;
        }
    } app;
    // The application was given no name, so it is taken from the program path: directory and
    // extension are dropped. The array is writable because argv holds pointers to non-const char.
    char name[] = "/opt/kelvane/KELVANE.EXE";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(AfxWinMain(1, argv), 3);
    EXPECT_STREQ(app.m_pszAppName, "KELVANE");
    EXPECT_TRUE(app.mainWindowClearedBeforeExit);
}

}  // namespace
