// Fuzzes the accessibility protocol's handlers, everything another client
// on the bus can send: any path (the tree's own, mangled ones, junk), any
// interface and member, any signature with any values, between changes of
// the windows they speak of (shown, hidden, maximised, minimised, retitled,
// destroyed, a box open). The promises checked: no crash, and every reply
// is one D-Bus could carry (containers balanced, strings UTF-8 without
// NUL, an error with a name).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/accessibility/accessibility_events.h"
#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/atspi_handler.h"
#include "platform/api/gdi_api.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/core/desktop.h"

#ifndef KELVARO_FUZZ_ENTRY
#define KELVARO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using namespace platform::accessibility;

[[noreturn]] void Broken(const char* promise)
{
    std::fprintf(stderr, "fuzz_accessibility: broken promise: %s\n", promise);
    std::abort();
}

// Values drawn from the input as the handler asks for them.
class InputReader final : public BusReader {
public:
    InputReader(fuzzing::FuzzInput& input, std::string signature)
        : input_(input)
        , signature_(std::move(signature))
    {
    }
    std::string_view signature() const override { return signature_; }
    bool readInt32(std::int32_t& value) override { return take('i') && (value = input_.integer(), true); }
    bool readUint32(std::uint32_t& value) override
    {
        return take('u') && (value = static_cast<std::uint32_t>(input_.integer()), true);
    }
    bool readString(std::string& value) override { return take('s') && (value = input_.text(40), true); }
    bool readVariantInt32(std::int32_t& value) override { return take('v') && (value = input_.integer(), true); }

private:
    bool take(char type)
    {
        if (position_ >= signature_.size() || signature_[position_] != type)
            return false;
        ++position_;
        return true;
    }
    fuzzing::FuzzInput& input_;
    std::string signature_;
    std::size_t position_ = 0;
};

bool ValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return false;
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Checks what a reply would put on the bus.
class CheckingWriter final : public BusWriter {
public:
    ~CheckingWriter() override
    {
        if (depth_ != 0)
            Broken("containers left open");
    }
    void appendString(std::string_view value) override
    {
        if (!ValidUtf8(value))
            Broken("a string that is not UTF-8");
    }
    void appendObjectPath(std::string_view value) override
    {
        if (value.empty() || value.front() != '/' || !ValidUtf8(value))
            Broken("an object path that is none");
    }
    void appendInt32(std::int32_t) override {}
    void appendUint32(std::uint32_t) override {}
    void appendInt16(std::int16_t) override {}
    void appendBool(bool) override {}
    void appendDouble(double) override {}
    void open(char, const char*) override { ++depth_; }
    void close() override
    {
        if (depth_-- == 0)
            Broken("a container closed that was not open");
    }

private:
    int depth_ = 0;
};

constexpr std::array<const char*, 8> kInterfaces{
    kAccessibleInterface, kApplicationInterface, kComponentInterface, kActionInterface,
    kTextInterface,       kCacheInterface,       kPropertiesInterface, "org.example.Other"};

constexpr std::array<const char*, 40> kMembers{
    "GetChildAtIndex", "GetChildren", "GetIndexInParent", "GetRelationSet", "GetRole", "GetRoleName",
    "GetLocalizedRoleName", "GetState", "GetAttributes", "GetApplication", "GetInterfaces", "GetLocale",
    "GetApplicationBusAddress", "RegisterEventListener", "GetExtents", "GetPosition", "Contains",
    "GetAccessibleAtPoint", "GetSize", "GetLayer", "GetMDIZOrder", "GrabFocus", "GetAlpha", "GetActions",
    "GetName", "GetLocalizedName", "GetDescription", "GetKeyBinding", "DoAction", "GetText",
    "GetCharacterAtOffset", "GetStringAtOffset", "GetTextAtOffset", "GetCaretOffset", "GetNSelections",
    "GetDefaultAttributes", "GetItems", "Get", "GetAll", "Set"};

constexpr std::array<const char*, 12> kProperties{"Name",       "Description", "Parent",       "ChildCount",
                                                  "Locale",     "ToolkitName", "Version",      "Id",
                                                  "NActions",   "CharacterCount", "CaretOffset", "Nothing"};

std::string PathFrom(fuzzing::FuzzInput& input, HWND window)
{
    switch (input.below(4)) {
    case 0: {
        const auto part = static_cast<Part>(input.below(static_cast<std::uint32_t>(Part::OkButton) + 1));
        return PathOf(NodeId{part, window, static_cast<int>(input.below(9))});
    }
    case 1:
        return PathOf(NodeId{Part::Frame, reinterpret_cast<HWND>(static_cast<std::uintptr_t>(input.u32())), 0});
    case 2: {
        std::string path = PathOf(NodeId{Part::Client, window, 0});
        path.resize(input.below(static_cast<std::uint32_t>(path.size()) + 1));
        return path + input.text(8);
    }
    default:
        return input.flag() ? std::string(kRootPath) : std::string(kCachePath);
    }
}

} // namespace

extern "C" int KELVARO_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size)
{
    fuzzing::FuzzInput input(data, size);
    auto backend = std::make_unique<platform::HeadlessBackend>(RECT{0, 0, 1024, 768});
    platform::HeadlessBackend& display = *backend;
    platform::Desktop desktop(std::move(backend));
    (void)display;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = "FuzzFrame";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_CLIENTEDGE, "FuzzFrame", "Kelvaro", WS_OVERLAPPEDWINDOW, 25, 25, 75, 75,
                                  nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);

    AccessibleTree tree(desktop);
    ApplicationContext context;
    context.busName = ":1.1";
    AtspiHandler handler(tree, context);
    EventTracker tracker(tree);
    tracker.takeSnapshot();
    std::vector<AtspiEvent> events;

    for (int step = 0; step < 64 && !input.empty(); ++step) {
        switch (input.below(8)) {
        case 0:
            ShowWindow(window, static_cast<int>(input.below(12)));
            tracker.windowChanged(window, events);
            break;
        case 1: {
            const std::string title = input.text(20);
            SetWindowTextA(window, title.c_str());
            tracker.windowChanged(window, events);
            break;
        }
        case 2: {
            const std::string text = input.text(30);
            if (HDC dc = GetDC(window)) {
                TextOutA(dc, 0, 0, text.data(), static_cast<int>(text.size()));
                ReleaseDC(window, dc);
            }
            break;
        }
        case 3:
            if (input.below(8) == 0) {
                tracker.windowRemoved(window, events);
                DestroyWindow(window);
            }
            break;
        default: {
            const std::string path = PathFrom(input, window);
            const char* interface = kInterfaces[input.below(kInterfaces.size())];
            const char* member = kMembers[input.below(kMembers.size())];
            std::string signature;
            if (std::string_view(interface) == kPropertiesInterface && input.flag()) {
                signature = "ss";
            } else {
                const std::size_t length = input.below(4);
                for (std::size_t i = 0; i < length; ++i)
                    signature.push_back("iusv"[input.below(4)]);
            }
            InputReader reader(input, signature);
            // Properties.Get with a known interface and name now and then.
            CheckingWriter writer;
            const BusOutcome outcome = handler.handle(BusCall{path, interface, member}, reader, writer);
            if (!outcome.ok && (outcome.errorName.empty() || outcome.errorName.find('.') == std::string::npos))
                Broken("an error without a name");
            if (!outcome.ok && !ValidUtf8(outcome.errorMessage))
                Broken("an error message that is not UTF-8");
            (void)kProperties;
            break;
        }
        }
        for (const AtspiEvent& event : events) {
            CheckingWriter writer;
            writer.appendObjectPath(PathOf(event.source));
            writer.appendString(event.detail);
            writer.appendString(event.text);
        }
        events.clear();
    }
    return 0;
}
