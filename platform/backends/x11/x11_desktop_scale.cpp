#include "platform/backends/x11/x11_desktop_scale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/api/program_name.h"
#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_resources.h"
#include "platform/backends/x11/x11_xsettings.h"
#include "platform/text/quoted_value.h"

namespace platform::x11 {

namespace {

// The largest a setting may name before it counts as nonsense rather than
// as a very dense screen; from kMaxDesktopScale to it, it is capped.
constexpr int kMaxSensibleScale = 64;
constexpr double kBaseDpi = 96.0;

constexpr std::string_view kScaleName = "Gdk/WindowScalingFactor";
constexpr std::string_view kDpiName = "Xft.dpi";
constexpr std::string_view kThemeName = "Net/ThemeName";

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

ScaleSetting Malformed(std::string text) { return ScaleSetting{ScaleSetting::Kind::Malformed, 0, std::move(text)}; }

// As %g writes it in the C locale, whatever locale the program has taken:
// the messages are English, and quote values written with a point.
std::string Shown(double number)
{
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, number, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}

// A factor judged: out of range is nonsense, above the cap is capped. What
// is below a quarter step is dropped (callers round to one first).
DesktopScale Judge(double factor, std::string_view what, std::string_view value)
{
    if (!(factor >= 1) || factor > kMaxSensibleScale)
        return DesktopScale{1, "ignoring " + std::string(what) + " " + std::string(value) + ": it is not a scale " +
                                   "from 1 to " + std::to_string(kMaxSensibleScale) + "; using scale 1"};
    const int quarters = static_cast<int>(std::floor(factor * ScaleFactor::kSteps));
    const ScaleFactor scale = ScaleFactor::FromQuarters(quarters);
    if (scale.quarters() != quarters)
        return DesktopScale{scale, std::string(what) + " " + std::string(value) + " asks for scale " +
                                       Shown(static_cast<double>(quarters) / ScaleFactor::kSteps) +
                                       "; using the largest, " + scale.text()};
    return DesktopScale{scale, {}};
}

void Warn(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), line.c_str());
    std::fflush(stderr);
}

ScaleSetting ScaleOf(const std::optional<XSettings>& settings)
{
    if (!settings)
        return Malformed("the settings data");
    const auto found = settings->find(kScaleName);
    if (found == settings->end())
        return ScaleSetting{};
    const XSetting& setting = found->second;
    switch (setting.type) {
    case XSetting::Type::Integer:
        return ScaleSetting{ScaleSetting::Kind::Number, static_cast<double>(setting.integer), {}};
    case XSetting::Type::String:
        return Malformed(QuotedValue(setting.text));
    case XSetting::Type::Color:
        break;
    }
    return Malformed("a colour");
}

// Net/ThemeName, or nothing where it is missing or no string.
std::string ThemeNameOf(const std::optional<XSettings>& settings)
{
    if (!settings)
        return {};
    const auto found = settings->find(kThemeName);
    return found != settings->end() && found->second.type == XSetting::Type::String ? found->second.text
                                                                                     : std::string();
}

} // namespace

ScaleSetting ReadXSettingsScale(std::span<const std::uint8_t> property)
{
    return ScaleOf(DecodeXSettings(property));
}

ScaleSetting ReadXftDpi(std::string_view resources)
{
    const std::optional<std::string_view> value = ResourceValue(resources, kDpiName);
    return XftDpiSetting(value ? std::optional<std::string>(std::string(*value)) : std::nullopt);
}

ScaleSetting XftDpiSetting(const std::optional<std::string>& value)
{
    if (!value)
        return ScaleSetting{};
    double dpi = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, dpi, std::chars_format::fixed);
    if (value->empty() || error != std::errc() || end != last || !std::isfinite(dpi))
        return Malformed(QuotedValue(*value));
    return ScaleSetting{ScaleSetting::Kind::Number, dpi, QuotedValue(*value)};
}

DesktopScale ChooseDesktopScale(const ScaleSetting& xsettingsFactor, const ScaleSetting& xftDpi)
{
    const std::string fromXSettings = "XSETTINGS " + std::string(kScaleName);
    switch (xsettingsFactor.kind) {
    case ScaleSetting::Kind::Number:
        return Judge(xsettingsFactor.number, fromXSettings, Shown(xsettingsFactor.number));
    case ScaleSetting::Kind::Malformed:
        return DesktopScale{1, "ignoring " + fromXSettings + ": " + xsettingsFactor.text +
                                   " is not a whole number; using scale 1"};
    case ScaleSetting::Kind::Absent:
        break;
    }
    const std::string fromResources = std::string(kDpiName) + " in the X resources";
    switch (xftDpi.kind) {
    case ScaleSetting::Kind::Number: {
        if (!(xftDpi.number > 0) || xftDpi.number > kMaxSensibleScale * kBaseDpi)
            return DesktopScale{1, "ignoring " + fromResources + " " + xftDpi.text +
                                       ": it is not a resolution from 1 to " +
                                       Shown(kMaxSensibleScale * kBaseDpi) + " DPI; using scale 1"};
        // The nearest quarter of 96, a half going up (108 is 1.25); at least 1.
        const double quarters = std::floor(xftDpi.number * ScaleFactor::kSteps / kBaseDpi + 0.5);
        return Judge(std::max(1.0, quarters / ScaleFactor::kSteps), fromResources, xftDpi.text);
    }
    case ScaleSetting::Kind::Malformed:
        return DesktopScale{1, "ignoring " + fromResources + ": " + xftDpi.text +
                                   " is not a number of dots per inch; using scale 1"};
    case ScaleSetting::Kind::Absent:
        break;
    }
    return DesktopScale{};
}

namespace {

// Properties this large are no settings anyone writes; reading more would
// only let another client make us hold its data.
constexpr std::uint32_t kMaxWords = 256 * 1024;

} // namespace

void DesktopScaleWatcher::ask(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t selection,
                              xcb_atom_t settings)
{
    connection_ = connection;
    root_ = root;
    selection_ = selection;
    settings_ = settings;
    ownerAsked_ = selection_ != XCB_ATOM_NONE;
    if (ownerAsked_)
        ownerCookie_ = xcb_get_selection_owner(connection_, selection_);
}

bool DesktopScaleWatcher::hearOwner()
{
    owner_ = XCB_WINDOW_NONE;
    if (std::exchange(ownerAsked_, false)) {
        if (Reply<xcb_get_selection_owner_reply_t> reply{
                xcb_get_selection_owner_reply(connection_, ownerCookie_, nullptr)})
            owner_ = reply->owner;
    }
    settingsAsked_ = owner_ != XCB_WINDOW_NONE && settings_ != XCB_ATOM_NONE;
    if (settingsAsked_) {
        ownerAttributes_ = xcb_get_window_attributes(connection_, owner_);
        ownerSettings_ = xcb_get_property(connection_, 0, owner_, settings_, settings_, 0, kMaxWords);
    }
    return settingsAsked_;
}

void DesktopScaleWatcher::finish(const DesktopResources& resources)
{
    readSettings();
    dpi_ = XftDpiSetting(resources.xftDpi);
    choose();
}

void DesktopScaleWatcher::readSettings()
{
    factor_ = ScaleSetting{};
    themeName_.clear();
    if (!std::exchange(settingsAsked_, false))
        return;
    // Watched from now on, adding to what this client already selects
    // there: another client may name the root or one of our own windows
    // as the owner, and replacing their masks would cost us our input.
    // An error for a window that has just gone arrives as an event
    // nothing takes.
    const std::uint32_t wanted = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (Reply<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(connection_, ownerAttributes_, nullptr)}) {
        const std::uint32_t mask = attributes->your_event_mask | wanted;
        // Sent at once: a change of the settings after this read must
        // find it selected.
        if (mask != attributes->your_event_mask) {
            xcb_change_window_attributes(connection_, owner_, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection_);
        }
    }
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, ownerSettings_, nullptr)};
    if (reply && reply->type == settings_ && reply->format == 8) {
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        const std::optional<XSettings> settings = DecodeXSettings(std::span<const std::uint8_t>(bytes, length));
        factor_ = ScaleOf(settings);
        themeName_ = ThemeNameOf(settings);
    }
}

void DesktopScaleWatcher::choose()
{
    scale_ = ChooseDesktopScale(factor_, dpi_);
    if (!scale_.warning.empty() && scale_.warning != lastWarning_)
        Warn(scale_.warning);
    lastWarning_ = scale_.warning;
}

void DesktopScaleWatcher::notice(const xcb_generic_event_t& event)
{
    if (!connection_)
        return;
    // Only the server reports a change or a window's end; a client's notice
    // of either is a forgery, which would cost a read each.
    const bool synthetic = (event.response_type & 0x80) != 0;
    switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        xcb_property_notify_event_t property;
        std::memcpy(&property, &event, sizeof property);
        due_ |= !synthetic && property.window == owner_ && owner_ != XCB_WINDOW_NONE && property.atom == settings_;
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        // A new settings manager announces itself to the root.
        xcb_client_message_event_t message;
        std::memcpy(&message, &event, sizeof message);
        due_ |= message.window == root_ && message.type == manager_ && manager_ != XCB_ATOM_NONE &&
                message.format == 32 && message.data.data32[1] == selection_;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        xcb_destroy_notify_event_t destroy;
        std::memcpy(&destroy, &event, sizeof destroy);
        due_ |= !synthetic && destroy.window == owner_ && owner_ != XCB_WINDOW_NONE;
        break;
    }
    default:
        break;
    }
}

void DesktopScaleWatcher::refresh(const DesktopResources& resources)
{
    if (std::exchange(due_, false)) {
        ask(connection_, root_, selection_, settings_);
        hearOwner();
        readSettings();
    }
    dpi_ = XftDpiSetting(resources.xftDpi);
    choose();
}

} // namespace platform::x11
