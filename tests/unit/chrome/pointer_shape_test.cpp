// The pointer's shape over each part of a window: WM_SETCURSOR from the hit
// test through the default window procedure to the surface, and the display
// asked only when the shape changes.
#include <gtest/gtest.h>

#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/class_api.h"
#include "platform/api/message_api.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"

using namespace testing_support;
using platform::BackendEvent;
using platform::CursorShape;

namespace {

// A procedure that puts up the hourglass over the whole window and says so,
// as a program busy with work would.
LRESULT BusyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETCURSOR) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class PointerShapeTest : public ::testing::Test {
protected:
    HWND open(const TestWindowSpec& want)
    {
        HWND hwnd = CreateTestWindow(want);
        EXPECT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        return hwnd;
    }

    void runUntil(long long end)
    {
        session.backend().at(ms(end), [] { PostQuitMessage(0); });
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
    }

    CursorShape shown() { return session.backend().surface(kMainSurface)->cursor; }

    // A pointer event on the main surface at `t` ms, `at` in window coordinates.
    void pointer(long long t, BackendEvent::Type type, POINT at)
    {
        BackendEvent event;
        event.type = type;
        event.surface = kMainSurface;
        event.position = at;
        event.time = ms(t);
        session.backend().post(ms(t), event);
    }

    HeadlessSession session;
};

TEST_F(PointerShapeTest, EachPartOfTheFrameShowsItsShape)
{
    // The 75 x 75 window: a 4 px sizing frame around a caption and client.
    struct Case {
        POINT at;  // window coordinates
        CursorShape shape;
    };
    const Case cases[] = {
        {{1, 40}, CursorShape::SizeWE},    {{30, 40}, CursorShape::Arrow},  // left border, client
        {{73, 40}, CursorShape::SizeWE},   {{52, 13}, CursorShape::Arrow},  // right border, caption
        {{30, 1}, CursorShape::SizeNS},    {{30, 73}, CursorShape::SizeNS}, // top, bottom
        {{1, 1}, CursorShape::SizeNWSE},   {{73, 73}, CursorShape::SizeNWSE},
        {{73, 1}, CursorShape::SizeNESW},  {{1, 73}, CursorShape::SizeNESW},
        {{40, 50}, CursorShape::Arrow},
    };
    open({"ShapeWindow"});
    std::vector<CursorShape> seen;
    long long t = 100;
    for (const Case& c : cases) {
        session.backend().move(ms(t), kMainSurface, c.at);
        session.backend().at(ms(t + 5), [&] { seen.push_back(shown()); });
        t += 10;
    }
    runUntil(t);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].shape) << "at (" << cases[i].at.x << ", " << cases[i].at.y << ")";
}

TEST_F(PointerShapeTest, TheDisplayIsAskedOnlyWhenTheShapeChanges)
{
    open({"ShapeWindow"});
    // Twenty motions over the client keep the arrow a new surface has; then
    // twenty along the left border change it once, and coming back once more.
    for (int i = 0; i < 20; ++i)
        session.backend().move(ms(100 + i), kMainSurface, POINT{20 + i, 40});
    for (int i = 0; i < 20; ++i)
        session.backend().move(ms(200 + i), kMainSurface, POINT{1 + i % 3, 30 + i});
    session.backend().move(ms(300), kMainSurface, POINT{30, 40});
    std::size_t afterClient = 99, afterBorder = 99;
    session.backend().at(ms(150), [&] { afterClient = session.backend().cursorRequests(); });
    session.backend().at(ms(250), [&] { afterBorder = session.backend().cursorRequests(); });
    runUntil(400);
    EXPECT_EQ(afterClient, 0u);
    EXPECT_EQ(afterBorder, 1u);
    EXPECT_EQ(session.backend().cursorRequests(), 2u);
    EXPECT_EQ(shown(), CursorShape::Arrow);
}

TEST(PointerShape, TheClassCursorOrTheProgramDecidesOverTheClient)
{
    struct Case {
        const char* className;
        WNDPROC proc;
        HCURSOR classCursor;
        CursorShape overClient;  // after the pointer came from the left border
        CursorShape overBorder;
    };
    const Case cases[] = {
        {"MoveCursorClass", &DefaultProc, LoadCursorA(nullptr, IDC_SIZEALL), CursorShape::SizeAll,
         CursorShape::SizeWE},
        // No class cursor: the client area leaves the shape as it was.
        {"NoCursorClass", &DefaultProc, nullptr, CursorShape::SizeWE, CursorShape::SizeWE},
        {"BusyClass", &BusyProc, LoadCursorA(nullptr, IDC_ARROW), CursorShape::Wait, CursorShape::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        HeadlessSession run;
        WNDCLASSA wc;
        wc.lpfnWndProc = c.proc;
        wc.hCursor = c.classCursor;
        wc.lpszClassName = c.className;
        ASSERT_NE(RegisterClassA(&wc), 0);
        HWND hwnd = CreateWindowExA(0, c.className, "", WS_OVERLAPPEDWINDOW, 25, 25, 75, 75, nullptr, nullptr,
                                    nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        CursorShape border{}, client{};
        run.backend().move(ms(100), kMainSurface, POINT{1, 40});
        run.backend().at(ms(105), [&] { border = run.backend().surface(kMainSurface)->cursor; });
        run.backend().move(ms(110), kMainSurface, POINT{30, 40});
        run.backend().at(ms(115), [&] { client = run.backend().surface(kMainSurface)->cursor; });
        run.backend().at(ms(200), [] { PostQuitMessage(0); });
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        EXPECT_EQ(border, c.overBorder);
        EXPECT_EQ(client, c.overClient);
    }
}

TEST_F(PointerShapeTest, ADragKeepsThePressedShapeUntilTheButtonComesUp)
{
    open({"ShapeWindow"});
    CursorShape during{}, after{};
    // Sizing from the left border, dragged in over what was the client area.
    pointer(100, BackendEvent::Type::PointerMoved, POINT{1, 40});
    pointer(110, BackendEvent::Type::ButtonPressed, POINT{1, 40});
    pointer(120, BackendEvent::Type::PointerMoved, POINT{20, 40});
    session.backend().at(ms(125), [&] { during = shown(); });
    pointer(130, BackendEvent::Type::ButtonReleased, POINT{20, 40});
    pointer(140, BackendEvent::Type::PointerMoved, POINT{30, 40});
    session.backend().at(ms(145), [&] { after = shown(); });
    runUntil(200);
    EXPECT_EQ(during, CursorShape::SizeWE);
    EXPECT_EQ(after, CursorShape::Arrow);
}

TEST_F(PointerShapeTest, ADragAWindowManagerTookEndsTheCaptureWithoutARelease)
{
    // The manager grabs the pointer for the size it was handed, so the
    // release goes to it, never to the window.
    session.backend().setWindowManager(true);
    open({"ShapeWindow"});
    CursorShape after{};
    pointer(100, BackendEvent::Type::PointerMoved, POINT{1, 40});
    pointer(110, BackendEvent::Type::ButtonPressed, POINT{1, 40});
    pointer(120, BackendEvent::Type::PointerMoved, POINT{12, 40});
    pointer(300, BackendEvent::Type::PointerMoved, POINT{30, 40});
    session.backend().at(ms(305), [&] { after = shown(); });
    runUntil(400);
    EXPECT_EQ(session.backend().moveResizeRequests(), 1u);
    EXPECT_EQ(after, CursorShape::Arrow);
}

TEST_F(PointerShapeTest, ADisabledWindowShowsTheArrowOverItsBorder)
{
    HWND hwnd = open({"ShapeWindow"});
    CursorShape border{}, disabled{};
    session.backend().move(ms(100), kMainSurface, POINT{1, 40});
    session.backend().at(ms(105), [&] {
        border = shown();
        EnableWindow(hwnd, FALSE);
    });
    session.backend().move(ms(110), kMainSurface, POINT{2, 41});
    session.backend().at(ms(115), [&] { disabled = shown(); });
    runUntil(200);
    EXPECT_EQ(border, CursorShape::SizeWE);
    EXPECT_EQ(disabled, CursorShape::Arrow);
}

TEST(StockCursors, LoadCursorKnowsTheStockShapesOnly)
{
    for (UINT_PTR id : {IDC_ARROW, IDC_WAIT, IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEALL})
        EXPECT_EQ(LoadCursorA(nullptr, id), reinterpret_cast<HCURSOR>(id));
    EXPECT_EQ(LoadCursorA(nullptr, 32513), nullptr);  // the I-beam: not one the platform draws
    EXPECT_EQ(LoadCursorA(nullptr, 0), nullptr);
}

} // namespace
