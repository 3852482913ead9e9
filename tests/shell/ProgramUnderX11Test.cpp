// The real program on a virtual X display: its window, the status-area item, the global hot key,
// agent mode and a clean quit. A picture of the screen is kept in the build folder's test-artifacts.
#ifdef QUEXEL_TEST_WITH_XCB

#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "exchange/ProtoManager.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>

using shelltest::ProgramRun;

namespace {

// An Xvfb server on a display number it picks itself. The server writes the number once it takes
// clients; on a loaded machine that can take many seconds, so the start waits for it up to a
// minute. An installed Xvfb that does not come up in that time is a failure, not a reason to skip:
// a skip would hide every journey on the display without a word.
class VirtualDisplay
{
public:
    enum class Start { Missing, Failed, Answering };

    Start start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return Start::Missing;
        const QDeadlineTimer deadline(kStartBudget);
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(int(deadline.remainingTime()))) {
            m_failure = QStringLiteral("%1 did not start: %2").arg(xvfb, m_server.errorString());
            return Start::Failed;
        }
        testsupport::waitUntil([this] { return m_server.canReadLine() || m_server.state() != QProcess::Running; },
                               std::chrono::milliseconds(deadline.remainingTime()));
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty()) {
            m_failure = m_server.state() == QProcess::Running
                ? QStringLiteral("Xvfb did not name its display within %1 s").arg(kStartBudget.count())
                : QStringLiteral("Xvfb ended before it named its display (exit code %1)").arg(m_server.exitCode());
            m_failure += QStringLiteral(": ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return Start::Failed;
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
        return Start::Answering;
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_name; }
    // Why the start failed.
    QString failure() const { return m_failure; }

private:
    static constexpr std::chrono::seconds kStartBudget{60};

    QProcess m_server;
    QString m_name;
    QString m_failure;
};

// A client of the virtual display: stands in for the desktop's status area (it owns the tray
// selection and records dock requests) and looks at the program's windows and key grabs.
// Every answer of the display is waited for up to a ceiling: a display that does not answer (a
// client stopped while it holds the server grabbed, or a server that hangs) fails the test with
// what was asked, instead of holding it until the test's time runs out without a word.
class DisplayClient
{
public:
    explicit DisplayClient(const QString& display)
    {
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~DisplayClient() { xcb_disconnect(m_connection); }
    bool isConnected() const { return m_root != 0; }

    xcb_atom_t atom(const char* name)
    {
        const auto reply = answer<xcb_intern_atom_reply_t>(
            xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name).sequence, "the atom's number");
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void becomeStatusArea()
    {
        m_tray = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_tray, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        m_opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_connection, m_tray, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = m_root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_tray;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        xcb_flush(m_connection);
    }

    // Reads pending events; true once a dock request has come in.
    bool dockRequested()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            read(event);
        return m_dockRequested;
    }

    // The window of the icon that asked to be docked.
    xcb_window_t icon() const { return m_icon; }

    // A click of the left button on a window, as the person at the display makes it, at the
    // display's time and a second after the click before: two clicks closer in time (as clicks
    // without a time would all be) are a double click.
    void click(xcb_window_t window)
    {
        xcb_timestamp_t now = serverTime();
        if (m_lastClick != XCB_CURRENT_TIME)
            testsupport::waitUntil([&] { return (now = serverTime()) - m_lastClick >= 1000; });
        m_lastClick = now;
        for (const uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
            xcb_button_press_event_t event{};
            event.response_type = type;
            event.time = now;
            event.detail = 1;
            event.root = m_root;
            event.event = window;
            event.event_x = event.event_y = 5;
            event.same_screen = 1;
            event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        }
        xcb_flush(m_connection);
    }

    // Types keys (each a key symbol: Latin-1 characters, Return 0xff0d, Tab 0xff09) into the
    // program that owns `window`; the program's popup, when it has one, takes them. The display
    // has passed them on when this returns: the program gets them before it hears from the display
    // again, so a picture it takes afterwards shows what they did.
    void type(xcb_window_t window, const std::vector<xcb_keysym_t>& keys)
    {
        for (const xcb_keysym_t key : keys) {
            for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
                xcb_key_press_event_t event{};
                event.response_type = type;
                event.detail = keycode(key);
                event.root = m_root;
                event.event = window;
                event.same_screen = 1;
                xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            }
        }
        answer<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection).sequence, "the typed keys' passing on");
    }

    xcb_keycode_t keycode(xcb_keysym_t key)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const auto mapping = answer<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1))
                .sequence,
            "the keyboard's mapping");
        if (!mapping)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        // The key's own symbol (the first column: no Shift).
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping.get()); i += mapping->keysyms_per_keycode) {
            if (keysyms[i] == key)
                return xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        }
        return 0;
    }

    // The top-level windows that are shown.
    std::vector<xcb_window_t> viewableWindows()
    {
        std::vector<xcb_window_t> found;
        const auto tree = answer<xcb_query_tree_reply_t>(xcb_query_tree(m_connection, m_root).sequence, "the list of windows");
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto attributes = answer<xcb_get_window_attributes_reply_t>(
                xcb_get_window_attributes(m_connection, children[i]).sequence, "a window's attributes");
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                found.push_back(children[i]);
        }
        return found;
    }

    // The top-level windows titled `title` that are shown.
    std::vector<xcb_window_t> windowsTitled(const QString& title)
    {
        std::vector<xcb_window_t> found;
        for (const xcb_window_t window : viewableWindows()) {
            const auto name = answer<xcb_get_property_reply_t>(
                xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256).sequence,
                "a window's title");
            if (name && QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                          xcb_get_property_value_length(name.get())) == title)
                found.push_back(window);
        }
        return found;
    }
    int viewableWindowsTitled(const QString& title) { return int(windowsTitled(title).size()); }

    // The top-level windows of the process `pid` that are shown.
    std::vector<xcb_window_t> windowsOf(qint64 pid)
    {
        std::vector<xcb_window_t> found;
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        for (const xcb_window_t window : viewableWindows()) {
            const auto owner = answer<xcb_get_property_reply_t>(
                xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1).sequence, "a window's process");
            if (owner && xcb_get_property_value_length(owner.get()) == 4
                && *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) == uint32_t(pid))
                found.push_back(window);
        }
        return found;
    }

    // Asks a window to close, as the window manager does when its title bar's close button is
    // clicked.
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    // Whether Control+Shift+"=" is already grabbed by another client.
    bool hotKeyTaken()
    {
        const xcb_keycode_t key = keycode('=');
        if (!key)
            return false;
        const xcb_void_cookie_t grab = xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                                            key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // The answer to a later request: the grab's error, if any, has come before it, and the
        // check below finds it without waiting.
        if (!answer<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection).sequence, "a grab of the hot key"))
            return false;
        xcb_generic_error_t* error = xcb_request_check(m_connection, grab);
        const bool taken = error && error->error_code == XCB_ACCESS;
        free(error);
        if (!error)
            xcb_ungrab_key(m_connection, key, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
        return taken;
    }

    // Presses and lets go of Control+Shift+"=" at the display's keyboard. The server's test
    // extension makes real key strokes, which set off another client's grab of the keys; a key
    // event sent to a window would not. False when the keyboard lacks one of the keys.
    bool pressHotKey()
    {
        const std::vector<xcb_keycode_t> keys{keycode(0xffe3 /* Control_L */), keycode(0xffe1 /* Shift_L */), keycode('=')};
        if (std::find(keys.begin(), keys.end(), xcb_keycode_t(0)) != keys.end())
            return false;
        for (const xcb_keycode_t key : keys)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        return true;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_tray = 0;
    xcb_atom_t m_opcode = XCB_ATOM_NONE;
    // The display's time now: the time of a change to a property of the status area's window.
    xcb_timestamp_t serverTime()
    {
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_tray, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_tray, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_connection);
        const QDeadlineTimer deadline(kAnswerCeiling);
        while (!m_silent) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection) || !awaitInput(deadline, "the display's time"))
                    break;
                continue;
            }
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t*>(event)->window == m_tray) {
                const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
                free(event);
                return time;
            }
            read(event);
        }
        return XCB_CURRENT_TIME;
    }

    static constexpr std::chrono::seconds kAnswerCeiling{30};

    // The display's reply to the request of number `sequence` (sent, not yet flushed), or none
    // when it gave an error or did not answer within the ceiling.
    template <typename Reply>
    std::unique_ptr<Reply, decltype(&free)> answer(unsigned int sequence, const char* what)
    {
        std::unique_ptr<Reply, decltype(&free)> reply(nullptr, free);
        xcb_flush(m_connection);
        const QDeadlineTimer deadline(kAnswerCeiling);
        void* received = nullptr;
        xcb_generic_error_t* error = nullptr;
        while (!m_silent && !xcb_poll_for_reply(m_connection, sequence, &received, &error)) {
            if (!awaitInput(deadline, what))
                return reply;
        }
        free(error);
        reply.reset(static_cast<Reply*>(received));
        return reply;
    }

    // Waits for the display to send something, up to `deadline`. A display that sends nothing by
    // then fails the test, once: every later request is then given up at once.
    bool awaitInput(const QDeadlineTimer& deadline, const char* what)
    {
        if (deadline.hasExpired()) {
            m_silent = true;
            ADD_FAILURE() << "the virtual display did not answer within " << kAnswerCeiling.count() << " s when asked for "
                          << what << ": a client holds the server grabbed, or the server hangs";
            return false;
        }
        pollfd input{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&input, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
        return true;
    }

    // Takes note of a dock request; frees the event.
    void read(xcb_generic_event_t* event)
    {
        if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == m_opcode && message->data.data32[1] == 0) { // SYSTEM_TRAY_REQUEST_DOCK
                m_dockRequested = true;
                m_icon = message->data.data32[2];
            }
        }
        free(event);
    }

    bool m_dockRequested = false;
    bool m_silent = false; // the display once left a request unanswered
    xcb_window_t m_icon = 0;
    xcb_timestamp_t m_lastClick = XCB_CURRENT_TIME;
};

std::vector<xcb_keysym_t> keysOf(const char* text)
{
    std::vector<xcb_keysym_t> keys;
    for (const char* c = text; *c; ++c)
        keys.push_back(*c == '\n' ? xcb_keysym_t(0xff0d) : xcb_keysym_t(static_cast<unsigned char>(*c)));
    return keys;
}

// The program shows its windows on the virtual display once started.
void putOnDisplay(ProgramRun& program, const VirtualDisplay& display)
{
    program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setEnvironment(QStringLiteral("DISPLAY"), display.name());
}

// The real program on the virtual display, ready.
bool startUnderX11(ProgramRun& program, const VirtualDisplay& display)
{
    putOnDisplay(program, display);
    return program.start() && program.waitUntilReady();
}

// The program's picture of the screen, kept in the test artefacts under the name. Its windows first
// handle what the display sent them before the request (an exposure, typed keys) and paint, so no
// pause comes before it. The program answers once its main thread has read the whole screen from
// the display and written it as a picture, which takes up to a second on a loaded machine and
// longer under the sanitizer, and that only after what the thread was busy with: at a first start
// the web engine of the sign-in page holds it for seconds. The budget is that of such work, not of
// a question about its state. The program writes into its own home, and the artefact is replaced in
// one rename: copies of the test side by side share the artefacts' folder, and each reads back its
// own picture.
QImage grabScreen(ProgramRun& program, const QString& name)
{
    constexpr int kGrabBudgetMs = 30000;
    const QString picture = program.home() + QLatin1Char('/') + name;
    QFile::remove(picture);
    EXPECT_EQ(program.request(QStringLiteral("grab"), picture, kGrabBudgetMs), QStringLiteral("ok")) << name.toStdString();
    QFile grabbed(picture);
    if (!grabbed.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = grabbed.readAll();

    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    QSaveFile artifact(artifacts + QLatin1Char('/') + name);
    EXPECT_TRUE(artifact.open(QIODevice::WriteOnly) && artifact.write(bytes) == bytes.size() && artifact.commit())
        << name.toStdString();
    return QImage::fromData(bytes, "PNG");
}

// A virtual display with a client of the test on it, which stands in for the desktop, and a home
// for the program; without Xvfb installed the test is skipped.
class ProgramUnderX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        switch (display.start()) {
        case VirtualDisplay::Start::Missing: GTEST_SKIP() << "Xvfb is not installed";
        case VirtualDisplay::Start::Failed: FAIL() << display.failure().toStdString();
        case VirtualDisplay::Start::Answering: break;
        }
        desktop.emplace(display.name());
        ASSERT_TRUE(desktop->isConnected());
    }

    VirtualDisplay display;
    std::optional<DisplayClient> desktop; // once the display has started
    testsupport::TempFolder home;
};

TEST_F(ProgramUnderX11Test, ShowsItsWindowGoesToTheStatusAreaAndQuitsCleanly)
{
    desktop->becomeStatusArea();
    ProgramRun program(home.path());
    ASSERT_TRUE(startUnderX11(program, display)) << program.process().readAll().toStdString();

    EXPECT_TRUE(testsupport::waitUntil([&] { return desktop->viewableWindowsTitled(QStringLiteral("Quexel")) == 1; }));
    EXPECT_EQ(program.state(QStringLiteral("window")), QStringLiteral("visible"));
    EXPECT_EQ(program.state(QStringLiteral("tray")), QStringLiteral("shown"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return desktop->dockRequested(); }));
    EXPECT_EQ(program.state(QStringLiteral("hotkey")), QStringLiteral("grabbed"));
    EXPECT_TRUE(desktop->hotKeyTaken());

    // The hot key opens the quick-add popover from wherever the person is; Escape puts it away.
    EXPECT_EQ(program.state(QStringLiteral("popover")), QStringLiteral("hidden"));
    ASSERT_TRUE(desktop->pressHotKey());
    EXPECT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("popover")) == QLatin1String("shown"); },
                                       std::chrono::seconds(20)));
    desktop->type(desktop->icon(), {0xff1b});
    EXPECT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("popover")) == QLatin1String("hidden"); },
                                       std::chrono::seconds(20)));

    const QImage screen = grabScreen(program, QStringLiteral("quexel-x11.png"));
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), QSize(1280, 800));
    EXPECT_NE(screen.pixel(640, 400), screen.pixel(1279, 799)); // the window stands out from the empty screen

    EXPECT_EQ(program.request(QStringLiteral("agent")), QStringLiteral("ok"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return desktop->viewableWindowsTitled(QStringLiteral("Quexel")) == 0; }));
    EXPECT_EQ(program.state(QStringLiteral("window")), QStringLiteral("hidden"));
    EXPECT_EQ(program.state(QStringLiteral("agent")), QStringLiteral("1"));

    EXPECT_EQ(program.request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(program.dataFolder() + QStringLiteral("/save_backup0_quexel_2_25.sqlite")));
    const QSettings defaults(home.file(QStringLiteral("config/Vornhalt/Quexel/defaults.ini")), QSettings::IniFormat);
    EXPECT_FALSE(defaults.contains(QStringLiteral("qxIsRunning")));
    EXPECT_EQ(defaults.value(QStringLiteral("kLaunchAmounts")).toInt(), 1);
}

TEST_F(ProgramUnderX11Test, TheQuickAddPopoverOfTheStatusAreaAddsAnInboxItem)
{
    desktop->becomeStatusArea();
    ProgramRun program(home.path());
    ASSERT_TRUE(startUnderX11(program, display)) << program.process().readAll().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop->dockRequested(); }));
    EXPECT_EQ(program.state(QStringLiteral("popover")), QStringLiteral("hidden"));

    desktop->click(desktop->icon());
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("popover")) == QLatin1String("shown"); }));
    desktop->type(desktop->icon(), keysOf("buy milk\nand bread"));

    grabScreen(program, QStringLiteral("quexel-quick-add-x11.png"));

    // Return made a line break; Tab goes on to the Add button, the space bar presses it.
    desktop->type(desktop->icon(), {0xff09, ' '});
    EXPECT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("popover")) == QLatin1String("hidden"); }));

    EXPECT_EQ(program.request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(program.waitForExit());
    shelltest::Sqlite store(program.storeFile());
    EXPECT_EQ(store.text(QStringLiteral("SELECT group_concat(name, '|') FROM TODOItem")), QStringLiteral("buy milk\nand bread"));
}

// A store of one project, "Errands", with one item the sync server knows as 9001, where the
// program of `program` keeps its store.
void prepareStoreWithAnItem(ProgramRun& program)
{
    QDir().mkpath(program.dataFolder());
    MyDocument store(program.storeFile());
    ASSERT_TRUE(store.isOpen());
    TODOList* project = shelltest::syncedProject(store, 801, QStringLiteral("Errands"), QString());
    TODOItem* item = store.newItemForProject(project, QStringLiteral("post the letter"), 2);
    item->setServerID(9001);
    ASSERT_TRUE(store.saveContext());
    program.setSetting(QStringLiteral("kAddedMyProject"), true);
}

// A signed-out program of an earlier run's store in the status area of the virtual display, whose
// sync server answers (its sign-in page opens), and the popover's buttons pressed there.
class StatusAreaProgram
{
public:
    StatusAreaProgram(const VirtualDisplay& display, DisplayClient& desktop, const QString& home)
        : display(display), desktop(desktop), program(home)
    {
    }
    void start()
    {
        desktop.becomeStatusArea();
        ASSERT_TRUE(server.start());
        prepareStoreWithAnItem(program);
        program.setSetting(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        ASSERT_TRUE(startUnderX11(program, display)) << program.process().readAll().toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.dockRequested(); }));
    }
    QString state(const char* field) { return program.state(QString::fromLatin1(field)); }
    // The popover opened from the status area, the button `tabs` steps after the title pressed
    // with the space bar.
    void pressButton(int tabs)
    {
        desktop.click(desktop.icon());
        ASSERT_TRUE(testsupport::waitUntil([&] { return state("popover") == QLatin1String("shown"); }));
        desktop.type(desktop.icon(), std::vector<xcb_keysym_t>(size_t(tabs), xcb_keysym_t(0xff09)));
        desktop.type(desktop.icon(), {' '});
    }
    // The same for a button after whose work the program goes on, and the popover's hiding, a
    // tenth of a second later. A button whose work reaches the server first has `served` come true
    // before the hiding is looked for: the question about the program's state holds this process,
    // and the server in it, for as long as the program is busy (seconds, while the web engine
    // starts for Sign In), so the wait on the server asks nothing.
    void pressButtonThatHidesThePopover(int tabs, const std::function<bool()>& served = {})
    {
        ASSERT_NO_FATAL_FAILURE(pressButton(tabs));
        if (served) {
            ASSERT_TRUE(testsupport::waitUntil(served, std::chrono::seconds(30)));
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return state("popover") == QLatin1String("hidden"); }));
    }
    // Whether the server has answered a GET of `path`.
    bool answered(const QString& path) const
    {
        const QList<fakeserver::RecordedRequest> requests = server.requestLog().all();
        return std::any_of(requests.begin(), requests.end(), [&](const fakeserver::RecordedRequest& request) {
            return request.method() == "GET" && request.path() == path && request.status != 0;
        });
    }

    const VirtualDisplay& display;
    DisplayClient& desktop;
    fakeserver::FakeSyncServer server;
    ProgramRun program;
};

// The popover's "Quexel" button brings the hidden window back and "Quit" ends the program.
TEST_F(ProgramUnderX11Test, TheQuickAddPopoversButtonsShowTheWindowAndQuit)
{
    StatusAreaProgram run(display, *desktop, home.path());
    ASSERT_NO_FATAL_FAILURE(run.start());
    EXPECT_EQ(run.program.request(QStringLiteral("agent")), QStringLiteral("ok"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.state("window") == QLatin1String("hidden"); }));
    ASSERT_NO_FATAL_FAILURE(run.pressButtonThatHidesThePopover(5)); // Add, Screenshot, Files, Inbox, Quexel
    EXPECT_TRUE(testsupport::waitUntil([&] { return run.state("window") == QLatin1String("visible"); }));
    EXPECT_EQ(run.state("agent"), QStringLiteral("0"));

    // Quit hides the popover and ends the program a tenth of a second later: the program's end is
    // what is waited for, as a look at the popover in between can come after the program is gone.
    ASSERT_NO_FATAL_FAILURE(run.pressButton(7)); // … Sign In, Quit
    ASSERT_TRUE(run.program.waitForExit());
    EXPECT_EQ(run.program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.process().exitCode(), 0) << run.program.process().readAll().toStdString();
}

// The popover's "Sign In" button opens the sign-in sheet on the server's page.
TEST_F(ProgramUnderX11Test, TheQuickAddPopoversSignInButtonOpensTheSignIn)
{
    StatusAreaProgram run(display, *desktop, home.path());
    ASSERT_NO_FATAL_FAILURE(run.start());
    ASSERT_NE(run.state("signin"), QStringLiteral("shown"));
    // Add, Screenshot, Files, Inbox, Quexel, Sign In; the sheet opens once its page has come.
    ASSERT_NO_FATAL_FAILURE(run.pressButtonThatHidesThePopover(6, [&] { return run.answered(QStringLiteral("/desktoplogin")); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return run.state("signin") == QLatin1String("shown"); }, std::chrono::seconds(20)));
    EXPECT_EQ(run.program.request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(run.program.waitForExit());
    EXPECT_EQ(run.program.process().exitCode(), 0) << run.program.process().readAll().toStdString();
}

// The close button of the window's title bar ends a program that does not run from the
// applications folder as Quit does: an item being typed is saved on the way out.
TEST_F(ProgramUnderX11Test, ClosingTheWindowFromItsTitleBarQuitsAndSavesTheEdit)
{
    ProgramRun program(home.path());
    ASSERT_TRUE(startUnderX11(program, display)) << program.process().readAll().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop->windowsTitled(QStringLiteral("Quexel")).size() == 1; }));
    ASSERT_EQ(program.request(QStringLiteral("edit"), QStringLiteral("typed before closing")), QStringLiteral("ok"));

    desktop->close(desktop->windowsTitled(QStringLiteral("Quexel")).front());
    ASSERT_TRUE(program.waitForExit()) << program.request(QStringLiteral("state")).value_or(QString()).toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAll().toStdString();
    EXPECT_EQ(shelltest::itemNamesIn(program.storeFile()), QStringList{"typed before closing"});
}

// A copy that hangs (stopped) holds the lock: a second start asks whether to stop it, asks it to
// quit, and when it does not, asks again and ends its process; then it starts in its place. The
// person answers the questions with Return, which takes their first button.
TEST_F(ProgramUnderX11Test, ASecondStartStopsAHungCopyWhenTheUserSaysSoTwice)
{
    ProgramRun first(home.path());
    ASSERT_TRUE(startUnderX11(first, display)) << first.process().readAll().toStdString();
    // Hung, but not in the middle of a write of the settings both copies share: a copy stopped
    // there keeps their lock for good, and every later write (the test's own, the second copy's)
    // waits for it forever. Such a copy is let go and stopped again a moment later.
    const pid_t firstPid = pid_t(first.process().processId());
    const QString settingsLock = home.path() + QStringLiteral("/config/Vornhalt/Quexel/defaults.ini.lock");
    const auto holdsTheSettings = [&] {
        qint64 holder = 0;
        QString host, application;
        return QLockFile(settingsLock).getLockInfo(&holder, &host, &application) && holder == firstPid;
    };
    // The signal stops the copy a moment after it is sent: the lock is looked at once it has.
    const auto isStopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(firstPid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')');
        return nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "T";
    };
    bool stopped = false;
    for (int attempt = 0; attempt < 50 && !stopped; ++attempt) {
        ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);
        ASSERT_TRUE(testsupport::waitUntil(isStopped)) << "the first copy did not stop";
        stopped = !holdsTheSettings();
        if (!stopped) {
            ::kill(firstPid, SIGCONT);
            testsupport::spinEventLoop(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(stopped) << "the first copy never let go of the settings";

    ProgramRun second(home.path());
    putOnDisplay(second, display);
    ASSERT_TRUE(second.start());
    for (int question = 1; question <= 2; ++question) {
        SCOPED_TRACE(question);
        std::vector<xcb_window_t> shown;
        ASSERT_TRUE(testsupport::waitUntil([&] { return !(shown = desktop->windowsOf(second.process().processId())).empty(); },
                                           std::chrono::seconds(30)))
            << second.process().readAll().toStdString();
        ASSERT_EQ(shown.size(), 1u) << "the question alone";
        const xcb_window_t answered = shown.front();
        desktop->type(answered, {0xff0d});
        // The next question comes in a window of its own, which may show before a look at the
        // display finds none: the answered question's window is what goes.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                shown = desktop->windowsOf(second.process().processId());
                return std::find(shown.begin(), shown.end(), answered) == shown.end();
            },
            std::chrono::seconds(30)))
            << "the question stayed after Return\n" << second.process().readAll().toStdString();
    }
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.process().exitStatus(), QProcess::CrashExit) << "ended by force";

    ASSERT_TRUE(second.waitUntilReady()) << second.process().readAll().toStdString();
    EXPECT_EQ(second.state(QStringLiteral("window")), QStringLiteral("visible"));
    EXPECT_EQ(second.request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAll().toStdString();
}

// Another start of the program on the same display and home, handing over its arguments.
void startAgainWith(const ProgramRun& running, const VirtualDisplay& display, const QStringList& arguments)
{
    ProgramRun second(running.home());
    putOnDisplay(second, display);
    ASSERT_TRUE(second.start(arguments));
    ASSERT_TRUE(second.waitForExit()) << second.process().readAll().toStdString();
    EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAll().toStdString();
}

TEST_F(ProgramUnderX11Test, ASecondStartWithALinkToAnItemSelectsItInTheRunningCopy)
{
    ProgramRun program(home.path());
    prepareStoreWithAnItem(program);
    ASSERT_TRUE(startUnderX11(program, display)) << program.process().readAll().toStdString();
    EXPECT_EQ(program.state(QStringLiteral("item")), QStringLiteral("none"));

    startAgainWith(program, display, {QStringLiteral("quexel://127.0.0.1:9/api/v1/item/9001/")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("item")) == QLatin1String("9001"); }));
    EXPECT_EQ(program.state(QStringLiteral("window")), QStringLiteral("visible"));
    EXPECT_EQ(program.state(QStringLiteral("alert")), QStringLiteral("none"));
    grabScreen(program, QStringLiteral("quexel-link-item-x11.png"));

    EXPECT_EQ(program.request(QStringLiteral("quit")), QStringLiteral("ok"));
    EXPECT_TRUE(program.waitForExit());
}

TEST_F(ProgramUnderX11Test, ASecondStartWithAProjectFileAsksToImportIt)
{
    ProgramRun program(home.path());
    prepareStoreWithAnItem(program);
    // The project file: the store's project as another computer would have exported it.
    const QString file = home.file(QStringLiteral("Shared errands.qxgrid"));
    {
        MyDocument store(program.storeFile());
        ProtoManager& converter = ProtoManager::sharedInstance();
        converter.setDatamodel(&store);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(converter.makeAllDataForTransferWithListArray(
            {TODOList::findWithID(801, store.managedObjectContext())}, true));
        converter.setDatamodel(nullptr);
    }
    ASSERT_TRUE(startUnderX11(program, display)) << program.process().readAll().toStdString();

    startAgainWith(program, display, {file});
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("alert")) == QLatin1String("Import file?"); }))
        << program.request(QStringLiteral("state")).value_or(QString()).toStdString();
    grabScreen(program, QStringLiteral("quexel-import-question-x11.png"));
    EXPECT_EQ(program.request(QStringLiteral("answer"), QStringLiteral("Import")), QStringLiteral("ok"));
    // The import tells its result; the user acknowledges it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("alert")) == QLatin1String("Loaded data file"); }));
    EXPECT_EQ(program.request(QStringLiteral("answer"), QStringLiteral("Ok")), QStringLiteral("ok"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("alert")) == QLatin1String("none"); }));

    EXPECT_EQ(program.request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(program.waitForExit());
    shelltest::Sqlite store(program.storeFile());
    EXPECT_EQ(store.text(QStringLiteral("SELECT COUNT(*) FROM TODOList WHERE name = 'Errands'")), QStringLiteral("2"));
}

} // namespace

#endif
