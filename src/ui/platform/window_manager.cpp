#include "ui/platform/window_manager.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "ui/platform/x11.h"

namespace kivak::ui {

namespace {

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

void offerOnlyClose(QWidget* window) {
    Qt::WindowFlags flags = window->windowFlags();
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    window->installEventFilter(new MotifHintsBeforeMapping(window));
}

} // namespace kivak::ui
