// One method call as the accessibility handlers see it: where it goes, what
// it carries, and the reply they write. The handlers know nothing of the
// bus library; the bridge adapts its messages to these, and the fuzzer and
// the unit tests feed their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::accessibility {

// The arguments of a call, read in order. Each read fails (returns false)
// when the next argument is not of that type; handlers check the whole
// signature first, so a failed read is a peer's malformed message.
class BusReader {
public:
    virtual ~BusReader() = default;
    virtual std::string_view signature() const = 0;
    virtual bool readInt32(std::int32_t& value) = 0;
    virtual bool readUint32(std::uint32_t& value) = 0;
    virtual bool readString(std::string& value) = 0;
    // A variant that holds an int32.
    virtual bool readVariantInt32(std::int32_t& value) = 0;
};

// The reply, written in order. Strings must be UTF-8 without NUL bytes;
// containers are opened and closed as D-Bus has them ('a', 'r' for a
// struct, 'e' for a dictionary entry, 'v' for a variant).
class BusWriter {
public:
    virtual ~BusWriter() = default;
    virtual void appendString(std::string_view value) = 0;
    virtual void appendObjectPath(std::string_view value) = 0;
    virtual void appendInt32(std::int32_t value) = 0;
    virtual void appendUint32(std::uint32_t value) = 0;
    virtual void appendInt16(std::int16_t value) = 0;
    virtual void appendBool(bool value) = 0;
    virtual void appendDouble(double value) = 0;
    virtual void open(char type, const char* contents) = 0;
    virtual void close() = 0;
};

struct BusCall {
    std::string_view path;
    std::string_view interface;
    std::string_view member;
};

// What a handler made of a call: a reply written, or a D-Bus error.
struct BusOutcome {
    bool ok = true;
    std::string errorName;
    std::string errorMessage;

    static BusOutcome Reply() { return {}; }
    static BusOutcome Error(std::string name, std::string message)
    {
        return BusOutcome{false, std::move(name), std::move(message)};
    }
};

constexpr const char* kErrorUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kErrorUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kErrorUnknownInterface = "org.freedesktop.DBus.Error.UnknownInterface";
constexpr const char* kErrorUnknownProperty = "org.freedesktop.DBus.Error.UnknownProperty";
constexpr const char* kErrorInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kErrorPropertyReadOnly = "org.freedesktop.DBus.Error.PropertyReadOnly";

} // namespace platform::accessibility
