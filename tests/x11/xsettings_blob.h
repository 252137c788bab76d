// An _XSETTINGS_SETTINGS property made the way a settings manager writes
// one, in either byte order, for tests of the settings reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::x11::testing {

// An _XSETTINGS_SETTINGS property, written as a settings manager does.
class SettingsBlob {
public:
    explicit SettingsBlob(bool bigEndian = false)
        : big_(bigEndian)
    {
        bytes_ = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
        number(4, 7);  // serial
        number(4, 0);  // count, filled in as settings come
    }

    SettingsBlob& integer(const std::string& name, std::int32_t value)
    {
        header(0, name);
        number(4, static_cast<std::uint32_t>(value));
        return *this;
    }

    SettingsBlob& string(const std::string& name, const std::string& value)
    {
        header(1, name);
        number(4, static_cast<std::uint32_t>(value.size()));
        padded(value);
        return *this;
    }

    SettingsBlob& color(const std::string& name, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                        std::uint16_t alpha)
    {
        header(2, name);
        for (std::uint16_t channel : {red, green, blue, alpha})
            number(2, channel);
        return *this;
    }

    // An entry of a type the format does not have.
    SettingsBlob& unknownType(const std::string& name)
    {
        header(7, name);
        number(4, 0);
        return *this;
    }

    SettingsBlob& truncatedBy(std::size_t n)
    {
        bytes_.resize(bytes_.size() - n);
        return *this;
    }

    std::vector<std::uint8_t> bytes() const { return bytes_; }

private:
    void header(std::uint8_t type, const std::string& name)
    {
        bytes_.push_back(type);
        bytes_.push_back(0);
        number(2, static_cast<std::uint32_t>(name.size()));
        padded(name);
        number(4, 1);  // last change serial
        ++count_;
        const std::size_t at = 8;
        for (std::size_t i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<std::uint8_t>(count_ >> (8 * (big_ ? 3 - i : i)));
    }

    void number(std::size_t size, std::uint32_t value)
    {
        for (std::size_t i = 0; i < size; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * (big_ ? size - 1 - i : i))));
    }

    void padded(const std::string& text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }

    bool big_;
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace platform::x11::testing
