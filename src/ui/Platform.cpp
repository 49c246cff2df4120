/*
 * Handles what depends on the desktop around the program: the choice of Qt platform, the Japanese
 * font, the application icon, the taskbar and the end of the session. preferXcbOnXWayland() acts
 * through the environment, so it must run before the application object is constructed. The two
 * taskbar functions both start from x11Window() and do nothing when it yields nothing; one edits
 * the window's state property before the window is mapped, the other asks the window manager to
 * change it afterwards.
 */
#include "Platform.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

#include "Pixmaps.h"

namespace kivak::ui {

// An explicit choice by the user, in the environment or on the command line, wins. Otherwise xcb
// is put first only when a Wayland session also offers an X display; a plain X11 session is left
// to Qt's own default.
void preferXcbOnXWayland(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    const bool waylandSession =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    // The list lets Qt still come up on Wayland should the X server refuse the connection.
    if (waylandSession) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

void installFontSubstitutes() {
    // Substitutes are tried only after the family itself, so a system that has the font keeps it. Asking
    // the font database whether it is there would load every font at start-up.
    QFont::insertSubstitutions(kJapaneseUiFamily, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                                   QStringLiteral("IPA P Gothic"), QStringLiteral("IPAGothic")});
}

QFont japaneseUiFont() {
    QFont font(kJapaneseUiFamily);
    // A size in pixels keeps the text the same height whatever the screen's DPI, which a point
    // size would not.
    font.setPixelSize(12);
    return font;
}

QIcon applicationIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(builtInImage("kivak32.xpm")));
    icon.addPixmap(QPixmap::fromImage(builtInImage("kivak16.xpm")));
    return icon;
}

namespace {

// The connection belongs to Qt and must not be closed by the caller.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// XCB allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template <class Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

struct NetWmAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    bool valid() const { return state != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE; }
};

// The window's X11 connection, id and the atoms of its state; nothing when not on X11.
struct X11Window {
    xcb_connection_t* connection = nullptr;
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
};

std::optional<X11Window> x11Window(QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return std::nullopt;
    static constexpr char kState[] = "_NET_WM_STATE";
    static constexpr char kSkipTaskbar[] = "_NET_WM_STATE_SKIP_TASKBAR";
    // Both requests go out before either reply is awaited: one round trip.
    auto stateCookie = xcb_intern_atom(connection, 0, sizeof kState - 1, kState);
    // The 0 makes the server create the atom if it does not exist yet, and the length leaves out
    // the terminating zero that sizeof counts.
    auto skipCookie = xcb_intern_atom(connection, 0, sizeof kSkipTaskbar - 1, kSkipTaskbar);
    XcbReply<xcb_intern_atom_reply_t> state(xcb_intern_atom_reply(connection, stateCookie, nullptr), &std::free);
    XcbReply<xcb_intern_atom_reply_t> skip(xcb_intern_atom_reply(connection, skipCookie, nullptr), &std::free);
    if (!state || !skip) return std::nullopt;
    // winId() creates the native window if there is none yet, so this also works for a widget that
    // has not been shown.
    return X11Window{connection, static_cast<xcb_window_t>(window->winId()), state->atom, skip->atom};
}

} // namespace

// A window manager reads this property when the window is mapped; from then on changes have to be
// requested, as requestSkipTaskbar() does.
void setSkipTaskbarBeforeMapping(QWidget* window) {
    const std::optional<X11Window> x11 = x11Window(window);
    if (!x11) return;
    XcbReply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(x11->connection,
                               xcb_get_property(x11->connection, 0, x11->id, x11->state, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    // A property that is not set comes back with format 0, in which case there is nothing to
    // compare and the atom is simply appended.
    if (current && current->format == 32) {
        const auto* present = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        // The length is in bytes and an atom takes four, so 8 bytes are two atoms.
        const int count = xcb_get_property_value_length(current.get()) / 4;
        for (int i = 0; i < count; ++i)
            if (present[i] == x11->skipTaskbar) return;
    }
    // Appending keeps whatever state Qt or anyone else has put there.
    xcb_change_property(x11->connection, XCB_PROP_MODE_APPEND, x11->id, x11->state, XCB_ATOM_ATOM, 32, 1,
                        &x11->skipTaskbar);
    xcb_flush(x11->connection);
}

void requestSkipTaskbar(QWidget* window) {
    const std::optional<X11Window> x11 = x11Window(window);
    if (!x11) return;
    // The geometry itself is not used; the reply is fetched for the root window it names.
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x11->connection, xcb_get_geometry(x11->connection, x11->id), nullptr), &std::free);
    if (!geometry) return;

    constexpr uint32_t kNetWmStateAdd = 1;
    constexpr uint32_t kSourceApplication = 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = x11->id;
    event.type = x11->state;
    // The action comes first, then the property to add. Slot 2 could name a second property and
    // stays 0 from the initialiser.
    event.data.data32[0] = kNetWmStateAdd;
    event.data.data32[1] = x11->skipTaskbar;
    event.data.data32[3] = kSourceApplication;
    // The message goes to the root window, where the window manager listens under these two masks;
    // event.window says which window is meant.
    xcb_send_event(x11->connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // XCB buffers requests, so without the flush the message could wait until something else is
    // sent.
    xcb_flush(x11->connection);
}

void onSessionEnd(QObject* context, std::function<bool()> save) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, context,
                     [save = std::move(save)](QSessionManager& manager) {
                         // A save that reports false asks the session manager to call off the
                         // logout. The connection ends with the context object, so whatever save
                         // uses should live at least as long.
                         if (!save()) manager.cancel();
                     });
}

} // namespace kivak::ui
