// The bus library (sd-bus, in libsystemd0), loaded with dlopen when there is
// an accessibility bus to talk to and never otherwise, so that a desktop
// without one loads nothing and pays nothing. Only the entry points the
// bridge uses are looked up; the build needs the library's headers alone.
#pragma once

#include <memory>
#include <string>

#include <systemd/sd-bus.h>

namespace platform::accessibility {

struct SdBus {
#define KELVARO_SD_BUS_ENTRY(name) decltype(&::name) name = nullptr;
#define KELVARO_SD_BUS_ENTRIES(X)                                                                                    \
    X(sd_bus_new)                                                                                                    \
    X(sd_bus_set_address)                                                                                            \
    X(sd_bus_set_bus_client)                                                                                         \
    X(sd_bus_start)                                                                                                  \
    X(sd_bus_open_user)                                                                                              \
    X(sd_bus_close_unref)                                                                                            \
    X(sd_bus_get_fd)                                                                                                 \
    X(sd_bus_get_events)                                                                                             \
    X(sd_bus_get_timeout)                                                                                            \
    X(sd_bus_process)                                                                                                \
    X(sd_bus_is_open)                                                                                                \
    X(sd_bus_add_fallback)                                                                                           \
    X(sd_bus_match_signal_async)                                                                                         \
    X(sd_bus_call_async)                                                                                             \
    X(sd_bus_get_unique_name)                                                                                        \
    X(sd_bus_send)                                                                                                   \
    X(sd_bus_slot_unref)                                                                                             \
    X(sd_bus_message_new_signal)                                                                                     \
    X(sd_bus_message_new_method_call)                                                                                \
    X(sd_bus_message_new_method_return)                                                                              \
    X(sd_bus_message_new_method_error)                                                                               \
    X(sd_bus_message_unref)                                                                                          \
    X(sd_bus_message_set_auto_start)                                                                                 \
    X(sd_bus_message_get_type)                                                                                       \
    X(sd_bus_message_get_path)                                                                                       \
    X(sd_bus_message_get_interface)                                                                                  \
    X(sd_bus_message_get_member)                                                                                     \
    X(sd_bus_message_get_sender)                                                                                     \
    X(sd_bus_message_get_signature)                                                                                  \
    X(sd_bus_message_is_method_error)                                                                                \
    X(sd_bus_message_read_basic)                                                                                     \
    X(sd_bus_message_enter_container)                                                                                \
    X(sd_bus_message_exit_container)                                                                                 \
    X(sd_bus_message_append_basic)                                                                                   \
    X(sd_bus_message_open_container)                                                                                 \
    X(sd_bus_message_close_container)
    KELVARO_SD_BUS_ENTRIES(KELVARO_SD_BUS_ENTRY)
#undef KELVARO_SD_BUS_ENTRY

    // Loads the library and every entry point; null, with the reason in
    // `error`, when any is missing.
    static std::unique_ptr<SdBus> Load(std::string& error);
    ~SdBus();
    SdBus(const SdBus&) = delete;
    SdBus& operator=(const SdBus&) = delete;

private:
    SdBus() = default;
    void* handle_ = nullptr;
};

} // namespace platform::accessibility
