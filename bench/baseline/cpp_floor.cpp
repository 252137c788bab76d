// The blinking window of xcb_blink.c as a C++ program: the same requests and
// schedule, with the standard library linked in (streams, strings, clocks,
// smart pointers). What it costs beyond xcb_blink is what any C++ program
// on XCB costs before it does anything of its own: the floor for Kelvaro.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::milliseconds(500);
constexpr std::int16_t kLeft = 6;
constexpr int kTop = 25;
constexpr std::string_view kGreeting = "Hello World";
constexpr std::string_view kBlank = "                     ";

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

xcb_intern_atom_cookie_t Intern(xcb_connection_t* c, std::string_view name)
{
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::cerr << "cpp_floor: cannot open display\n";
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;

    const auto protocolsCookie = Intern(c, "WM_PROTOCOLS");
    const auto deleteCookie = Intern(c, "WM_DELETE_WINDOW");
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    const auto fontCookie = xcb_query_font(c, font);

    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 25, 25, 75, 75, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 7, "Kelvaro");
    const std::uint32_t hints[18] = {1 | 2, 25, 25, 75, 75};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    const Reply<xcb_intern_atom_reply_t> protocols{xcb_intern_atom_reply(c, protocolsCookie, nullptr)};
    const Reply<xcb_intern_atom_reply_t> deleteWindow{xcb_intern_atom_reply(c, deleteCookie, nullptr)};
    if (!protocols || !deleteWindow) {
        std::cerr << "cpp_floor: cannot intern atoms\n";
        return 1;
    }
    const xcb_atom_t deleteAtom = deleteWindow->atom;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols->atom, XCB_ATOM_ATOM, 32, 1, &deleteAtom);
    const Reply<xcb_query_font_reply_t> fontInfo{xcb_query_font_reply(c, fontCookie, nullptr)};
    const auto baseline = static_cast<std::int16_t>(kTop + (fontInfo ? fontInfo->font_ascent : 11));

    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t gcValues[] = {screen->black_pixel, screen->white_pixel, font};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, gcValues);

    auto next = Clock::now() + kPeriod;
    xcb_map_window(c, window);
    xcb_flush(c);
    std::string_view shown;
    bool greetingNext = true;
    auto draw = [&] {
        xcb_image_text_8(c, static_cast<std::uint8_t>(shown.size()), window, gc, kLeft, baseline, shown.data());
    };
    pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE && !shown.empty()) {
                draw();
            } else if (type == XCB_CLIENT_MESSAGE &&
                       reinterpret_cast<const xcb_client_message_event_t*>(event.get())->data.data32[0] ==
                           deleteAtom) {
                xcb_disconnect(c);
                return 0;
            }
        }
        if (xcb_connection_has_error(c)) {
            std::cerr << "cpp_floor: the display connection was lost\n";
            return 1;
        }
        const auto now = Clock::now();
        if (now >= next) {
            shown = greetingNext ? kGreeting : kBlank;
            greetingNext = !greetingNext;
            draw();
            next += kPeriod;
            if (next <= now)
                next = now + kPeriod;
        }
        xcb_flush(c);
        // Round up: waking a little late costs nothing, early costs a wake-up.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        poll(&socket, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    }
}
