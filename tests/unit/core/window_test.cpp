// What a window keeps true whoever changes it: its pixels are as large as
// it is, its frame layout follows its size, styles and placement, its
// normal rectangle follows it only while it is normal, and its update
// region stays inside the client area.
#include <gtest/gtest.h>

#include "platform/api/rect.h"
#include "platform/api/window_styles.h"
#include "platform/core/window.h"

namespace {

using platform::Placement;
using platform::Window;

Window MakeWindow()
{
    platform::WindowClass windowClass;
    windowClass.name = "WindowTest";
    return Window(windowClass, "Kelvaro", WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, nullptr, RECT{25, 25, 100, 100});
}

TEST(WindowTest, PixelsAndLayoutFollowTheSizeStylesAndPlacement)
{
    Window window = MakeWindow();
    EXPECT_EQ(window.pixels().bounds(), (RECT{0, 0, 75, 75}));
    EXPECT_EQ(window.clientRectInWindow(), (RECT{6, 25, 69, 69}));

    window.setRect(RECT{10, 10, 210, 110});
    EXPECT_EQ(window.pixels().bounds(), (RECT{0, 0, 200, 100}));
    EXPECT_EQ(window.clientBounds(), (RECT{0, 0, 188, 69}));

    window.setExStyle(0);  // no client edge: the client area grows by 2 px each side
    EXPECT_EQ(window.clientBounds(), (RECT{0, 0, 192, 73}));

    window.setPlacement(Placement::Minimized);
    EXPECT_TRUE(platform::IsEmpty(window.clientRectInWindow()));
    EXPECT_EQ(window.layout().state, Placement::Minimized);
}

TEST(WindowTest, TheNormalRectangleIsKeptWhileTheWindowIsNotNormal)
{
    Window window = MakeWindow();
    window.setPlacement(Placement::Maximized);
    window.setRect(RECT{0, 0, 640, 480});
    EXPECT_EQ(window.normalRect(), (RECT{25, 25, 100, 100}));

    window.setPlacement(Placement::Minimized);
    EXPECT_TRUE(window.restoreToMaximized());
    window.setPlacement(Placement::Normal);
    window.setRect(window.normalRect());
    window.setRect(RECT{30, 30, 130, 130});
    EXPECT_EQ(window.normalRect(), (RECT{30, 30, 130, 130}));
    window.setPlacement(Placement::Minimized);
    EXPECT_FALSE(window.restoreToMaximized());
}

TEST(WindowTest, ASizeWhosePixelsCannotBeHadLeavesItWithoutPixelsUntilOneThatCan)
{
    platform::PixelMemory memory;
    memory.setLargest(200 * 200);
    platform::WindowClass windowClass;
    windowClass.name = "WindowTest";
    Window window(windowClass, "Kelvaro", WS_OVERLAPPEDWINDOW, 0, nullptr, RECT{25, 25, 100, 100}, &memory);
    window.addDamage(RECT{0, 0, 20, 20});

    window.setRect(RECT{0, 0, 3840, 2160});
    EXPECT_TRUE(window.lacksPixels());
    EXPECT_TRUE(window.pixels().empty()) << "the old pixels are kept, though nothing shows them";
    EXPECT_TRUE(platform::IsEmpty(window.damage()));
    window.addDamage(RECT{0, 0, 20, 20});
    EXPECT_TRUE(platform::IsEmpty(window.damage()));
    EXPECT_EQ(window.rect(), (RECT{0, 0, 3840, 2160}));

    window.setRect(RECT{0, 0, 150, 150});
    EXPECT_FALSE(window.lacksPixels());
    EXPECT_EQ(window.pixels().bounds(), (RECT{0, 0, 150, 150}));
    window.addDamage(RECT{0, 0, 20, 20});
    EXPECT_EQ(window.damage(), (RECT{0, 0, 20, 20}));
}

TEST(WindowTest, TheUpdateRegionAndDamageStayInsideTheWindow)
{
    Window window = MakeWindow();
    window.invalidate(RECT{-50, -50, 1000, 1000}, false);
    EXPECT_EQ(window.updateRect(), window.clientBounds());
    EXPECT_FALSE(window.eraseNeeded());

    // One rectangle has no holes: validating part of it keeps all of it.
    const RECT part{0, 0, 10, 10};
    window.validate(&part);
    EXPECT_EQ(window.updateRect(), window.clientBounds());
    window.validate(nullptr);
    EXPECT_TRUE(platform::IsEmpty(window.updateRect()));

    window.invalidateAll();
    EXPECT_TRUE(window.takeFrame());
    EXPECT_FALSE(window.takeFrame());
    EXPECT_TRUE(window.takeErase());
    EXPECT_EQ(window.takeUpdate(), window.clientBounds());
    EXPECT_TRUE(platform::IsEmpty(window.updateRect()));

    window.addDamage(RECT{70, 70, 500, 500});
    EXPECT_EQ(window.damage(), (RECT{70, 70, 75, 75}));
    window.setRect(RECT{25, 25, 97, 97});  // smaller: the damage shrinks with the pixels
    EXPECT_EQ(window.takeDamage(), (RECT{70, 70, 72, 72}));
    EXPECT_TRUE(platform::IsEmpty(window.damage()));
}

} // namespace
