/* Watches one rectangle of an X window and prints a line each time what it
 * shows changes, with the wall-clock time in milliseconds, so a script can
 * tell when a program drew and what: "blank" when the rectangle is one
 * colour, "text" otherwise. Reads the pixels back every 10 ms (skipping the
 * moments the window is not viewable); ends after the given time, or when
 * the window is destroyed, printing how many changes it saw.
 *
 *   x11_watch_client WINDOW MILLISECONDS X Y WIDTH HEIGHT
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <xcb/xcb.h>

static long long NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(int argc, char** argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: %s WINDOW MILLISECONDS X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const long long duration = atoll(argv[2]);
    const int16_t x = (int16_t)atoi(argv[3]), y = (int16_t)atoi(argv[4]);
    const uint16_t width = (uint16_t)atoi(argv[5]), height = (uint16_t)atoi(argv[6]);

    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "x11_watch_client: cannot open display\n");
        return 2;
    }
    const long long end = NowMs() + duration;
    uint64_t previous = 0;
    int first = 1, changes = 0, status = 0;
    while (NowMs() < end) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, width, height, ~0u),
            NULL);
        if (image == NULL) {
            /* Not viewable for now (a window manager reframing it), or gone. */
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), NULL);
            if (attributes == NULL) {
                printf("%lld gone\n", NowMs());
                status = 1;
                break;
            }
            free(attributes);
            const struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, NULL);
            continue;
        }
        const uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        uint64_t hash = 1469598103934665603ull;
        int uniform = 1;
        for (int i = 0; i < length; ++i) {
            hash = (hash ^ data[i]) * 1099511628211ull;
            /* 32-bit pixels: compare the colour bytes with the first pixel's. */
            if (i % 4 != 3 && data[i] != data[i % 4])
                uniform = 0;
        }
        free(image);
        if (first || hash != previous) {
            if (!first)
                ++changes;
            printf("%lld %s\n", NowMs(), uniform ? "blank" : "text");
            fflush(stdout);
            previous = hash;
            first = 0;
        }
        const struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    printf("changes %d\n", changes);
    xcb_disconnect(connection);
    return status;
}
