#include "platform/backends/x11/x11_keyboard_mapping.h"

#include <cstdlib>

namespace platform::x11 {

xcb_keysym_t KeyboardMapping::firstSymbol(xcb_keycode_t keycode)
{
    if (!read_)
        read();
    if (keycode < firstKeycode_ || symbolsPerKeycode_ == 0)
        return 0;
    const std::size_t index = std::size_t{static_cast<std::uint8_t>(keycode - firstKeycode_)} * symbolsPerKeycode_;
    return index < symbols_.size() ? symbols_[index] : 0;
}

void KeyboardMapping::changed(const xcb_mapping_notify_event_t& event)
{
    if (event.request == XCB_MAPPING_KEYBOARD)
        read_ = false;
}

void KeyboardMapping::read()
{
    read_ = true;
    symbols_.clear();
    symbolsPerKeycode_ = 0;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    if (setup == nullptr || setup->max_keycode < setup->min_keycode)
        return;
    firstKeycode_ = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, firstKeycode_, count), nullptr);
    if (reply == nullptr)
        return;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    symbols_.assign(symbols, symbols + (length > 0 ? length : 0));
    symbolsPerKeycode_ = reply->keysyms_per_keycode;
    std::free(reply);
}

} // namespace platform::x11
