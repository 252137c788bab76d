// The accessible tree, the protocol's handlers and the events, on a headless
// desktop: what a screen reader would read, do and hear, and the errors a
// hostile client gets, without a bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "chrome_probe.h"
#include "platform/accessibility/accessibility_events.h"
#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/bus_address.h"
#include "platform/accessibility/atspi_handler.h"
#include "platform/api/gdi_api.h"
#include "platform/api/message_api.h"
#include "platform/api/message_box_api.h"
#include "platform/api/paint_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/chrome/system_menu.h"
#include "platform/core/desktop.h"

using namespace testing_support;
using namespace platform::accessibility;

namespace {

// Arguments given as a signature and values in order.
class FakeReader final : public BusReader {
public:
    FakeReader(std::string signature, std::vector<std::string> values)
        : signature_(std::move(signature))
        , values_(std::move(values))
    {
    }
    std::string_view signature() const override { return signature_; }
    bool readInt32(std::int32_t& value) override { return next('i', [&](const std::string& v) { value = std::stoi(v); }); }
    bool readUint32(std::uint32_t& value) override
    {
        return next('u', [&](const std::string& v) { value = static_cast<std::uint32_t>(std::stoul(v)); });
    }
    bool readString(std::string& value) override { return next('s', [&](const std::string& v) { value = v; }); }
    bool readVariantInt32(std::int32_t& value) override
    {
        return next('v', [&](const std::string& v) { value = std::stoi(v); });
    }

private:
    bool next(char type, const std::function<void(const std::string&)>& take)
    {
        if (position_ >= values_.size() || position_ >= signature_.size() || signature_[position_] != type)
            return false;
        take(values_[position_++]);
        return true;
    }
    std::string signature_;
    std::vector<std::string> values_;
    std::size_t position_ = 0;
};

// The reply as text: "s:Name i:3 a( r( s:... o:... ) )".
class TextWriter final : public BusWriter {
public:
    std::string text;
    void appendString(std::string_view value) override { add("s:" + std::string(value)); }
    void appendObjectPath(std::string_view value) override { add("o:" + std::string(value)); }
    void appendInt32(std::int32_t value) override { add("i:" + std::to_string(value)); }
    void appendUint32(std::uint32_t value) override { add("u:" + std::to_string(value)); }
    void appendInt16(std::int16_t value) override { add("n:" + std::to_string(value)); }
    void appendBool(bool value) override { add(value ? "b:true" : "b:false"); }
    void appendDouble(double value) override { add("d:" + std::to_string(value)); }
    void open(char type, const char*) override { add(std::string(1, type) + "("); }
    void close() override { add(")"); }

private:
    void add(const std::string& item) { text += text.empty() ? item : " " + item; }
};

class AccessibilityTest : public ::testing::Test {
protected:
    explicit AccessibilityTest(int scale = 1)
        : session(ms(600'000), scale)
    {
    }
    void SetUp() override
    {
        window = CreateTestWindow({"AccessibleFrame", &DefaultProc, RECT{25, 25, 100, 100}});
        SetWindowTextA(window, "Kelvaro");
        ShowWindow(window, SW_SHOWNORMAL);
        context.busName = ":1.7";
    }

    // Calls `member` on `path` and returns the reply, or the error's name.
    std::string call(const std::string& path, const char* interface, const char* member, std::string signature = "",
                     std::vector<std::string> values = {})
    {
        FakeReader in(std::move(signature), std::move(values));
        TextWriter out;
        const BusOutcome outcome = handler.handle(BusCall{path, interface, member}, in, out);
        return outcome.ok ? out.text : "error " + outcome.errorName;
    }
    // The messages posted since the last look; paints are not posted.
    std::vector<MSG> posted()
    {
        ValidateRect(window, nullptr);
        std::vector<MSG> messages;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(msg);
        return messages;
    }
    std::string frame() const { return PathOf(NodeId{Part::Frame, window, 0}); }
    std::string part(Part which, int index = 0) const { return PathOf(NodeId{which, window, index}); }

    HeadlessSession session;
    AccessibleTree tree{session.desktop()};
    ApplicationContext context;
    AtspiHandler handler{tree, context};
    HWND window = nullptr;
};

TEST(AccessiblePaths, PartsRoundTripAndJunkIsRefused)
{
    const HWND window = reinterpret_cast<HWND>(0x10010);
    for (const Part part : {Part::Frame, Part::SystemButton, Part::MinimizeButton, Part::MaximizeButton,
                            Part::CloseButton, Part::Client, Part::Menu, Part::AlertText, Part::OkButton}) {
        const NodeId node{part, window, 0};
        EXPECT_EQ(ParsePath(PathOf(node)), node) << PathOf(node);
    }
    EXPECT_EQ(ParsePath(PathOf(NodeId{Part::MenuItem, window, 6})), (NodeId{Part::MenuItem, window, 6}));
    EXPECT_EQ(ParsePath(kRootPath), NodeId{});
    for (const char* junk : {"", "/", "/org/a11y/atspi/accessible/", "/org/a11y/atspi/accessible/w",
                             "/org/a11y/atspi/accessible/w010010", "/org/a11y/atspi/accessible/wxyz",
                             "/org/a11y/atspi/accessible/w10010/", "/org/a11y/atspi/accessible/w10010/nothing",
                             "/org/a11y/atspi/accessible/w10010/menu/7", "/org/a11y/atspi/accessible/w10010/menu/-1",
                             "/org/a11y/atspi/accessible/w10010/menu/01",
                             "/org/a11y/atspi/accessible/w10010/menu/99999999999",
                             "/org/a11y/atspi/accessible/w11111111111111111", "/org/a11y/atspi/accessible/root/x",
                             "/other/w10010"})
        EXPECT_FALSE(ParsePath(junk).has_value()) << junk;
}

TEST_F(AccessibilityTest, TheFrameHasItsButtonsAndPanelWithNamesRolesAndStates)
{
    EXPECT_EQ(call(kRootPath, kAccessibleInterface, "GetChildren"), "a( r( s::1.7 o:" + frame() + " ) )");
    EXPECT_EQ(call(frame(), kAccessibleInterface, "GetRole"), "u:23");
    EXPECT_EQ(call(frame(), kPropertiesInterface, "Get", "ss", {kAccessibleInterface, "Name"}), "v( s:Kelvaro )");
    struct Child {
        Part part;
        const char* name;
        std::uint32_t role;
    };
    const Child children[] = {{Part::SystemButton, "System", kRolePushButton},
                              {Part::MinimizeButton, "Minimize", kRolePushButton},
                              {Part::MaximizeButton, "Maximize", kRolePushButton},
                              {Part::CloseButton, "Close", kRolePushButton},
                              {Part::Client, "", kRolePanel}};
    const std::vector<NodeId> got = tree.children(NodeId{Part::Frame, window, 0});
    ASSERT_EQ(got.size(), std::size(children));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].part, children[i].part);
        EXPECT_EQ(tree.name(got[i]), children[i].name);
        EXPECT_EQ(tree.role(got[i]), children[i].role);
        EXPECT_EQ(tree.indexInParent(got[i]), static_cast<int>(i));
        EXPECT_EQ(tree.parent(got[i]), (NodeId{Part::Frame, window, 0}));
    }
    const StateSet states = tree.states(NodeId{Part::Frame, window, 0});
    for (const State state : {kStateActive, kStateShowing, kStateVisible, kStateResizable, kStateEnabled})
        EXPECT_TRUE(Has(states, state)) << state;
    EXPECT_FALSE(Has(states, kStateIconified));

    // The frame's extents are the window's; its client panel is 63 x 44 at (6, 25).
    EXPECT_EQ(call(frame(), kComponentInterface, "GetExtents", "u", {"0"}), "r( i:25 i:25 i:75 i:75 )");
    EXPECT_EQ(call(part(Part::Client), kComponentInterface, "GetExtents", "u", {"1"}), "r( i:6 i:25 i:63 i:44 )");
}

TEST_F(AccessibilityTest, MaximisedAndMinimisedFramesSayWhatTheyAre)
{
    ShowWindow(window, SW_MAXIMIZE);
    const NodeId frameNode{Part::Frame, window, 0};
    EXPECT_EQ(tree.name(NodeId{Part::MaximizeButton, window, 0}), "Restore");
    EXPECT_FALSE(Has(tree.states(frameNode), kStateResizable));
    EXPECT_NE(call(frame(), kAccessibleInterface, "GetAttributes").find("s:window-state s:maximized"),
              std::string::npos);
    const RECT work = session.desktop().backend().workArea();
    EXPECT_EQ(call(frame(), kComponentInterface, "GetSize"),
              "r( i:" + std::to_string(platform::Width(work)) + " i:" + std::to_string(platform::Height(work)) + " )");

    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(Has(tree.states(frameNode), kStateIconified));
    EXPECT_FALSE(Has(tree.states(frameNode), kStateShowing));
    EXPECT_EQ(tree.name(NodeId{Part::MinimizeButton, window, 0}), "Restore");

    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(call(frame(), kAccessibleInterface, "GetRole"), "error " + std::string(kErrorUnknownObject));
    EXPECT_EQ(call(kRootPath, kPropertiesInterface, "Get", "ss", {kAccessibleInterface, "ChildCount"}), "v( i:0 )");
}

TEST_F(AccessibilityTest, TheClientTextIsWhatGdiLastDrewThere)
{
    EXPECT_EQ(call(part(Part::Client), kTextInterface, "GetText", "ii", {"0", "-1"}), "s:");
    HDC dc = GetDC(window);
    TextOutA(dc, 0, 0, "Hello World", 11);
    const char* storage = session.desktop().find(window)->clientText().data();
    TextOutA(dc, 0, 0, "Hi", 2);
    TextOutA(dc, 0, 0, "Hello World", 11);
    ReleaseDC(window, dc);
    EXPECT_EQ(call(part(Part::Client), kTextInterface, "GetText", "ii", {"0", "-1"}), "s:Hello World");
    // The blink draws its two strings forever: the record keeps its storage.
    EXPECT_EQ(session.desktop().find(window)->clientText().data(), storage);
    EXPECT_EQ(call(part(Part::Client), kTextInterface, "GetTextAtOffset", "iu", {"7", "1"}), "s:World i:6 i:11");
    EXPECT_EQ(call(part(Part::Client), kTextInterface, "GetStringAtOffset", "iu", {"0", "0"}), "s:H i:0 i:1");
    EXPECT_EQ(call(part(Part::Client), kPropertiesInterface, "Get", "ss", {kTextInterface, "CharacterCount"}),
              "v( i:11 )");
    // What the frame draws around it is not the client's text.
    HDC whole = GetWindowDC(window);
    TextOutA(whole, 0, 0, "frame", 5);
    ReleaseDC(window, whole);
    EXPECT_EQ(call(part(Part::Client), kTextInterface, "GetText", "ii", {"0", "-1"}), "s:Hello World");
    // The code page's upper half arrives as UTF-8.
    EXPECT_EQ(TextToUtf8(std::string("caf\xe9\0x", 6)), "caf\xc3\xa9x");
}

TEST_F(AccessibilityTest, BadCallsGetErrorsAndChangeNothing)
{
    struct Case {
        std::string path;
        const char* interface;
        const char* member;
        std::string signature;
        std::vector<std::string> values;
        const char* error;
    };
    const std::string stale = PathOf(NodeId{Part::Frame, reinterpret_cast<HWND>(0x7ffe), 0});
    const Case cases[] = {
        {"/org/a11y/atspi/accessible/w0", kAccessibleInterface, "GetRole", "", {}, kErrorUnknownObject},
        {stale, kAccessibleInterface, "GetRole", "", {}, kErrorUnknownObject},
        {part(Part::Menu), kAccessibleInterface, "GetRole", "", {}, kErrorUnknownObject},
        {part(Part::OkButton), kAccessibleInterface, "GetRole", "", {}, kErrorUnknownObject},
        {frame(), kAccessibleInterface, "GetChildAtIndex", "i", {"5"}, kErrorInvalidArgs},
        {frame(), kAccessibleInterface, "GetChildAtIndex", "i", {"-1"}, kErrorInvalidArgs},
        {frame(), kAccessibleInterface, "GetChildAtIndex", "s", {"0"}, kErrorInvalidArgs},
        {frame(), kAccessibleInterface, "GetRole", "i", {"0"}, kErrorInvalidArgs},
        {frame(), kAccessibleInterface, "Nothing", "", {}, kErrorUnknownMethod},
        {frame(), "org.example.Nothing", "GetRole", "", {}, kErrorUnknownInterface},
        {frame(), kActionInterface, "DoAction", "i", {"0"}, kErrorUnknownInterface},
        {part(Part::CloseButton), kActionInterface, "DoAction", "i", {"1"}, kErrorInvalidArgs},
        {part(Part::CloseButton), kActionInterface, "GetName", "i", {"-1"}, kErrorInvalidArgs},
        {part(Part::CloseButton), kComponentInterface, "GetExtents", "u", {"3"}, kErrorInvalidArgs},
        {part(Part::CloseButton), kComponentInterface, "Contains", "ii", {"1", "2"}, kErrorInvalidArgs},
        {part(Part::Client), kTextInterface, "GetText", "ii", {"1", "0"}, kErrorInvalidArgs},
        {part(Part::Client), kTextInterface, "GetText", "ii", {"0", "1"}, kErrorInvalidArgs},
        {part(Part::Client), kTextInterface, "GetText", "ii", {"-5", "-1"}, kErrorInvalidArgs},
        {part(Part::Client), kTextInterface, "GetCharacterAtOffset", "i", {"0"}, kErrorInvalidArgs},
        {part(Part::Client), kTextInterface, "GetTextAtOffset", "iu", {"0", "7"}, kErrorInvalidArgs},
        {part(Part::Client), kTextInterface, "GetStringAtOffset", "iu", {"0", "5"}, kErrorInvalidArgs},
        {frame(), kPropertiesInterface, "Get", "ss", {kAccessibleInterface, "Nothing"}, kErrorUnknownProperty},
        {frame(), kPropertiesInterface, "Get", "ss", {kTextInterface, "CharacterCount"}, kErrorUnknownInterface},
        {frame(), kPropertiesInterface, "Get", "s", {kAccessibleInterface}, kErrorInvalidArgs},
        {frame(), kPropertiesInterface, "Set", "ssv", {kAccessibleInterface, "Name", "1"}, kErrorPropertyReadOnly},
        {kRootPath, kPropertiesInterface, "Set", "sss", {kApplicationInterface, "Id", "1"}, kErrorInvalidArgs},
        {kCachePath, kCacheInterface, "GetItems", "i", {"0"}, kErrorInvalidArgs},
        {kCachePath, kAccessibleInterface, "GetRole", "", {}, kErrorUnknownMethod},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.path, c.interface, c.member, c.signature, c.values), "error " + std::string(c.error))
            << c.path << " " << c.interface << "." << c.member << "(" << c.signature << ")";
    EXPECT_TRUE(posted().empty()) << "a refused call posted a message";
    // The registry may number the application; nothing else is writable.
    EXPECT_EQ(call(kRootPath, kPropertiesInterface, "Set", "ssv", {kApplicationInterface, "Id", "42"}), "");
    EXPECT_EQ(call(kRootPath, kPropertiesInterface, "Get", "ss", {kApplicationInterface, "Id"}), "v( i:42 )");
}

TEST_F(AccessibilityTest, ActionsPostWhatAClickPosts)
{
    struct Case {
        Part part;
        DWORD show;
        UINT command;
    };
    const Case cases[] = {
        {Part::CloseButton, SW_SHOWNORMAL, SC_CLOSE},  {Part::MinimizeButton, SW_SHOWNORMAL, SC_MINIMIZE},
        {Part::MaximizeButton, SW_SHOWNORMAL, SC_MAXIMIZE}, {Part::MaximizeButton, SW_MAXIMIZE, SC_RESTORE},
        {Part::SystemButton, SW_SHOWNORMAL, SC_KEYMENU},
    };
    for (const Case& c : cases) {
        ShowWindow(window, static_cast<int>(c.show));
        posted();
        EXPECT_EQ(call(part(c.part), kActionInterface, "DoAction", "i", {"0"}), "b:true");
        const std::vector<MSG> messages = posted();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].hwnd, window);
        EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_SYSCOMMAND));
        EXPECT_EQ(messages[0].wParam, c.command);
    }
    EXPECT_EQ(call(part(Part::CloseButton), kActionInterface, "GetActions"), "a( r( s:click s: s: ) )");
    // A window the program disabled takes no click.
    EnableWindow(window, FALSE);
    EXPECT_EQ(call(part(Part::CloseButton), kActionInterface, "DoAction", "i", {"0"}), "b:false");
}

TEST_F(AccessibilityTest, TheOpenMenuIsTheFramesChildAndItsItemsChoose)
{
    std::string items;
    std::string closeBinding;
    std::string greyed;
    session.backend().at(ms(50), [&] {
        const std::vector<NodeId> menu = tree.children(NodeId{Part::Menu, window, 0});
        for (const NodeId& item : menu)
            items += tree.name(item) + "/" + std::to_string(tree.role(item)) + " ";
        closeBinding = call(part(Part::MenuItem, 6), kActionInterface, "GetKeyBinding", "i", {"0"});
        greyed = call(part(Part::MenuItem, 0), kActionInterface, "DoAction", "i", {"0"});
        EXPECT_TRUE(Has(tree.states(NodeId{Part::MenuItem, window, 0}), kStateSelected) ||
                    Has(tree.states(NodeId{Part::MenuItem, window, 1}), kStateSelected));
        EXPECT_EQ(call(part(Part::MenuItem, 5), kActionInterface, "DoAction", "i", {"0"}),
                  "error " + std::string(kErrorUnknownInterface));
        EXPECT_EQ(call(part(Part::MenuItem, 4), kActionInterface, "DoAction", "i", {"0"}), "b:true");
    });
    session.backend().at(ms(10), [&] { platform::ShowSystemMenu(window, POINT{25, 44}, true); });
    session.backend().at(ms(3000), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(items, "Restore/35 Move/35 Size/35 Minimize/35 Maximize/35 /50 Close/35 ");
    EXPECT_EQ(closeBinding, "s:C;;<Alt>F4");
    EXPECT_EQ(greyed, "b:false");
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(seams::OpenSystemMenu(), nullptr);
}

// Follows the desktop's changes as the bridge does, keeping what it heard.
class RecordingObserver final : public platform::DesktopObserver {
public:
    explicit RecordingObserver(AccessibleTree& tree)
        : tracker(tree)
    {
        tracker.takeSnapshot();
    }
    void windowChanged(HWND window) override { tracker.windowChanged(window, heard); }
    void windowRemoved(HWND window) override { tracker.windowRemoved(window, heard); }
    void activationChanged(HWND previous, HWND active) override { tracker.activationChanged(previous, active, heard); }
    void accessibilityBusChanged() override {}
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const AtspiEvent& event : heard)
            out.push_back(event.listenerName() + (event.detail1 ? "=" + std::to_string(event.detail1) : "") +
                          (event.source.part == Part::MenuItem ? "@" + std::to_string(event.source.index) : ""));
        return out;
    }
    EventTracker tracker;
    std::vector<AtspiEvent> heard;
};

TEST_F(AccessibilityTest, TheMenusHighlightIsFollowedAsFocus)
{
    RecordingObserver observer(tree);
    session.desktop().setObserver(&observer);
    std::vector<std::string> atOpen;
    session.backend().at(ms(40), [&] {
        atOpen = observer.names();
        observer.heard.clear();
    });
    // Down from Move (the first enabled item of a normal window) to Size.
    session.backend().key(ms(50), kMainSurface, VK_DOWN);
    session.backend().key(ms(80), kMainSurface, VK_ESCAPE);
    session.backend().at(ms(10), [&] { platform::ShowSystemMenu(window, POINT{25, 44}, true); });
    session.backend().at(ms(3000), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    session.desktop().setObserver(nullptr);
    EXPECT_EQ(atOpen, (std::vector<std::string>{"object:childrenchanged:add=5", "object:statechanged:selected=1@1",
                                                "object:statechanged:focused=1@1", "focus:focus@1"}));
    const std::vector<std::string> after = observer.names();
    ASSERT_GE(after.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 5),
              (std::vector<std::string>{"object:statechanged:selected@1", "object:statechanged:focused@1",
                                        "object:statechanged:selected=1@2", "object:statechanged:focused=1@2",
                                        "focus:focus@2"}));
    EXPECT_NE(std::find(after.begin() + 5, after.end(), "object:childrenchanged:remove=-1"), after.end())
        << "the menu's closing: " << ::testing::PrintToString(after);
}

TEST_F(AccessibilityTest, TheBoxAnnouncesItselfAndItsOkDismissesIt)
{
    EventTracker tracker(tree);
    tracker.takeSnapshot();
    std::vector<AtspiEvent> heard;
    std::string label;
    int result = -1;
    session.backend().at(ms(50), [&] {
        const std::optional<NodeId> box = tree.topLevelOf(seams::OpenMessageBoxes().at(0).window);
        ASSERT_TRUE(box && box->part == Part::Alert);
        // What the desktop told the observer while the box came up.
        tracker.windowChanged(box->window, heard);
        tracker.activationChanged(window, box->window, heard);
        label = tree.text(NodeId{Part::AlertText, box->window, 0});
        EXPECT_EQ(tree.name(*box), "kelvaro");
        EXPECT_TRUE(Has(tree.states(NodeId{Part::OkButton, box->window, 0}), kStateFocused));
        EXPECT_TRUE(Has(tree.states(NodeId{Part::OkButton, box->window, 0}), kStateIsDefault));
        EXPECT_TRUE(tree.doAction(NodeId{Part::OkButton, box->window, 0}, 0));
    });
    session.backend().at(ms(10), [&] {
        result = MessageBoxA(window, "A required resource was unavailable.", "kelvaro", MB_ICONSTOP);
        PostQuitMessage(0);
    });
    session.backend().at(ms(3000), [] { PostQuitMessage(1); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(result, IDOK);
    EXPECT_LT(session.backend().now(), ms(3000)) << "OK's action did not end the box";
    EXPECT_EQ(label, "A required resource was unavailable.");
    std::vector<std::string> names;
    for (const AtspiEvent& event : heard)
        names.push_back(event.listenerName() + (event.detail1 ? "=1" : "") + "@" +
                        std::to_string(static_cast<int>(event.source.part)));
    const std::string alert = std::to_string(static_cast<int>(Part::Alert));
    const std::string ok = std::to_string(static_cast<int>(Part::OkButton));
    const std::string frameId = std::to_string(static_cast<int>(Part::Frame));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "object:childrenchanged:add=1@0", "window:create@" + alert, "window:deactivate@" + frameId,
                         "object:statechanged:active@" + frameId, "window:activate@" + alert,
                         "object:statechanged:active=1@" + alert, "object:statechanged:focused=1@" + ok,
                         "focus:focus@" + ok}));
}

TEST_F(AccessibilityTest, EventsSayOnlyWhatChanged)
{
    EventTracker tracker(tree);
    tracker.takeSnapshot();
    std::vector<AtspiEvent> heard;
    tracker.windowChanged(window, heard);
    EXPECT_TRUE(heard.empty()) << heard.front().listenerName();

    ShowWindow(window, SW_MAXIMIZE);
    tracker.windowChanged(window, heard);
    std::vector<std::string> names;
    for (const AtspiEvent& event : heard)
        names.push_back(event.listenerName() + (event.data == AtspiEvent::Data::String ? "=" + event.text : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"window:maximize=Kelvaro", "object:propertychange:accessiblename=Minimize",
                                               "object:propertychange:accessiblename=Restore"}));
    heard.clear();
    SetWindowTextA(window, "Other");
    tracker.windowChanged(window, heard);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, "Other");
    heard.clear();
    DestroyWindow(window);
    tracker.windowRemoved(window, heard);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().listenerName(), "window:destroy");
}

TEST(AccessibilityBusAddress, OnlyLocalSocketsAreFollowed)
{
    struct Case {
        const char* address;
        bool taken;
    };
    const Case cases[] = {
        {"unix:path=/tmp/dbus-abc,guid=0123456789abcdef0123456789abcdef", true},
        {"unix:abstract=/tmp/dbus-XYZ", true},
        {"unix:path=/run/user/0/at-spi/bus_0;unix:abstract=/x", true},
        {"unix:path=/run/user/0/at-spi/bus_0;", true},
        {"", false},
        {"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20/tmp/owned", false},
        {"unix:path=/x;unixexec:path=/bin/sh", false},
        {"tcp:host=198.51.100.1,port=4444", false},
        {"unix:guid=0123", false},
        {"unix:path=", false},
        {"unix:path=/x,argv0=sh", false},
        {"unix:path=/tmp/a b", false},
        {"unix:path=/tmp/a\x1b[2J", false},
        {"unix:path=/tmp/caf\xe9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLocalBusAddress(c.address), c.taken) << c.address;
}

TEST(AccessibilityListeners, NamesMatchAsTheRegistryGivesThem)
{
    AtspiEvent focused;
    focused.interface = "Object";
    focused.member = "StateChanged";
    focused.detail = "focused";
    AtspiEvent activate;
    activate.interface = "Window";
    activate.member = "Activate";
    struct Case {
        const char* wanted;
        const AtspiEvent& event;
        bool heard;
    };
    const Case cases[] = {
        {"Object:StateChanged:Focused", focused, true}, {"object:state-changed:focused", focused, true},
        {"Object:StateChanged:", focused, true},        {"object:", focused, true},
        {"", focused, true},                            {"Object:StateChanged:Selected", focused, false},
        {"Object:State", focused, false},               {"Window:Activate:", activate, true},
        {"Window:Deactivate", activate, false},         {"Object:", activate, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListenerWants(c.wanted, c.event), c.heard) << c.wanted;
}

class ScaledAccessibilityTest : public AccessibilityTest {
protected:
    ScaledAccessibilityTest()
        : AccessibilityTest(2)
    {
    }
};

TEST_F(ScaledAccessibilityTest, ExtentsAreTheDisplaysPixels)
{
    const platform::HeadlessBackend::Surface* surface = session.backend().surface(kMainSurface);
    ASSERT_NE(surface, nullptr);
    const RECT outer = surface->outer;
    EXPECT_EQ(call(frame(), kComponentInterface, "GetExtents", "u", {"0"}),
              "r( i:" + std::to_string(outer.left) + " i:" + std::to_string(outer.top) + " i:150 i:150 )");
    EXPECT_EQ(call(part(Part::Client), kComponentInterface, "GetExtents", "u", {"1"}), "r( i:12 i:50 i:126 i:88 )");
    EXPECT_EQ(call(frame(), kComponentInterface, "Contains", "iiu",
                   {std::to_string(outer.left + 149), std::to_string(outer.top), "0"}),
              "b:true");
}

} // namespace
