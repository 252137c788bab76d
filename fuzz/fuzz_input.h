// The fuzzer's bytes as a stream of small decisions. Reading past the end
// gives zeros, so every input, however short, decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzing {

class FuzzInput {
public:
    // `magnitude` caps integer(): 0 leaves the whole 32-bit range.
    FuzzInput(const std::uint8_t* data, std::size_t size, std::int32_t magnitude = 0)
        : data_(data)
        , size_(size)
        , magnitude_(magnitude)
    {
    }

    bool empty() const { return offset_ >= size_; }
    std::size_t remaining() const { return empty() ? 0 : size_ - offset_; }

    std::uint8_t byte() { return empty() ? 0 : data_[offset_++]; }
    bool flag() { return (byte() & 1) != 0; }

    template <typename T>
    T raw()
    {
        T value{};
        std::uint8_t bytes[sizeof(T)]{};
        for (std::uint8_t& b : bytes)
            b = byte();
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    std::uint16_t u16() { return raw<std::uint16_t>(); }
    std::uint32_t u32() { return raw<std::uint32_t>(); }
    std::uint64_t u64() { return raw<std::uint64_t>(); }

    // 0 .. bound-1; bound 0 gives 0.
    std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : byte() % bound; }

    // A 32-bit integer drawn so that the interesting values come often: small
    // numbers, both signs, the edges of 16 and 32 bits.
    std::int32_t integer()
    {
        const std::int32_t value = anyInteger();
        if (magnitude_ <= 0 || (value >= -magnitude_ && value <= magnitude_))
            return value;
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) % (std::int64_t{magnitude_} + 1));
    }

    // Up to `maxLength` bytes, any values (NUL included, which ends a C string early).
    std::string text(std::size_t maxLength)
    {
        std::size_t length = byte() % (maxLength + 1);
        std::string s;
        for (std::size_t i = 0; i < length && !empty(); ++i)
            s.push_back(static_cast<char>(byte()));
        return s;
    }

private:
    std::int32_t anyInteger()
    {
        switch (byte() % 8) {
        case 0:
            return static_cast<std::int8_t>(byte());
        case 1:
            return static_cast<std::int16_t>(u16());
        case 2: {
            static constexpr std::int32_t kEdges[] = {0, 1, -1, 75, 100, 0x7FFF, -0x8000, 0xFFFF, 0x10000,
                                                      INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
            return kEdges[byte() % (sizeof kEdges / sizeof kEdges[0])];
        }
        case 3:
            return static_cast<std::int32_t>(u32());
        default:
            return byte() % 200;  // on-screen sizes and positions, the common case
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::int32_t magnitude_;
    std::size_t offset_ = 0;
};

} // namespace fuzzing
