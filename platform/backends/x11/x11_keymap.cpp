#include "platform/backends/x11/x11_keymap.h"

#include <X11/keysym.h>

#include "platform/backends/backend.h"
#include "platform/api/messages.h"

namespace platform::x11 {

char32_t CharacterFromKeysym(xcb_keysym_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return static_cast<char32_t>(keysym);
    // A keysym for any Unicode character: the code point with a flag.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        const char32_t code = keysym - 0x01000000;
        return code >= 0xD800 && code <= 0xDFFF ? 0 : code;
    }
    // The Cyrillic block: the Russian alphabet in KOI8-R order, small
    // letters then capitals, and the letters of the other languages.
    constexpr char32_t kRussian[] = U"юабцдефгхийклмнопярстужвьызшэщчъ";
    if (keysym >= 0x6C0 && keysym <= 0x6DF)
        return kRussian[keysym - 0x6C0];
    if (keysym >= 0x6E0 && keysym <= 0x6FF)
        return kRussian[keysym - 0x6E0] - 0x20;
    switch (keysym) {
    case 0x6A3: return U'ё';
    case 0x6B3: return U'Ё';
    case 0x6A4: return U'є';
    case 0x6B4: return U'Є';
    case 0x6A6: return U'і';
    case 0x6B6: return U'І';
    case 0x6A7: return U'ї';
    case 0x6B7: return U'Ї';
    case 0x6AD: return U'ґ';
    case 0x6BD: return U'Ґ';
    case 0x6AE: return U'ў';
    case 0x6BE: return U'Ў';
    default: return 0;
    }
}

UINT VirtualKeyFromKeysym(xcb_keysym_t keysym)
{
    // Letters have one code whatever the case: the first column of a letter
    // key is its lower-case symbol, but an upper-case one may come too.
    if (keysym >= XK_a && keysym <= XK_z)
        return 'A' + (keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return 'A' + (keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return '0' + (keysym - XK_0);
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return VK_F1 + (keysym - XK_F1);

    switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return VK_TAB;
    case XK_space:
        return VK_SPACE;
    case XK_BackSpace:
        return VK_BACK;
    case XK_Left:
        return VK_LEFT;
    case XK_Up:
        return VK_UP;
    case XK_Right:
        return VK_RIGHT;
    case XK_Down:
        return VK_DOWN;
    case XK_Prior:
        return VK_PRIOR;
    case XK_Next:
        return VK_NEXT;
    case XK_Home:
        return VK_HOME;
    case XK_End:
        return VK_END;
    case XK_Insert:
        return VK_INSERT;
    case XK_Delete:
        return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R:
        return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return VK_MENU;
    default:
        return 0;
    }
}

unsigned ModifiersFromState(std::uint16_t state)
{
    unsigned modifiers = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= kShift;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= kControl;
    if (state & XCB_MOD_MASK_1)
        modifiers |= kAlt;
    return modifiers;
}

} // namespace platform::x11
