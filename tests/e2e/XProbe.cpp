// Readiness probes of the test desktops' X programs, asked of the X server on $DISPLAY:
//   x-probe selection NAME    does the selection NAME have an owner? (prints the owner's id)
//   x-probe managed           does a window manager manage a new window? (maps a small window
//                             of its own, waits up to 2 s for the manager to take it, and
//                             destroys it again)
// Exit status: 0 yes, 1 not (yet), 2 the display cannot be reached or answers with an error.
//
// A notification area is ready for icons once it owns _NET_SYSTEM_TRAY_S<screen>: that is what
// the programs under test look for, and a panel may be on the screen before it. A window manager
// is ready once it manages the windows that are mapped: openbox names itself on the screen a
// moment before it does, and a window mapped in that moment can stay unmapped for good.

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *answer)
{
    return Reply<T>(answer, &std::free);
}

xcb_atom_t atom(xcb_connection_t *connection, std::string_view name)
{
    auto answer = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr));
    return answer ? answer->atom : XCB_NONE;
}

int selectionOwner(xcb_connection_t *connection, const char *name)
{
    const xcb_atom_t selection = atom(connection, name);
    if (selection == XCB_NONE)
        return 2;
    auto owner = reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner)
        return 2;
    if (owner->owner == XCB_NONE)
        return 1;
    std::printf("0x%x\n", owner->owner);
    return 0;
}

// Maps a 1x1 window and waits for the window manager to reparent it into a frame or to set its
// WM_STATE, which it does when it takes a window into its care.
int managed(xcb_connection_t *connection, xcb_screen_t *screen)
{
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    if (wmState == XCB_NONE)
        return 2;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    constexpr std::string_view name = "x-probe";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, name.size(), name.data());
    xcb_map_window(connection, window);
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 1;
    while (status == 1) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY)
                status = 0;
            else if (type == XCB_PROPERTY_NOTIFY
                     && reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == wmState)
                status = 0;
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 2;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (status != 1 || left.count() <= 0)
            break;
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    const bool selection = argc == 3 && std::strcmp(argv[1], "selection") == 0;
    const bool manager = argc == 2 && std::strcmp(argv[1], "managed") == 0;
    if (!selection && !manager) {
        std::fprintf(stderr, "usage: x-probe selection NAME | x-probe managed\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "x-probe: cannot open the display\n");
        xcb_disconnect(connection);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const int status = selection ? selectionOwner(connection, argv[2])
                                 : managed(connection, screens.data);
    xcb_disconnect(connection);
    return status;
}
