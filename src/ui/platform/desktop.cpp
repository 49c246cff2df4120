#include "ui/platform/desktop.h"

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

void onSessionEnd(QObject* context, std::function<bool()> save) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, context,
                     [save = std::move(save)](QSessionManager& manager) {
                         if (!save()) manager.cancel();
                     });
}

} // namespace kivak::ui
