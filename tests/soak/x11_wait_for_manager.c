/* Waits until a window manager really manages new windows: maps a small
 * window of its own until the manager reparents it into a frame. A manager
 * that has only just started can already own the screen and still drop a
 * window mapped during its start-up (openbox does), so a test that starts
 * its program too early would see the window never appear.
 *
 *   x11_wait_for_manager MILLISECONDS
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <poll.h>

#include <xcb/xcb.h>

static long long NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(int argc, char** argv)
{
    const long long end = NowMs() + (argc > 1 ? atoll(argv[1]) : 5000);
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "x11_wait_for_manager: cannot open display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    int managed = 0;
    while (!managed && NowMs() < end) {
        /* Each map is a new request to the manager; one it dropped is asked again. */
        xcb_unmap_window(connection, window);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        const long long retry = NowMs() + 250;
        while (!managed && NowMs() < retry) {
            struct pollfd socket = {xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&socket, 1, 20);
            xcb_generic_event_t* event;
            while ((event = xcb_poll_for_event(connection)) != NULL) {
                if ((event->response_type & 0x7F) == XCB_REPARENT_NOTIFY &&
                    ((xcb_reparent_notify_event_t*)event)->parent != screen->root)
                    managed = 1;
                free(event);
            }
            if (xcb_connection_has_error(connection))
                return 2;
        }
    }
    xcb_destroy_window(connection, window);
    xcb_disconnect(connection);
    if (!managed)
        fprintf(stderr, "x11_wait_for_manager: no window manager took a window\n");
    return managed ? 0 : 1;
}
