#include "ui/qt/qt_x11.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace hm::ui::qt {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// An atom that some client already made, or none: a property named by an
// atom that nobody made is on no window.
xcb_atom_t Atom(xcb_connection_t* c, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The first 32-bit value of a property of the given type, if it has one.
std::optional<uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
    if (!reply || reply->type != type || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

std::optional<WId> ReportedActiveWindow() {
    xcb_connection_t* c = Connection();
    if (!c)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t atom = Atom(c, "_NET_ACTIVE_WINDOW");
    if (!screen || atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto active = Property32(c, screen->root, atom, XCB_ATOM_WINDOW);
    return active ? std::optional<WId>(*active) : std::nullopt;
}

std::optional<bool> ReportedIconic(WId window) {
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window);
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    // The window manager of the window's own screen.
    int screen = 0;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem;
         xcb_screen_next(&roots), ++screen) {
        if (roots.data->root == geometry->root)
            break;
    }
    const xcb_atom_t selection = Atom(c, "WM_S" + std::to_string(screen));
    if (selection == XCB_ATOM_NONE)
        return std::nullopt;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return false;
    constexpr uint32_t kIconicState = 3;
    return Property32(c, id, wmState, wmState) == kIconicState;
}

void SetNormalStartState(WId window) {
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return;
    const auto id = static_cast<xcb_window_t>(window);
    // ICCCM's nine fields: flags, input, initial_state, icon pixmap,
    // window, x, y, mask, window group.
    constexpr uint32_t kStateHint = 1U << 1, kNormalState = 1;
    uint32_t hints[9] = {};
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr));
    if (reply && reply->type == XCB_ATOM_WM_HINTS && reply->format == 32) {
        const auto length = std::min<std::size_t>(
            9, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
        std::memcpy(hints, xcb_get_property_value(reply.get()), length * 4);
    }
    hints[0] |= kStateHint;
    hints[2] = kNormalState;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
    xcb_flush(c);
}

}  // namespace hm::ui::qt
