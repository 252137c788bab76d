/* The same blinking window written straight on XCB, with as little code as
 * the job allows: the yardstick for what this machine can do at best.
 *
 * A 75 x 75 window at (25, 25) titled "Kelvaro" on a white background.
 * Every 500 ms a server-side core font draws, with opaque cells, either the
 * greeting or 21 blanks where Kelvaro's client area begins (6, 25). The
 * schedule is drift-free, like Kelvaro's timers: next = previous + 500 ms,
 * or now + 500 ms when that has already passed. WM_DELETE_WINDOW ends it
 * with status 0; a lost connection with status 1. */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <xcb/xcb.h>

enum { kPeriodNs = 500000000, kLeft = 6, kTop = 25 };

static const char kGreeting[] = "Hello World";
static const char kBlank[] = "                     ";

static long long NowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(void)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xcb_blink: cannot open display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    /* Ask both atoms before waiting for either reply. */
    xcb_intern_atom_cookie_t protocolsCookie = xcb_intern_atom(c, 0, 12, "WM_PROTOCOLS");
    xcb_intern_atom_cookie_t deleteCookie = xcb_intern_atom(c, 0, 16, "WM_DELETE_WINDOW");
    xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    xcb_query_font_cookie_t fontCookie = xcb_query_font(c, font);

    xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 25, 25, 75, 75, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 7, "Kelvaro");
    /* WM_NORMAL_HINTS: USPosition | USSize, then x, y, width, height. */
    uint32_t hints[18] = {1 | 2, 25, 25, 75, 75};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);

    xcb_intern_atom_reply_t* protocols = xcb_intern_atom_reply(c, protocolsCookie, NULL);
    xcb_intern_atom_reply_t* deleteWindow = xcb_intern_atom_reply(c, deleteCookie, NULL);
    if (!protocols || !deleteWindow) {
        fprintf(stderr, "xcb_blink: cannot intern atoms\n");
        return 1;
    }
    const xcb_atom_t deleteAtom = deleteWindow->atom;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols->atom, XCB_ATOM_ATOM, 32, 1, &deleteAtom);
    free(protocols);
    free(deleteWindow);

    xcb_query_font_reply_t* fontInfo = xcb_query_font_reply(c, fontCookie, NULL);
    const int baseline = kTop + (fontInfo ? fontInfo->font_ascent : 11);
    free(fontInfo);
    xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t gcValues[] = {screen->black_pixel, screen->white_pixel, font};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, gcValues);

    /* The schedule starts where Kelvaro's SetTimer does: before the window shows. */
    long long next = NowNs() + kPeriodNs;
    xcb_map_window(c, window);
    xcb_flush(c);

    const char* shown = NULL; /* what the window shows now, for exposures */
    int greetingNext = 1;
    struct pollfd socket = {xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c)) != NULL) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE && shown) {
                xcb_image_text_8(c, (uint8_t)strlen(shown), window, gc, kLeft, (int16_t)baseline, shown);
            } else if (type == XCB_CLIENT_MESSAGE &&
                       ((xcb_client_message_event_t*)event)->data.data32[0] == deleteAtom) {
                free(event);
                xcb_disconnect(c);
                return 0;
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "xcb_blink: the display connection was lost\n");
            return 1;
        }

        long long now = NowNs();
        if (now >= next) {
            shown = greetingNext ? kGreeting : kBlank;
            greetingNext = !greetingNext;
            xcb_image_text_8(c, (uint8_t)strlen(shown), window, gc, kLeft, (int16_t)baseline, shown);
            next += kPeriodNs;
            if (next <= now)
                next = now + kPeriodNs;
        }
        xcb_flush(c);
        /* Round up: waking a little late costs nothing, early costs a wake-up. */
        const long long left = next - NowNs();
        const int timeout = left > 0 ? (int)((left + 999999) / 1000000) : 0;
        poll(&socket, 1, timeout);
    }
}
