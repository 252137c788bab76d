// A keyboard move offered to the window manager, and what the grabs of its
// answer show: a manager that takes the keys grabs the keyboard; one that
// grabs only the pointer (as fluxbox does) has started a pointer move that
// only a click would end, and is told to stop. First the rule alone, then
// on a bare server with a small EWMH manager of the test's own.
#include <cstring>

#include "platform/backends/x11/x11_keyboard_move_offer.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

// One thing that happens to an offer, at a time in milliseconds.
struct Step {
    enum Kind { Offer, PointerGrab, PointerUngrab, KeyboardGrab, Click, Key, Wait } kind;
    int at = 0;
};

struct OfferCase {
    const char* name;
    std::vector<Step> steps;
    // Whether a Key or a Wait step found the manager had declined, and at
    // which step (its index), or -1 for never.
    int declinedAt;
};

const OfferCase kOfferCases[] = {
    // fluxbox: the pointer only, and then nothing.
    {"PointerOnlyIsFoundOutAfterTheGrace",
     {{Step::Offer, 0}, {Step::PointerGrab, 20}, {Step::Wait, 200}, {Step::Wait, 300}}, 3},
    // A key that reaches the window while the pointer is held says so at once.
    {"AKeyWhileThePointerIsHeldSaysSoAtOnce", {{Step::Offer, 0}, {Step::PointerGrab, 20}, {Step::Key, 60}}, 2},
    {"OnlyOnce",
     {{Step::Offer, 0}, {Step::PointerGrab, 20}, {Step::Key, 60}, {Step::Key, 80}, {Step::Wait, 500}}, 2},
    // openbox and the others: pointer and keyboard, in either order.
    {"KeyboardAfterThePointerIsTaken",
     {{Step::Offer, 0}, {Step::PointerGrab, 20}, {Step::KeyboardGrab, 21}, {Step::Wait, 500}, {Step::Key, 900}}, -1},
    {"KeyboardBeforeThePointerIsTaken",
     {{Step::Offer, 0}, {Step::KeyboardGrab, 20}, {Step::PointerGrab, 21}, {Step::Wait, 500}, {Step::Key, 900}}, -1},
    // The end of a grab from before the answer (the window menu's) changes
    // nothing; the manager's pointer grab after it still counts.
    {"AnEarlierGrabEndingIsNoAnswer",
     {{Step::Offer, 0}, {Step::PointerUngrab, 5}, {Step::PointerGrab, 20}, {Step::Wait, 300}}, 3},
    // A manager that let go of the pointer by itself has nothing to stop.
    {"APointerGrabLetGoIsNoRefusal",
     {{Step::Offer, 0}, {Step::PointerGrab, 20}, {Step::PointerUngrab, 100}, {Step::Key, 150}, {Step::Wait, 400}},
     -1},
    // Grabs with no offer, after a click, or long after an unanswered
    // offer (a click-to-focus grab, another client's) answer nothing.
    {"NoOffer", {{Step::PointerGrab, 20}, {Step::Key, 60}, {Step::Wait, 500}}, -1},
    {"AClickEndsTheOffer", {{Step::Offer, 0}, {Step::Click, 10}, {Step::PointerGrab, 20}, {Step::Wait, 500}}, -1},
    {"ALateGrabIsNoAnswer", {{Step::Offer, 0}, {Step::PointerGrab, 2500}, {Step::Key, 2550}, {Step::Wait, 3000}},
     -1},
};

class KeyboardMoveOfferRule : public ::testing::TestWithParam<OfferCase> {};

TEST_P(KeyboardMoveOfferRule, DeclinesOnlyWhenThePointerAloneIsHeld)
{
    const OfferCase& c = GetParam();
    KeyboardMoveOffer offer;
    int declinedAt = -1;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Instant at = std::chrono::milliseconds(c.steps[i].at);
        bool declined = false;
        switch (c.steps[i].kind) {
        case Step::Offer:
            offer.offered(at);
            break;
        case Step::PointerGrab:
            offer.pointerGrabbed(at);
            break;
        case Step::PointerUngrab:
            offer.pointerReleased();
            break;
        case Step::KeyboardGrab:
            offer.keyboardGrabbed();
            break;
        case Step::Click:
            offer.ended();
            break;
        case Step::Key:
            declined = offer.declinedByKey(at);
            break;
        case Step::Wait:
            declined = offer.declinedBy(at);
            break;
        }
        if (declined) {
            EXPECT_EQ(declinedAt, -1) << "declined twice, at steps " << declinedAt << " and " << i;
            declinedAt = static_cast<int>(i);
        }
    }
    EXPECT_EQ(declinedAt, c.declinedAt);
    // Nothing is left to wake the program for.
    EXPECT_EQ(offer.deadline(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(X11KeyboardMoveOffer, KeyboardMoveOfferRule, ::testing::ValuesIn(kOfferCases),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

TEST(X11KeyboardMoveOffer, AnOfferWakesTheProgramOnlyWhileItIsWatched)
{
    KeyboardMoveOffer offer;
    EXPECT_EQ(offer.deadline(), std::nullopt);
    offer.offered(Instant{});
    EXPECT_EQ(offer.deadline(), KeyboardMoveOffer::kAnswerGrace);
    offer.pointerGrabbed(std::chrono::milliseconds(10));
    EXPECT_EQ(offer.deadline(), std::chrono::milliseconds(10) + KeyboardMoveOffer::kKeyboardGrabGrace);
    offer.keyboardGrabbed();
    EXPECT_EQ(offer.deadline(), std::nullopt);
}

constexpr int kNormalState = 1;
constexpr std::uint32_t kMoveKeyboard = 10;
constexpr std::uint32_t kSizeKeyboard = 9;
constexpr std::uint32_t kCancel = 11;

// A window manager that speaks just enough EWMH to be offered keyboard
// moves: it maps and focuses what asks to be mapped, and answers a keyboard
// move with a grab of the pointer on the root, as fluxbox does (or of the
// keyboard too, as the managers that take it do), let go at a cancel.
class KeyboardMoveManager {
public:
    explicit KeyboardMoveManager(bool grabsKeyboard)
        : grabsKeyboard_(grabsKeyboard)
    {
        xcb_connection_t* c = observer_.connection();
        const xcb_window_t root = observer_.root();
        check_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t supported[] = {observer_.atom("_NET_WM_MOVERESIZE"), observer_.atom("_NET_ACTIVE_WINDOW")};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, observer_.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2,
                            supported);
        const char name[] = "keyboard-move-manager";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, check_, observer_.atom("_NET_WM_NAME"),
                            observer_.atom("UTF8_STRING"), 8, sizeof name - 1, name);
        setWindow(check_, "_NET_SUPPORTING_WM_CHECK", check_);
        setWindow(root, "_NET_SUPPORTING_WM_CHECK", check_);
        // Last, so that the client looks once everything is in place.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t selection = observer_.atom("WM_S0");
        xcb_set_selection_owner(c, check_, selection, XCB_CURRENT_TIME);
        observer_.sendClientMessage(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, root, observer_.atom("MANAGER"),
                                    {XCB_CURRENT_TIME, selection, check_, 0, 0});
    }
    ~KeyboardMoveManager()
    {
        // Root properties outlive their client: the next test's server is bare.
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
            xcb_delete_property(observer_.connection(), observer_.root(), observer_.atom(name));
        observer_.sync();
    }

    void serve()
    {
        xcb_connection_t* c = observer_.connection();
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_MAP_REQUEST) {
                xcb_map_request_event_t request;
                std::memcpy(&request, event, sizeof request);
                xcb_map_window(c, request.window);
                const std::uint32_t state[] = {kNormalState, XCB_WINDOW_NONE};
                const xcb_atom_t wmState = observer_.atom("WM_STATE");
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.window, wmState, wmState, 32, 2, state);
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, request.window, XCB_CURRENT_TIME);
            } else if (type == XCB_CLIENT_MESSAGE) {
                xcb_client_message_event_t message;
                std::memcpy(&message, event, sizeof message);
                if (message.type == observer_.atom("_NET_WM_MOVERESIZE"))
                    moveResize(message.data.data32[2]);
            }
            std::free(event);
        }
        xcb_flush(c);
    }

    // The manager's own move is over (Enter or Escape under a manager that
    // took the keys).
    void letGo()
    {
        xcb_ungrab_pointer(observer_.connection(), XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(observer_.connection(), XCB_CURRENT_TIME);
        xcb_flush(observer_.connection());
    }

    int offers = 0;
    int cancels = 0;

private:
    void moveResize(std::uint32_t direction)
    {
        xcb_connection_t* c = observer_.connection();
        if (direction == kMoveKeyboard || direction == kSizeKeyboard) {
            ++offers;
            xcb_grab_pointer(c, 0, observer_.root(), XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, observer_.root(), XCB_CURSOR_NONE,
                             XCB_CURRENT_TIME);
            if (grabsKeyboard_)
                xcb_grab_keyboard(c, 0, observer_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        } else if (direction == kCancel) {
            ++cancels;
            letGo();
        }
    }

    void setWindow(xcb_window_t on, const char* name, xcb_window_t value)
    {
        xcb_change_property(observer_.connection(), XCB_PROP_MODE_REPLACE, on, observer_.atom(name),
                            XCB_ATOM_WINDOW, 32, 1, &value);
    }

    XObserver observer_;
    xcb_window_t check_ = XCB_WINDOW_NONE;
    bool grabsKeyboard_;
};

class X11KeyboardMoveOfferTest : public X11BackendTest {
protected:
    void SetUp() override
    {
        X11BackendTest::SetUp();
        if (!HasFatalFailure() && windowManagerRunning())
            GTEST_SKIP() << "needs a server without a window manager";
    }

    // The test's manager, and a window it has mapped and focused, with the
    // pointer in its middle, where the keyboard mode puts it.
    SurfaceId start(KeyboardMoveManager& manager)
    {
        if (!pumpUntil([&] { return backend_->hasWindowManager(); })) {
            ADD_FAILURE() << "the manager went unnoticed";
            return kNoSurface;
        }
        const SurfaceId id = create(kRect);
        backend_->setState(id, SurfaceState::Normal, true);
        const xcb_window_t w = window(id);
        if (!pumpUntil([&] { manager.serve(); return observer_.viewable(w) && observer_.keysGoTo(w); })) {
            ADD_FAILURE() << "the manager did not map and focus the window";
            return kNoSurface;
        }
        drain();
        backend_->warpPointer(kMiddle);
        return id;
    }

    static constexpr RECT kRect{120, 90, 320, 240};
    static constexpr POINT kMiddle{220, 165};
};

TEST_F(X11KeyboardMoveOfferTest, AManagerThatGrabsOnlyThePointerIsToldToStopAndNotAskedAgain)
{
    KeyboardMoveManager manager(false);
    const SurfaceId id = start(manager);
    ASSERT_NE(id, kNoSurface);

    ASSERT_TRUE(backend_->startKeyboardMoveResize(id, MoveSizeEdge::Move, kMiddle));
    EXPECT_TRUE(pumpUntil([&] { manager.serve(); return manager.cancels > 0; }))
        << "the manager was never told to stop; offers seen: " << manager.offers;
    EXPECT_EQ(manager.offers, 1);
    // The keys never left the window, and nothing else is waited for.
    EXPECT_TRUE(received(BackendEvent::Type::KeyboardTaken).empty());

    // The next keyboard move or size is the program's own: the manager is
    // not asked.
    EXPECT_FALSE(backend_->startKeyboardMoveResize(id, MoveSizeEdge::BottomRight, kMiddle));
    pumpUntil([&] { manager.serve(); return false; }, 300ms);
    EXPECT_EQ(manager.offers, 1);
    EXPECT_EQ(manager.cancels, 1);
}

TEST_F(X11KeyboardMoveOfferTest, AManagerThatTakesTheKeysKeepsItsMoveAndIsAskedAgain)
{
    KeyboardMoveManager manager(true);
    const SurfaceId id = start(manager);
    ASSERT_NE(id, kNoSurface);

    ASSERT_TRUE(backend_->startKeyboardMoveResize(id, MoveSizeEdge::Move, kMiddle));
    EXPECT_TRUE(pumpUntil([&] { manager.serve(); return !received(BackendEvent::Type::KeyboardTaken).empty(); }))
        << "the keyboard grab went unnoticed";
    // Well past the grace a pointer-only manager gets.
    pumpUntil([&] { manager.serve(); return false; }, 600ms);
    EXPECT_EQ(manager.cancels, 0);
    manager.letGo();

    EXPECT_TRUE(backend_->startKeyboardMoveResize(id, MoveSizeEdge::BottomRight, kMiddle));
    EXPECT_TRUE(pumpUntil([&] { manager.serve(); return manager.offers == 2; }));
    manager.letGo();
}

} // namespace
} // namespace platform::x11::testing
