#include "platform/backends/x11/x11_keymap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <utility>

#include "platform/backends/backend.h"
#include "platform/api/messages.h"

namespace platform::x11 {
namespace {

struct KeyCase {
    xcb_keysym_t keysym;
    UINT virtualKey;
};

TEST(X11Keymap, KeysymsBecomeVirtualKeys)
{
    const KeyCase cases[] = {
        {XK_a, 'A'},          {XK_z, 'Z'},           {XK_A, 'A'},           {XK_Q, 'Q'},
        {XK_0, '0'},          {XK_9, '9'},           {XK_F1, 0x70},         {XK_F4, VK_F4},
        {XK_F12, 0x7B},       {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE},
        {XK_Tab, 0x09},       {XK_space, VK_SPACE},  {XK_Left, VK_LEFT},    {XK_Up, VK_UP},
        {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN},    {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU},
        {XK_BackSpace, 0x08}, {XK_Delete, 0x2E},
        // Keys without a code stay silent rather than posing as another key.
        {XK_F13, 0},          {XK_eacute, 0},        {XK_Caps_Lock, 0},     {0, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.virtualKey) << "keysym 0x" << std::hex << c.keysym;
}

TEST(X11Keymap, KeysymsTypeTheirCharacters)
{
    const std::pair<xcb_keysym_t, char32_t> cases[] = {
        {XK_a, U'a'}, {XK_A, U'A'}, {XK_space, U' '}, {XK_aring, U'å'}, {XK_ssharp, U'ß'},
        {XK_Cyrillic_yu, U'ю'}, {XK_Cyrillic_a, U'а'}, {XK_Cyrillic_hardsign, U'ъ'}, {XK_Cyrillic_ZE, U'З'},
        {XK_Cyrillic_HARDSIGN, U'Ъ'}, {XK_Cyrillic_io, U'ё'}, {XK_Ukrainian_GHE_WITH_UPTURN, U'Ґ'},
        {0x1000142, U'ł'}, {0x100263A, U'☺'},
        // Keys that type nothing, and what the platform does not read.
        {XK_Return, 0}, {XK_F1, 0}, {XK_Shift_L, 0}, {XK_Tcedilla, 0}, {0x100D800, 0}, {0, 0},
    };
    for (const auto& [keysym, character] : cases)
        EXPECT_EQ(CharacterFromKeysym(keysym), character) << "keysym 0x" << std::hex << keysym;
}

TEST(X11Keymap, ModifiersComeFromTheEventState)
{
    struct ModifierCase {
        std::uint16_t state;
        unsigned modifiers;
    };
    const ModifierCase cases[] = {
        {0, 0},
        {XCB_MOD_MASK_SHIFT, kShift},
        {XCB_MOD_MASK_CONTROL, kControl},
        {XCB_MOD_MASK_1, kAlt},
        {XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, kShift | kControl | kAlt},
        // Caps Lock, Num Lock (Mod2), Super (Mod4) and buttons are not modifiers here.
        {XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_4 | XCB_BUTTON_MASK_1, 0},
    };
    for (const ModifierCase& c : cases)
        EXPECT_EQ(ModifiersFromState(c.state), c.modifiers) << "state 0x" << std::hex << c.state;
}

} // namespace
} // namespace platform::x11
