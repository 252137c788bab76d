#include "platform/accessibility/sd_bus_codec.h"

namespace platform::accessibility {

SdBusReader::SdBusReader(const SdBus& bus, sd_bus_message* message)
    : bus_(bus)
    , message_(message)
{
    const char* signature = bus_.sd_bus_message_get_signature(message_, 1);
    signature_ = signature ? signature : "";
}

bool SdBusReader::readInt32(std::int32_t& value) { return bus_.sd_bus_message_read_basic(message_, 'i', &value) > 0; }

bool SdBusReader::readUint32(std::uint32_t& value)
{
    return bus_.sd_bus_message_read_basic(message_, 'u', &value) > 0;
}

bool SdBusReader::readString(std::string& value)
{
    const char* text = nullptr;
    if (bus_.sd_bus_message_read_basic(message_, 's', &text) <= 0 || text == nullptr)
        return false;
    value = text;
    return true;
}

bool SdBusReader::readVariantInt32(std::int32_t& value)
{
    if (bus_.sd_bus_message_enter_container(message_, 'v', "i") <= 0)
        return false;
    const bool read = readInt32(value);
    return bus_.sd_bus_message_exit_container(message_) >= 0 && read;
}

void SdBusWriter::basic(char type, const void* value)
{
    if (!failed_ && bus_.sd_bus_message_append_basic(message_, type, value) < 0)
        failed_ = true;
}

void SdBusWriter::appendString(std::string_view value)
{
    scratch_.assign(value);
    basic('s', scratch_.c_str());
}

void SdBusWriter::appendObjectPath(std::string_view value)
{
    scratch_.assign(value);
    basic('o', scratch_.c_str());
}

void SdBusWriter::open(char type, const char* contents)
{
    if (!failed_ && bus_.sd_bus_message_open_container(message_, type, contents) < 0)
        failed_ = true;
}

void SdBusWriter::close()
{
    if (!failed_ && bus_.sd_bus_message_close_container(message_) < 0)
        failed_ = true;
}

} // namespace platform::accessibility
