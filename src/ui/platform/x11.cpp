/*
 * Borrows Qt's own X connection, which callers must not close, and resolves atom names over it,
 * one blocking round trip each.
 */
#include "ui/platform/x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace kivak::ui {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    // With only_if_exists 0 the server creates an unknown name, so a null reply means the request
    // failed.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace kivak::ui
