// Presented pixels, read back from the server, on both transports: shared
// memory and PutImage (KELVARO_NO_SHM=1).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_pixel_format.h"
#include "platform/backends/x11/x11_presenter.h"
#include "platform/backends/x11/x11_shm_segment.h"
#include "private_x_server.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

// Compares what `window` shows on screen with `expected`, over the part of
// the window the screen holds.
::testing::AssertionResult Shows(XObserver& observer, xcb_window_t window, const Bitmap& expected)
{
    const std::optional<RECT> onRoot = observer.rootGeometry(window);
    if (!onRoot)
        return ::testing::AssertionFailure() << "the window is gone";
    const RECT visible = Offset(Intersect(*onRoot, observer.screenRect()), -onRoot->left, -onRoot->top);
    const RECT compared = Intersect(visible, expected.bounds());
    if (IsEmpty(compared))
        return ::testing::AssertionFailure() << "no part of the window is on screen";
    const std::optional<kelvaro::xtest::ScreenImage> shown = observer.image(window, compared);
    if (!shown)
        return ::testing::AssertionFailure() << "the server refused GetImage";
    int wrong = 0;
    std::string first;
    for (int y = compared.top; y < compared.bottom; ++y)
        for (int x = compared.left; x < compared.right; ++x) {
            const Pixel actual = shown->at(x - compared.left, y - compared.top);
            if (actual != expected.at(x, y) && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(actual) +
                        ", wanted " + std::to_string(expected.at(x, y));
        }
    if (wrong)
        return ::testing::AssertionFailure() << wrong << " pixels differ; first " << first;
    return ::testing::AssertionSuccess();
}

struct PresentCase {
    bool sharedMemory;
    int width;
    int height;
};

std::string CaseName(const ::testing::TestParamInfo<PresentCase>& info)
{
    return std::string(info.param.sharedMemory ? "Shm" : "PutImage") + "_" + std::to_string(info.param.width) +
           "x" + std::to_string(info.param.height);
}

class X11PresentTest : public X11BackendTest, public ::testing::WithParamInterface<PresentCase> {
protected:
    void SetUp() override
    {
        noShm_.emplace("KELVARO_NO_SHM", GetParam().sharedMemory ? nullptr : "1");
        X11BackendTest::SetUp();
    }

    void expectTransport()
    {
        EXPECT_EQ(backend_->usesSharedMemory(), GetParam().sharedMemory)
            << (GetParam().sharedMemory ? "shared memory failed on a local server that offers it"
                                        : "KELVARO_NO_SHM=1 was not honoured");
    }

    std::optional<ScopedEnvironment> noShm_;
};

TEST_P(X11PresentTest, WholeSurfaceArrivesPixelForPixel)
{
    const PresentCase& c = GetParam();
    const SurfaceId id = showNew(RECT{0, 0, c.width, c.height});
    const Bitmap pixels = Pattern(c.width, c.height, 1);
    backend_->present(id, pixels, pixels.bounds());
    syncBackend();
    expectTransport();
    EXPECT_TRUE(Shows(observer_, window(id), pixels));
}

TEST_P(X11PresentTest, DamageReplacesOnlyItsRectangle)
{
    const PresentCase& c = GetParam();
    const SurfaceId id = showNew(RECT{0, 0, c.width, c.height});
    Bitmap expected = Pattern(c.width, c.height, 1);
    backend_->present(id, expected, expected.bounds());

    // Two updates, one inside and one reaching past the bitmap's edge; the
    // second overlaps the first, so shared memory must not be rewritten
    // while the server may still read it.
    const Bitmap next = Pattern(c.width, c.height, 2);
    const RECT inside{c.width / 5, c.height / 4, c.width / 2, c.height / 2};
    const RECT pastEdge{c.width / 3, c.height / 3, c.width + 50, c.height + 50};
    for (const RECT& damage : {inside, pastEdge}) {
        backend_->present(id, next, damage);
        const RECT clipped = Intersect(damage, expected.bounds());
        expected.copyFrom(next, clipped, clipped.left, clipped.top);
    }
    syncBackend();
    expectTransport();
    EXPECT_TRUE(Shows(observer_, window(id), expected));
}

TEST_P(X11PresentTest, EmptyAndOutsideDamageSendNothing)
{
    const PresentCase& c = GetParam();
    const SurfaceId id = showNew(RECT{0, 0, c.width, c.height});
    const Bitmap pixels = Pattern(c.width, c.height, 3);
    backend_->present(id, pixels, pixels.bounds());
    const Bitmap other(c.width, c.height, 0xFF00FF);
    backend_->present(id, other, RECT{10, 10, 10, 40});
    EXPECT_EQ(backend_->requestsInLastPresent(), 0);
    backend_->present(id, other, RECT{c.width, 0, c.width + 20, 20});
    EXPECT_EQ(backend_->requestsInLastPresent(), 0);
    syncBackend();
    EXPECT_TRUE(Shows(observer_, window(id), pixels));
}

INSTANTIATE_TEST_SUITE_P(Transports, X11PresentTest,
                         ::testing::Values(PresentCase{true, 75, 75}, PresentCase{false, 75, 75},
                                           PresentCase{true, 1000, 1000}, PresentCase{false, 1000, 1000}),
                         CaseName);

// A window of the observer's at (0, 0), mapped, for the presenter alone.
// Override-redirect keeps a window manager out of the way.
xcb_window_t ShowPlainWindow(XObserver& observer, int width, int height)
{
    xcb_connection_t* connection = observer.connection();
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, observer.root(), 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, observer.screen()->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(connection, window);
    observer.sync();
    return window;
}

// The presenter alone, on a window of the observer's, with a request limit
// far below the server's so that images must be cut into bands.
TEST(X11PresenterBands, ImagesAboveTheRequestLimitGoInBands)
{
    XObserver observer;
    ASSERT_TRUE(observer.connected()) << "these tests need an X server in $DISPLAY";
    xcb_connection_t* connection = observer.connection();
    const std::optional<PixelFormat> format = DescribeRootFormat(xcb_get_setup(connection), observer.screen());
    ASSERT_TRUE(format);

    const xcb_window_t window = ShowPlainWindow(observer, 300, 200);

    constexpr std::size_t kLimit = 16 * 1024;
    Presenter presenter(connection, observer.root(), *format, kLimit, Presenter::Transport::PutImage);
    SurfaceImage image;
    Bitmap expected(300, 200, 0);
    struct Case {
        const char* name;
        RECT damage;
        unsigned seed;
    };
    const Case cases[] = {
        {"whole rows, sent as they lie", RECT{0, 0, 300, 200}, 1},
        {"part rows, copied out first", RECT{17, 9, 260, 190}, 2},
    };
    for (const Case& c : cases) {
        const Bitmap pixels = Pattern(300, 200, c.seed);
        presenter.present(window, pixels, c.damage, image);
        expected.copyFrom(pixels, c.damage, c.damage.left, c.damage.top);
        observer.sync();
        const std::size_t bytes = RowBytes(*format, Width(c.damage)) * static_cast<std::size_t>(Height(c.damage));
        EXPECT_GE(static_cast<std::size_t>(presenter.requestsInLastPresent()), bytes / kLimit + 1) << c.name;
        EXPECT_TRUE(Shows(observer, window, expected)) << c.name;
        EXPECT_FALSE(xcb_connection_has_error(connection)) << c.name << ": a band exceeded the limit";
    }
    xcb_destroy_window(connection, window);
    observer.sync();
}

// The presenter writes its images on the socket itself, which XCB counts
// requests by but sees no reply to. Past 2^16 requests without a reply XCB
// would take a reply's 16-bit sequence number for an older one's, so the
// answer to a later round trip would never be found.
TEST(X11PresenterOwnSocket, RoundTripsStillAnswerAfterManyPresents)
{
    XObserver observer;
    ASSERT_TRUE(observer.connected()) << "these tests need an X server in $DISPLAY";
    xcb_connection_t* connection = observer.connection();
    const std::optional<PixelFormat> format = DescribeRootFormat(xcb_get_setup(connection), observer.screen());
    ASSERT_TRUE(format);
    const xcb_window_t window = ShowPlainWindow(observer, 4, 1);

    Presenter presenter(connection, observer.root(), *format, std::size_t{1} << 18, Presenter::Transport::PutImage);
    SurfaceImage image;
    Bitmap pixels(4, 1, 0);
    constexpr int kPresents = 70'000;
    for (int i = 0; i < kPresents; ++i) {
        pixels.at(i % 4, 0) = static_cast<Pixel>(i) & 0xFFFFFF;
        presenter.present(window, pixels, RECT{i % 4, 0, i % 4 + 1, 1}, image);
    }

    // A round trip with a time limit: a reply taken for another request's
    // would leave this one waiting for ever.
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    void* reply = nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!xcb_poll_for_reply(connection, cookie.sequence, &reply, nullptr) &&
           std::chrono::steady_clock::now() < giveUp && !xcb_connection_has_error(connection)) {
        pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&socket, 1, 100);
        std::free(xcb_poll_for_event(connection));
    }
    EXPECT_NE(reply, nullptr) << "the round trip after the presents was never answered";
    std::free(reply);
    EXPECT_FALSE(xcb_connection_has_error(connection));
    EXPECT_TRUE(Shows(observer, window, pixels));
    xcb_destroy_window(connection, window);
    observer.sync();
}

// The presenter alone with shared memory, on a 1000 x 800 window of the
// observer's.
class X11PresenterSharedMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(observer.connected()) << "these tests need an X server in $DISPLAY";
        connection = observer.connection();
        if (!ServerHasShm(connection))
            GTEST_SKIP() << "the server has no MIT-SHM";
        format = DescribeRootFormat(xcb_get_setup(connection), observer.screen());
        ASSERT_TRUE(format);
        window = ShowPlainWindow(observer, 1000, 800);
        presenter.emplace(connection, observer.root(), *format, std::size_t{1} << 22,
                          Presenter::Transport::SharedMemory);
    }
    void TearDown() override
    {
        if (presenter)
            presenter->release(image);
        if (window != XCB_WINDOW_NONE) {
            xcb_destroy_window(connection, window);
            observer.sync();
        }
    }

    XObserver observer;
    xcb_connection_t* connection = nullptr;
    std::optional<PixelFormat> format;
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<Presenter> presenter;
    SurfaceImage image;
};

// A window's segment follows its frame down, so memory taken for a large
// frame is not kept for a small one.
TEST_F(X11PresenterSharedMemory, TheSegmentShrinksOrGoesWhenFramesBecomeSmall)
{
    const auto frame = [&](int width, int height) { return RowBytes(*format, width) * static_cast<std::size_t>(height); };
    struct Step {
        const char* name;
        SIZE size;
        std::size_t segment;  // what it keeps after presenting the whole frame; 0 for none
    };
    const Step steps[] = {
        {"a large frame shares memory", SIZE{1000, 800}, frame(1000, 800)},
        {"a little smaller keeps the segment", SIZE{1000, 700}, frame(1000, 800)},
        {"less than half gets a smaller one", SIZE{1000, 300}, frame(1000, 300)},
        {"a small frame keeps none", SIZE{75, 75}, 0},
        {"large again shares again", SIZE{1000, 800}, frame(1000, 800)},
        {"a maximised window restored keeps none", SIZE{75, 75}, 0},
    };
    for (const Step& step : steps) {
        const Bitmap pixels = Pattern(step.size.cx, step.size.cy, static_cast<unsigned>(step.size.cy));
        presenter->present(window, pixels, pixels.bounds(), image);
        observer.sync();
        EXPECT_EQ(image.segment ? image.segment->size() : 0, step.segment) << step.name;
        EXPECT_TRUE(Shows(observer, window, pixels)) << step.name;
        EXPECT_EQ(presenter->transport(), Presenter::Transport::SharedMemory) << step.name;
    }
}

// A limit on this process's address space, `headroom` bytes above what it
// uses now, for one scope.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t headroom)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        std::size_t usedKb = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0)
                usedKb = std::stoul(line.substr(7));
        getrlimit(RLIMIT_AS, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = usedKb * 1024 + headroom;
        applied_ = usedKb > 0 && setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

// A segment this process cannot map (a limit on its address space) sends
// that frame by PutImage; shared memory stays in use, for a frame that fits.
TEST_F(X11PresenterSharedMemory, ASegmentThisProcessCannotMapSendsThatFrameByPutImage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit here";
#endif
    const Bitmap large = Pattern(1000, 800, 5);
    const Bitmap smaller = Pattern(1000, 300, 6);

    bool shown = false;
    {
        // Room for a few small allocations, not for the 3 MB segment.
        AddressSpaceLimit limit(1 << 20);
        ASSERT_TRUE(limit.applied());
        shown = presenter->present(window, large, large.bounds(), image);
    }
    observer.sync();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(image.segment);
    EXPECT_TRUE(Shows(observer, window, large));
    EXPECT_EQ(presenter->transport(), Presenter::Transport::SharedMemory) << "shared memory given up for good";

    presenter->present(window, smaller, smaller.bounds(), image);
    observer.sync();
    EXPECT_TRUE(image.segment) << "a frame smaller than the refused one shares no memory";
    EXPECT_TRUE(Shows(observer, window, smaller));
}

// What `window` shows, as the server's own bytes in its layout.
std::vector<std::uint8_t> RawImage(xcb_connection_t* connection, xcb_window_t window, int width, int height)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    std::vector<std::uint8_t> bytes;
    if (reply != nullptr) {
        const std::uint8_t* data = xcb_get_image_data(reply);
        bytes.assign(data, data + xcb_get_image_data_length(reply));
    }
    std::free(reply);
    return bytes;
}

// Rows for a server of another layout (16 bits a pixel) are converted into
// room of their own; where a band's room cannot be had, they go in smaller
// bands, and the picture is the same as with room to spare. Empty when so,
// otherwise what went wrong.
std::string PresentConvertedRowsInLittleMemory()
{
    kelvaro::xtest::PrivateXServer::Options options;
    options.width = 1000;
    options.height = 800;
    options.depth = 16;
    std::string error;
    const std::unique_ptr<kelvaro::xtest::PrivateXServer> server =
        kelvaro::xtest::PrivateXServer::Start(options, error);
    if (!server)
        return error;
    const std::unique_ptr<XObserver> observer = XObserver::Connect(server->display(), error);
    if (!observer)
        return error;
    xcb_connection_t* connection = observer->connection();
    const std::optional<PixelFormat> format = DescribeRootFormat(xcb_get_setup(connection), observer->screen());
    if (!format || MatchesBitmapLayout(*format))
        return "no 16-bit format that needs its rows converted";

    const xcb_window_t window = ShowPlainWindow(*observer, 1000, 800);
    const Bitmap pixels = Pattern(1000, 800, 7);
    const Bitmap other = Pattern(1000, 800, 8);
    SurfaceImage image;
    // The whole 1.6 MB frame goes in one band where memory allows.
    Presenter spacious(connection, observer->root(), *format, std::size_t{4} << 20, Presenter::Transport::PutImage);
    if (!spacious.present(window, pixels, pixels.bounds(), image) || spacious.requestsInLastPresent() != 1)
        return "the frame did not go in one band with room to spare";
    const std::vector<std::uint8_t> expected = RawImage(connection, window, 1000, 800);
    spacious.present(window, other, other.bounds(), image);
    if (expected.empty() || RawImage(connection, window, 1000, 800) == expected)
        return "the frames cannot be told apart";

    Presenter cramped(connection, observer->root(), *format, std::size_t{4} << 20, Presenter::Transport::PutImage);
    bool shown = false;
    {
        AddressSpaceLimit limit(512 << 10);
        if (!limit.applied())
            return "no limit on the address space";
        shown = cramped.present(window, pixels, pixels.bounds(), image);
    }
    observer->sync();
    if (!shown)
        return "the present failed";
    if (cramped.requestsInLastPresent() <= 1)
        return "one band, though its room was more than the memory left";
    if (xcb_connection_has_error(connection))
        return "the connection broke";
    if (RawImage(connection, window, 1000, 800) != expected)
        return "the smaller bands show another picture";
    return {};
}

TEST(X11PresenterBands, ConvertedRowsGoInSmallerBandsWhereABandsRoomCannotBeHad)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit here";
#endif
    // In a process of its own, started afresh: free space earlier tests left
    // in the heap would serve the band's room, unseen by the limit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string wrong = PresentConvertedRowsInLittleMemory();
            std::fprintf(stderr, "%s\n", wrong.c_str());
            std::exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Uncovering a window asks for the uncovered part again.
TEST_F(X11BackendTest, UncoveringAsksForTheUncoveredPart)
{
    const SurfaceId id = showNew(RECT{50, 50, 250, 200});
    const std::size_t before = settle();

    xcb_connection_t* connection = observer_.connection();
    const xcb_window_t cover = xcb_generate_id(connection);
    const std::uint32_t values[] = {0x00FF00, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, observer_.root(), 80, 70, 60, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, observer_.screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, cover);
    observer_.sync();
    xcb_destroy_window(connection, cover);
    observer_.sync();

    const std::optional<BackendEvent> exposed = waitFor(BackendEvent::Type::Exposed);
    ASSERT_TRUE(exposed);
    EXPECT_EQ(exposed->surface, id);
    EXPECT_EQ(exposed->rect, (RECT{30, 20, 90, 60}));
    drain();
    EXPECT_EQ(received(BackendEvent::Type::Exposed, before).size(), 1u) << "one uncovering, one event";
}

} // namespace
} // namespace platform::x11::testing
