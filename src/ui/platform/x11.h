#pragma once
// What the platform files share of the X11 connection Qt holds; inside the platform folder only.
#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

namespace kivak::ui {

// Qt's connection to the X server; null when the program does not run on X11.
xcb_connection_t* x11Connection();

// An xcb reply, freed as xcb wants.
template <class Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The atom of the name; XCB_ATOM_NONE when the server gives none.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name);

} // namespace kivak::ui
