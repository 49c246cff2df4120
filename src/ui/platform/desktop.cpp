#include "ui/platform/desktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "ui/platform/pixmaps.h"

namespace kivak::ui {

void preferXcbOnXWayland(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    // The list lets Qt still come up on Wayland should the X server refuse the connection.
    if (inWaylandSession()) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

bool inWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
}

void installFontSubstitutes() {
    // Substitutes are tried only after the family itself, so a system that has the font keeps it. Asking
    // the font database whether it is there would load every font at start-up.
    QFont::insertSubstitutions(kJapaneseUiFamily, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                                   QStringLiteral("IPA P Gothic"), QStringLiteral("IPAGothic")});
    // Menus, tooltips, boxes and Qt's own dialogs take the application's font. Left to the desktop, that is
    // "Sans Serif", which a Japanese locale's font configuration resolves to a monospaced Japanese font; the
    // program shows one proportional family everywhere, in every locale. Setting it clears the per-class fonts.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setFont(japaneseUiFont());
}

void installQtTranslation() {
    // The program speaks Japanese whatever the desktop's language, and so do Qt's own dialogs and buttons. The
    // catalogue is mapped, not read, so loading it at start-up costs next to nothing.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QFont japaneseUiFont() {
    QFont font(kJapaneseUiFamily);
    font.setPixelSize(12);
    // Hinted, IPA P Gothic's digits round up to a pixel each and "2026/12/16" outgrows the stored 75-pixel date
    // columns; unhinted it keeps its design widths (72.4 pixels), whatever the desktop's font settings say.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QIcon applicationIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(builtInImage("kivak32.xpm")));
    icon.addPixmap(QPixmap::fromImage(builtInImage("kivak16.xpm")));
    return icon;
}

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <class Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window's X11 connection, id and the atoms of the desktop hints; nothing when not on X11.
struct X11Window {
    xcb_connection_t* connection = nullptr;
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t desktop = XCB_ATOM_NONE;
    // The states the fridge asks for: off the taskbar, off the pager, on every workspace.
    std::array<xcb_atom_t, 3> wantedStates{};
};

// The _NET_WM_DESKTOP value that means "on every workspace".
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

std::optional<X11Window> x11Window(QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return std::nullopt;
    static constexpr std::array<std::string_view, 5> kNames = {"_NET_WM_STATE", "_NET_WM_DESKTOP",
                                                               "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                                               "_NET_WM_STATE_STICKY"};
    // Every request goes out before any reply is awaited: one round trip.
    std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies;
    for (size_t i = 0; i < kNames.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(kNames[i].size()), kNames[i].data());
    std::array<xcb_atom_t, kNames.size()> atoms{};
    for (size_t i = 0; i < kNames.size(); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        if (reply) atoms[i] = reply->atom;
    }
    if (std::find(atoms.begin(), atoms.end(), XCB_ATOM_NONE) != atoms.end()) return std::nullopt;
    return X11Window{
        connection, static_cast<xcb_window_t>(window->winId()), atoms[0], atoms[1], {atoms[2], atoms[3], atoms[4]}};
}

void sendToWindowManager(const X11Window& x11, xcb_window_t root, xcb_atom_t type, std::array<uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = x11.id;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x11.connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void setDesktopHintsBeforeMapping(QWidget* window) {
    const std::optional<X11Window> x11 = x11Window(window);
    if (!x11) return;
    XcbReply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(x11->connection,
                               xcb_get_property(x11->connection, 0, x11->id, x11->state, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    std::vector<xcb_atom_t> missing(x11->wantedStates.begin(), x11->wantedStates.end());
    if (current && current->format == 32) {
        const auto* present = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        const int count = xcb_get_property_value_length(current.get()) / 4;
        for (int i = 0; i < count; ++i)
            std::erase(missing, present[i]);
    }
    // Appending keeps whatever state Qt or anyone else has put there.
    if (!missing.empty())
        xcb_change_property(x11->connection, XCB_PROP_MODE_APPEND, x11->id, x11->state, XCB_ATOM_ATOM, 32,
                            uint32_t(missing.size()), missing.data());
    xcb_change_property(x11->connection, XCB_PROP_MODE_REPLACE, x11->id, x11->desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
    xcb_flush(x11->connection);
}

void requestDesktopHints(QWidget* window) {
    const std::optional<X11Window> x11 = x11Window(window);
    if (!x11) return;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x11->connection, xcb_get_geometry(x11->connection, x11->id), nullptr), &std::free);
    if (!geometry) return;

    constexpr uint32_t kNetWmStateAdd = 1;
    constexpr uint32_t kSourceApplication = 1;
    const auto& [skipTaskbar, skipPager, sticky] = x11->wantedStates;
    // One message carries at most two states.
    sendToWindowManager(*x11, geometry->root, x11->state, {kNetWmStateAdd, skipTaskbar, skipPager, kSourceApplication});
    sendToWindowManager(*x11, geometry->root, x11->state, {kNetWmStateAdd, sticky, 0, kSourceApplication});
    sendToWindowManager(*x11, geometry->root, x11->desktop, {kAllDesktops, kSourceApplication});
    xcb_flush(x11->connection);
}

void bringToFront(QWidget* fallback) {
    QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : fallback;
    if (!front) return;
    // The modal windows under the front one (the food list under its entry dialog) come back with it, so that none
    // is left minimised behind. On X11 a minimised window is unmapped; Qt maps it again when the state loses its
    // minimised flag, and the activation asked for below waits for that mapping.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const bool underFront = window == front || (window->isModal() && window->isVisible());
        if (underFront && (window->windowState() & Qt::WindowMinimized))
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    front->show();
    front->raise();
    front->activateWindow();
}

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The Motif hints as window managers read them: flags, functions, decorations, input mode, status.
constexpr uint32_t kMotifHintsFunctions = 1, kMotifHintsDecorations = 2;
constexpr uint32_t kMotifFunctionResize = 2, kMotifFunctionMove = 4, kMotifFunctionClose = 32;
constexpr uint32_t kMotifDecorBorder = 2, kMotifDecorResizeHandles = 4, kMotifDecorTitle = 8, kMotifDecorMenu = 16;

void writeMotifHints(QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const xcb_atom_t hints = internAtom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE) return;
    const std::array<uint32_t, 5> value = {
        kMotifHintsFunctions | kMotifHintsDecorations, kMotifFunctionResize | kMotifFunctionMove | kMotifFunctionClose,
        kMotifDecorBorder | kMotifDecorResizeHandles | kMotifDecorTitle | kMotifDecorMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), hints, hints, 32,
                        uint32_t(value.size()), value.data());
    xcb_flush(connection);
}

// Qt rewrites the Motif hints whenever the window's flags change; ours go in again just before each mapping.
class MotifHintsBeforeMapping : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) writeMotifHints(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void offerOnlyClose(QWidget* window) {
    Qt::WindowFlags flags = window->windowFlags();
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    window->installEventFilter(new MotifHintsBeforeMapping(window));
}

namespace {

// Watches the X11 events of one window for the user's input while a modal window blocks it.
class BlockedInputFilter : public QObject, public QAbstractNativeEventFilter {
public:
    BlockedInputFilter(QWidget* window, QKeyCombination shortcut, std::function<void()> blocked)
        : QObject(window), window_(window), shortcut_(shortcut), blocked_(std::move(blocked)) {
        xcb_connection_t* connection = x11Connection();
        // Qt takes the pointer through the X Input extension where the server has it: its presses come as
        // generic events of that extension.
        XcbReply<xcb_query_extension_reply_t> input(
            xcb_query_extension_reply(connection, xcb_query_extension(connection, 15, "XInputExtension"), nullptr),
            &std::free);
        if (input && input->present) inputOpcode_ = input->major_opcode;
        qApp->installNativeEventFilter(this);
    }
    ~BlockedInputFilter() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == window_ || !window_->testAttribute(Qt::WA_WState_Created)) return false;
        const auto id = static_cast<xcb_window_t>(window_->winId());
        bool wanted = false;
        switch (event->response_type & 0x7F) {
        case XCB_BUTTON_PRESS:
            wanted = reinterpret_cast<const xcb_button_press_event_t*>(event)->event == id;
            break;
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            wanted = key->event == id && isShortcut(key->detail, key->state);
            break;
        }
        case XCB_GE_GENERIC:
            wanted = isInputButtonPress(message, id);
            break;
        default:
            break;
        }
        // Qt goes on to drop the input as before; the modal window comes back once Qt is done with it.
        if (wanted)
            QMetaObject::invokeMethod(
                this, [this] { blocked_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool isInputButtonPress(const void* message, xcb_window_t id) const {
        // The X Input 2 device event: extension at byte 1, event type at byte 8, the event's window at byte 24.
        const auto* bytes = static_cast<const uint8_t*>(message);
        constexpr uint16_t kButtonPress = 4;
        uint16_t eventType = 0;
        uint32_t window = 0;
        std::memcpy(&eventType, bytes + 8, sizeof eventType);
        std::memcpy(&window, bytes + 24, sizeof window);
        return inputOpcode_ != 0 && bytes[1] == inputOpcode_ && eventType == kButtonPress && window == id;
    }

    bool isShortcut(xcb_keycode_t code, uint16_t state) const {
        constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kControl = XCB_MOD_MASK_CONTROL, kAlt = XCB_MOD_MASK_1;
        const Qt::KeyboardModifiers wanted = shortcut_.keyboardModifiers();
        const bool modifiersMatch = bool(state & kShift) == bool(wanted & Qt::ShiftModifier) &&
                                    bool(state & kControl) == bool(wanted & Qt::ControlModifier) &&
                                    bool(state & kAlt) == bool(wanted & Qt::AltModifier);
        if (!modifiersMatch) return false;
        xcb_connection_t* connection = x11Connection();
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, code, 1), nullptr),
            &std::free);
        if (!mapping || xcb_get_keyboard_mapping_keysyms_length(mapping.get()) < 1) return false;
        // A letter's keysym is its ASCII code, in either case.
        const xcb_keysym_t symbol = xcb_get_keyboard_mapping_keysyms(mapping.get())[0];
        const int key = shortcut_.key();
        return symbol == xcb_keysym_t(key) ||
               (key >= Qt::Key_A && key <= Qt::Key_Z && symbol == xcb_keysym_t(key + 32));
    }

    QWidget* window_;
    QKeyCombination shortcut_;
    std::function<void()> blocked_;
    uint8_t inputOpcode_ = 0;
};

} // namespace

void onInputWhileBlocked(QWidget* window, QKeyCombination shortcut, std::function<void()> blocked) {
    if (!x11Connection()) return;
    new BlockedInputFilter(window, shortcut, std::move(blocked));
}

void onSessionEnd(QObject* context, std::function<bool()> save) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, context,
                     [save = std::move(save)](QSessionManager& manager) {
                         if (!save()) manager.cancel();
                     });
}

} // namespace kivak::ui
