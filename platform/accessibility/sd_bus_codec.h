// The handlers' reader and writer over the bus library's messages.
#pragma once

#include <string>

#include "platform/accessibility/bus_message.h"
#include "platform/accessibility/sd_bus_library.h"

namespace platform::accessibility {

class SdBusReader final : public BusReader {
public:
    SdBusReader(const SdBus& bus, sd_bus_message* message);
    std::string_view signature() const override { return signature_; }
    bool readInt32(std::int32_t& value) override;
    bool readUint32(std::uint32_t& value) override;
    bool readString(std::string& value) override;
    bool readVariantInt32(std::int32_t& value) override;

private:
    const SdBus& bus_;
    sd_bus_message* message_;
    std::string_view signature_;
};

// Remembers the first append the library refused (a string that is not
// UTF-8, say), so the caller sends an error instead of half a reply.
class SdBusWriter final : public BusWriter {
public:
    SdBusWriter(const SdBus& bus, sd_bus_message* message)
        : bus_(bus)
        , message_(message)
    {
    }
    bool failed() const { return failed_; }

    void appendString(std::string_view value) override;
    void appendObjectPath(std::string_view value) override;
    void appendInt32(std::int32_t value) override { basic('i', &value); }
    void appendUint32(std::uint32_t value) override { basic('u', &value); }
    void appendInt16(std::int16_t value) override { basic('n', &value); }
    void appendBool(bool value) override
    {
        const int truth = value ? 1 : 0;
        basic('b', &truth);
    }
    void appendDouble(double value) override { basic('d', &value); }
    void open(char type, const char* contents) override;
    void close() override;

private:
    void basic(char type, const void* value);

    const SdBus& bus_;
    sd_bus_message* message_;
    std::string scratch_;
    bool failed_ = false;
};

} // namespace platform::accessibility
