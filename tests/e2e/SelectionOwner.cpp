// Whether an X selection has an owner, for the readiness probes of the test desktops:
//   selection-owner NAME      e.g. selection-owner _NET_SYSTEM_TRAY_S0
// Prints the owner's window id and exits 0 when the selection on $DISPLAY has an owner; exits
// 1 when it has none, 2 when the display cannot be reached or the server answers with an error.
// A notification area is ready for icons once it owns _NET_SYSTEM_TRAY_S<screen>: that is
// what the programs under test look for, and a panel may be on the screen before it.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: selection-owner NAME\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "selection-owner: cannot open the display\n");
        xcb_disconnect(connection);
        return 2;
    }
    const char *name = argv[1];
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom) {
        xcb_disconnect(connection);
        return 2;
    }
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection,
                                      xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    xcb_disconnect(connection);
    if (!owner)
        return 2;
    if (owner->owner == XCB_NONE)
        return 1;
    std::printf("0x%x\n", owner->owner);
    return 0;
}
