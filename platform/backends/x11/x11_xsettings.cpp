#include "platform/backends/x11/x11_xsettings.h"

#include <string_view>

namespace platform::x11 {

namespace {

// Reads the format in the byte order it declares; a read past the end fails
// and spoils everything after it.
class SettingsReader {
public:
    explicit SettingsReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    bool ok() const { return ok_; }
    void setBigEndian(bool big) { big_ = big; }

    std::uint32_t number(std::size_t size)
    {
        if (!take(size))
            return 0;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t byte = bytes_[at_ - size + (big_ ? i : size - 1 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }

    std::string_view text(std::size_t size)
    {
        if (!take(size))
            return {};
        return std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_ - size), size);
    }

    void skip(std::size_t size) { take(size); }
    // Strings are padded to a multiple of four bytes.
    void pad(std::size_t size) { take((4 - size % 4) % 4); }

private:
    bool take(std::size_t size)
    {
        if (!ok_ || bytes_.size() - at_ < size) {
            ok_ = false;
            return false;
        }
        at_ += size;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool big_ = false;
    bool ok_ = true;
};

} // namespace

std::optional<XSettings> DecodeXSettings(std::span<const std::uint8_t> property)
{
    SettingsReader in(property);
    const std::uint32_t order = in.number(1);
    if (!in.ok() || order > 1)
        return std::nullopt;
    in.setBigEndian(order == 1);
    in.skip(3);
    in.number(4);  // serial
    const std::uint32_t count = in.number(4);
    XSettings settings;
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::uint32_t type = in.number(1);
        in.skip(1);
        const std::uint32_t nameLength = in.number(2);
        const std::string_view name = in.text(nameLength);
        in.pad(nameLength);
        in.number(4);  // last change serial
        XSetting setting;
        switch (type) {
        case 0:
            setting.type = XSetting::Type::Integer;
            setting.integer = static_cast<std::int32_t>(in.number(4));
            break;
        case 1: {
            setting.type = XSetting::Type::String;
            const std::uint32_t length = in.number(4);
            setting.text = std::string(in.text(length));
            in.pad(length);
            break;
        }
        case 2:
            setting.type = XSetting::Type::Color;
            for (std::uint16_t& channel : setting.color)
                channel = static_cast<std::uint16_t>(in.number(2));
            break;
        default:
            return std::nullopt;
        }
        if (in.ok())
            settings.emplace(std::string(name), std::move(setting));
    }
    if (!in.ok())
        return std::nullopt;
    return settings;
}

} // namespace platform::x11
