// Input and protocol messages from outside arrive as BackendEvents: the
// window manager's close request and ping, and pointer and keyboard input
// faked through XTEST as if from the real devices.
#include <cstdlib>
#include <vector>

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

// Drives the backend from a second X connection, the observer's, and checks the BackendEvents that
// come out. The input tests start from showForInput, which gives them a focused surface under the
// pointer, then fake input through XTEST and wait for the matching event. Focus has to be in place
// before keys are faked, because the server sends them to the focus window. The keyboard mapping
// and held keys belong to the server and not to one client, so tests that change them put them
// back. The close, ping and focus tests fake no input and run without XTEST.
class X11InputTest : public X11BackendTest {
protected:
    // A focused surface with the pointer over it, for faked input.
    SurfaceId showForInput()
    {
        // GTEST_SKIP returns from the function it stands in, without a value, so it can't be used
        // here. The caller has to check for kNoSurface and skip by itself.
        if (!observer_.hasXTest())
            return kNoSurface;
        const SurfaceId id = showNew(kRect);
        // Screen (110, 110), which is (10, 10) in the surface. The tests then move to other
        // points, so their moves are real changes of position.
        observer_.movePointer(POINT{kRect.left + 10, kRect.top + 10});
        // Faked keys go to whichever window holds the focus, so a key sent before this is true
        // could land elsewhere.
        const bool focused = pumpUntil([&] { return observer_.inputFocus() == window(id); });
        // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
        // The failure is recorded and the test goes on with the surface.
        EXPECT_TRUE(focused) << "the activated surface never got the keyboard focus";
        settle();
        return id;
    }

    // A key pressed through XTEST stays down on the server until it is released, so a modifier
    // left held would colour the input of later tests. Only the three left-hand modifiers are
    // covered.
    void releaseEverything()
    {
        for (const xcb_keysym_t key : {XK_Shift_L, XK_Control_L, XK_Alt_L})
            observer_.key(key, false);
    }

    // The key that carries `keysym` first, and what it carries, so a test
    // can remap it as another client would and put it back.
    struct MappedKey {
        // 0 stands for "not found"; X keycodes start at 8, so no real key has it.
        xcb_keycode_t keycode = 0;
        // The length of one key's row in the mapping. A row written back is given with this same
        // length.
        std::uint8_t perKeycode = 0;
        // The whole row, shifted symbols included, so that putting it back restores more than the
        // first symbol.
        std::vector<xcb_keysym_t> original;
    };
    // Compares only the first symbol of each key's row, so a keysym reached with Shift is not
    // found. The lowest matching keycode wins.
    MappedKey findKey(xcb_keysym_t keysym)
    {
        xcb_connection_t* other = observer_.connection();
        const xcb_setup_t* setup = xcb_get_setup(other);
        // Both ends count: keycodes 8 to 255 make 248, which still fits the 8 bits the request
        // takes.
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        MappedKey found;
        // Waits for the server's answer. The reply belongs to the caller and is freed below.
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            other, xcb_get_keyboard_mapping(other, setup->min_keycode, count), nullptr);
        // A failed request looks like a missing key: the keycode stays 0 and the test's ASSERT_NE
        // stops it.
        if (!mapping)
            return found;
        found.perKeycode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        // The symbols lie in one flat array, row after row. With 7 symbols to a key, row 3 is
        // entries 21 to 27, and with a lowest keycode of 8 it belongs to keycode 11.
        for (int k = 0; k < count && found.keycode == 0; ++k) {
            if (symbols[k * found.perKeycode] == keysym) {
                found.keycode = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                // Copied, because the symbols lie inside the reply that is about to be freed.
                found.original.assign(symbols + k * found.perKeycode, symbols + (k + 1) * found.perKeycode);
            }
        }
        std::free(mapping);
        return found;
    }

    // Presses and releases the key through XTEST.
    void tap(xcb_keycode_t keycode)
    {
        xcb_connection_t* other = observer_.connection();
        // Addressed by keycode, which stays the same when the key's symbols are changed; a search
        // by keysym would lose the remapped key.
        for (const bool down : {true, false})
            xcb_test_fake_input(other, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                                XCB_WINDOW_NONE, 0, 0, 0);
        // xcb only queues requests. The flush also sends a mapping change queued before on this
        // connection, and the server carries both out in that order.
        xcb_flush(other);
    }

    // 200 wide and 150 high, with its origin away from the screen's, so that surface and screen
    // coordinates can't be mistaken for each other.
    static constexpr RECT kRect{100, 100, 300, 250};
};

TEST_F(X11InputTest, DeleteWindowMessageAsksToClose)
{
    const SurfaceId id = showNew(kRect);
    observer_.sendProtocol(window(id), "WM_DELETE_WINDOW", {XCB_CURRENT_TIME});
    const std::optional<BackendEvent> close = waitFor(BackendEvent::Type::CloseRequested);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->surface, id);
}

TEST_F(X11InputTest, PingIsAnsweredAtTheRootWithoutAnEvent)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    // The answer is sent to the root window, so the observer has to be listening there before the
    // ping goes out.
    observer_.listen(observer_.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    // Marks where the record stands, so that the check at the end looks only at what came after
    // the ping.
    const std::size_t before = settle();
    observer_.sendProtocol(w, "_NET_WM_PING", {4242, w});

    const xcb_atom_t protocols = observer_.atom("WM_PROTOCOLS");
    const xcb_atom_t ping = observer_.atom("_NET_WM_PING");
    const xcb_window_t root = observer_.root();
    const auto isAnswer = [&](const xcb_generic_event_t& event) {
        // The top bit of the type marks an event sent by a client rather than made by the server.
        // It is masked off before comparing.
        if ((event.response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // An answer is the ping sent back with the window changed to the root. The timestamp 4242
        // and the pinged window must return untouched.
        return message.window == root && message.type == protocols && message.data.data32[0] == ping &&
               message.data.data32[1] == 4242 && message.data.data32[2] == w;
    };
    // The observer waits only 10 ms at a time, so that the backend gets its turn to read the ping
    // and answer it.
    EXPECT_TRUE(pumpUntil([&] { return observer_.waitForEvent(isAnswer, 10ms); }));
    drain();
    // It shares WM_PROTOCOLS with the close request, which it must not pass for.
    EXPECT_TRUE(received(BackendEvent::Type::CloseRequested, before).empty())
        << "a ping is the backend's business, not the core's";
}

TEST_F(X11InputTest, PointerMovesAndButtonsArriveInSurfaceAndScreenCoordinates)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";

    // Screen (150, 170) less the surface's origin (100, 100) gives (50, 70).
    observer_.movePointer(POINT{kRect.left + 50, kRect.top + 70});
    const auto moved = waitFor([](const BackendEvent& e) {
        return e.type == BackendEvent::Type::PointerMoved && e.position == POINT{50, 70};
    });
    ASSERT_TRUE(moved) << "no motion to (50, 70)";
    EXPECT_EQ(moved->surface, id);
    EXPECT_EQ(moved->screenPosition, (POINT{kRect.left + 50, kRect.top + 70}));

    struct Case {
        // X numbers the buttons 1 left, 2 middle, 3 right; 4 is a wheel notch upwards.
        int xButton;
        PointerButton button;
    };
    for (const Case& c : {Case{1, PointerButton::Left}, Case{2, PointerButton::Middle}, Case{3, PointerButton::Right}}) {
        // The wheel comes first and must not show up as a button.
        observer_.button(4, true);
        observer_.button(4, false);
        observer_.button(c.xButton, true);
        observer_.button(c.xButton, false);
        // Accepts a press or a release, whichever comes first. Waiting for the expected press
        // alone would pass over a wheel notch wrongly reported as a button.
        const auto press = waitFor([](const BackendEvent& e) {
            return e.type == BackendEvent::Type::ButtonPressed || e.type == BackendEvent::Type::ButtonReleased;
        });
        ASSERT_TRUE(press) << "button " << c.xButton;
        EXPECT_EQ(press->type, BackendEvent::Type::ButtonPressed) << "button " << c.xButton;
        EXPECT_EQ(press->button, c.button) << "button " << c.xButton;
        EXPECT_EQ(press->position, (POINT{50, 70}));
        EXPECT_EQ(press->screenPosition, (POINT{kRect.left + 50, kRect.top + 70}));
        // Holds only if the event's time is on the same clock as now().
        EXPECT_LE(press->time, backend_->now());
        const auto release = waitFor(BackendEvent::Type::ButtonReleased);
        ASSERT_TRUE(release) << "button " << c.xButton;
        EXPECT_EQ(release->button, c.button);
        // Equal times are allowed, as both may fall within one tick of the clock.
        EXPECT_GE(release->time, press->time);
    }
}

// A surface holding the pointer hears of it wherever it goes, far outside
// its window too, until it lets go; then the window under the pointer does.
TEST_F(X11InputTest, ASurfaceHoldingThePointerHearsItAnywhereUntilItLetsGo)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";
    // Screen (450, 310), which is (350, 210) measured from the surface's origin: past its 200 by
    // 150 size, yet still reported relative to it.
    const POINT outside{kRect.right + 150, kRect.bottom + 60};
    // The returned predicate keeps its own copy of the point, since the parameter is gone once
    // this lambda returns.
    auto at = [](POINT screen) {
        return [screen](const BackendEvent& e) {
            return e.type == BackendEvent::Type::PointerMoved && e.screenPosition == screen;
        };
    };

    backend_->capturePointer(id, true);
    // X gives no order between two connections, so the backend's grab must have reached the server
    // before the observer asks about it.
    syncBackend();
    EXPECT_TRUE(observer_.pointerGrabbed());
    observer_.movePointer(outside);
    const auto moved = waitFor(at(outside));
    ASSERT_TRUE(moved) << "no motion outside the window: " << Describe(received(BackendEvent::Type::PointerMoved));
    EXPECT_EQ(moved->surface, id);
    EXPECT_EQ(moved->position, (POINT{Width(kRect) + 150, Height(kRect) + 60}));
    observer_.button(1, true);
    observer_.button(1, false);
    const auto press = waitFor(BackendEvent::Type::ButtonPressed);
    ASSERT_TRUE(press) << "the press outside the window went elsewhere";
    EXPECT_EQ(press->screenPosition, outside);

    backend_->capturePointer(id, false);
    syncBackend();
    EXPECT_FALSE(observer_.pointerGrabbed());
    // A point not visited before, so a motion left over from the grab can't match.
    const POINT further{outside.x + 20, outside.y};
    observer_.movePointer(further);
    // When all is well this waits out the full 300 ms.
    EXPECT_FALSE(waitFor(at(further), 300ms)) << "let go, the surface still hears the pointer outside it";
}

TEST_F(X11InputTest, BurstsOfMotionEndWhereThePointerStopped)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";
    // Runs from (21, 21) to (50, 50) in the surface. Motions may be merged on the way, so the
    // number of events is not checked.
    for (int step = 1; step <= 30; ++step)
        observer_.movePointer(POINT{kRect.left + 20 + step, kRect.top + 20 + step});
    syncBackend();
    const auto last = waitFor([](const BackendEvent& e) {
        return e.type == BackendEvent::Type::PointerMoved && e.position == POINT{50, 50};
    });
    ASSERT_TRUE(last);
    drain();
    // Finding (50, 50) once is not enough: an older position reported after it would leave the
    // pointer in the wrong place. Hence the look at the last motion recorded.
    const std::vector<BackendEvent> moves = received(BackendEvent::Type::PointerMoved);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().position, (POINT{50, 50})) << "compression must keep the last position";
}

TEST_F(X11InputTest, KeysArriveAsVirtualKeys)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";
    struct Case {
        xcb_keysym_t keysym;
        UINT virtualKey;
    };
    // Left and right modifiers share one code: Shift_L reads as VK_SHIFT and Control_R as
    // VK_CONTROL. F12 is F1's 0x70 plus 11, 0x7B.
    const Case cases[] = {
        {XK_a, 'A'},          {XK_7, '7'},           {XK_F1, 0x70},           {XK_F12, 0x7B},
        {XK_Return, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_Tab, 0x09},        {XK_space, VK_SPACE},
        {XK_Left, VK_LEFT},   {XK_Down, VK_DOWN},    {XK_Shift_L, VK_SHIFT},  {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(observer_.key(c.keysym, true)) << "no key for keysym 0x" << std::hex << c.keysym;
        observer_.key(c.keysym, false);
        // Takes either kind, so a release that arrives without its press fails the type check
        // instead of being skipped.
        const auto press = waitFor([](const BackendEvent& e) {
            return e.type == BackendEvent::Type::KeyPressed || e.type == BackendEvent::Type::KeyReleased;
        });
        ASSERT_TRUE(press) << "keysym 0x" << std::hex << c.keysym;
        EXPECT_EQ(press->type, BackendEvent::Type::KeyPressed);
        EXPECT_EQ(press->virtualKey, c.virtualKey) << "keysym 0x" << std::hex << c.keysym;
        EXPECT_EQ(press->surface, id);
        const auto release = waitFor(BackendEvent::Type::KeyReleased);
        ASSERT_TRUE(release);
        EXPECT_EQ(release->virtualKey, c.virtualKey);
    }
}

// Another client remaps a key while the program runs (as xmodmap or a
// layout switch does): the next press of that key reads as its new symbol.
TEST_F(X11InputTest, AKeyRemappedWhileRunningArrivesAsItsNewVirtualKey)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";
    xcb_connection_t* other = observer_.connection();
    const MappedKey key = findKey(XK_F5);
    ASSERT_NE(key.keycode, 0) << "no key carries F5";

    // Waits for the release too, so that one tap is over before the next. Returns 0 when no press
    // arrives, which matches none of the codes expected below.
    const auto pressAndRead = [&]() -> UINT {
        tap(key.keycode);
        const auto event = waitFor(BackendEvent::Type::KeyPressed);
        waitFor(BackendEvent::Type::KeyReleased);
        return event ? event->virtualKey : 0;
    };
    EXPECT_EQ(pressAndRead(), UINT{VK_F1 + 4});

    // Fills each place in the row, so the key reads as F6 whatever shift level or layout group is
    // active.
    const std::vector<xcb_keysym_t> remapped(key.perKeycode, XK_F6);
    xcb_change_keyboard_mapping(other, 1, key.keycode, key.perKeycode, remapped.data());
    const UINT afterRemap = pressAndRead();
    // Put back before the result is checked, as the mapping is shared by the whole server.
    xcb_change_keyboard_mapping(other, 1, key.keycode, key.perKeycode, key.original.data());
    xcb_flush(other);
    EXPECT_EQ(afterRemap, UINT{VK_F1 + 5});
    EXPECT_EQ(pressAndRead(), UINT{VK_F1 + 4}) << "the mapping put back must be read again too";
}

// A key that types a letter with no virtual-key code of its own (a Russian
// layout's) arrives with that letter and code 0, so a menu can match it;
// its release, which types nothing, does not arrive.
TEST_F(X11InputTest, AKeyWithoutACodeArrivesWithTheCharacterItTypes)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";
    xcb_connection_t* other = observer_.connection();
    const MappedKey key = findKey(XK_d);
    ASSERT_NE(key.keycode, 0) << "no key carries d";
    const auto press = [&] { tap(key.keycode); };
    // First the key as it stands: the code is the capital 'D', while the character is the small
    // 'd' it types without Shift.
    press();
    const auto latin = waitFor(BackendEvent::Type::KeyPressed);
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->virtualKey, static_cast<UINT>('D'));
    EXPECT_EQ(latin->character, U'd');
    const auto latinRelease = waitFor(BackendEvent::Type::KeyReleased);
    ASSERT_TRUE(latinRelease);
    EXPECT_EQ(latinRelease->character, 0u);

    const std::vector<xcb_keysym_t> cyrillic(key.perKeycode, XK_Cyrillic_ve);
    xcb_change_keyboard_mapping(other, 1, key.keycode, key.perKeycode, cyrillic.data());
    press();
    const auto typed = waitFor(BackendEvent::Type::KeyPressed);
    // Restored before the ASSERT below, which would leave the test at once and the key Cyrillic
    // for whatever runs next.
    xcb_change_keyboard_mapping(other, 1, key.keycode, key.perKeycode, key.original.data());
    xcb_flush(other);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->virtualKey, 0u);
    EXPECT_EQ(typed->character, U'в');
    EXPECT_EQ(typed->surface, id);
}

TEST_F(X11InputTest, HeldModifiersTravelWithKeysAndButtons)
{
    const SurfaceId id = showForInput();
    if (id == kNoSurface)
        GTEST_SKIP() << "the server has no XTEST";

    // Window managers keep Alt with the pointer buttons (and Alt+F4) for
    // themselves, so Alt is tried on a plain letter only.
    struct Case {
        const char* name;
        xcb_keysym_t modifier;
        // Compared for equality, so an extra modifier in the event fails as much as a missing one.
        unsigned expected;
        bool withButton;
    };
    for (const Case& c : {Case{"Shift", XK_Shift_L, kShift, true}, Case{"Control", XK_Control_L, kControl, true},
                          Case{"Alt", XK_Alt_L, kAlt, false}}) {
        // The whole sequence, up to the modifier's release, is faked before the first wait. The
        // events must therefore carry the modifiers held when they happened, not those held when
        // they are read.
        observer_.key(c.modifier, true);
        observer_.key(XK_z, true);
        observer_.key(XK_z, false);
        if (c.withButton) {
            observer_.button(1, true);
            observer_.button(1, false);
        }
        observer_.key(c.modifier, false);

        // The modifier's own press arrives as KeyPressed as well, so the wait asks for Z by its
        // code.
        const auto key = waitFor([](const BackendEvent& e) {
            return e.type == BackendEvent::Type::KeyPressed && e.virtualKey == 'Z';
        });
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->modifiers, c.expected) << c.name << "+Z";
        if (c.withButton) {
            const auto button = waitFor(BackendEvent::Type::ButtonPressed);
            ASSERT_TRUE(button) << c.name;
            EXPECT_EQ(button->modifiers, c.expected) << c.name << "+click";
        }
    }
    releaseEverything();
}

TEST_F(X11InputTest, ActivationMovesTheFocus)
{
    // The two surfaces lie side by side without overlapping: this one ends at x = 200, the second
    // starts at 300.
    const SurfaceId first = showNew(RECT{50, 50, 200, 200});
    const auto gained = waitFor([&](const BackendEvent& e) {
        return e.type == BackendEvent::Type::FocusChanged && e.surface == first && e.focused;
    });
    ASSERT_TRUE(gained) << "the first surface was never focused";

    const SurfaceId second = showNew(RECT{300, 50, 450, 200});
    ASSERT_TRUE(pumpUntil([&] { return observer_.inputFocus() == window(second); }));
    const auto lost = waitFor([&](const BackendEvent& e) {
        return e.type == BackendEvent::Type::FocusChanged && e.surface == first && !e.focused;
    });
    EXPECT_TRUE(lost) << "the first surface never heard it lost the focus";
    // The second surface's gain may have been recorded before the first one's loss, and the wait
    // above would have gone past it. The search starts again from the beginning, as the order of
    // the two is not being tested.
    cursor_ = 0;
    EXPECT_TRUE(waitFor([&](const BackendEvent& e) {
        return e.type == BackendEvent::Type::FocusChanged && e.surface == second && e.focused;
    }));
}

} // namespace
} // namespace platform::x11::testing
