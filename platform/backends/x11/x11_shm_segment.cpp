#include "platform/backends/x11/x11_shm_segment.h"

#include <cstdlib>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform::x11 {

std::unique_ptr<ShmSegment> ShmSegment::Create(xcb_connection_t* connection, std::size_t bytes, Refusal* why)
{
    Refusal ignored;
    Refusal& refusal = why != nullptr ? *why : ignored;
    refusal = Refusal::Memory;
    if (bytes == 0)
        return nullptr;
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0)
        return nullptr;
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        return nullptr;
    }
    refusal = Refusal::Server;

    const xcb_shm_seg_t id = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        id == static_cast<xcb_shm_seg_t>(-1)
            ? nullptr
            : xcb_request_check(connection, xcb_shm_attach_checked(connection, id, shmId, /*read_only=*/1));
    const bool attached = id != static_cast<xcb_shm_seg_t>(-1) && !error && !xcb_connection_has_error(connection);
    std::free(error);

    // Once both sides are attached (or attaching failed) the id is no longer
    // needed, and marking it removed now means the kernel frees the memory
    // when the last side detaches, even if this process dies.
    shmctl(shmId, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        return nullptr;
    }
    return std::unique_ptr<ShmSegment>(new ShmSegment(connection, id, static_cast<std::uint8_t*>(address), bytes));
}

ShmSegment::ShmSegment(xcb_connection_t* connection, xcb_shm_seg_t id, std::uint8_t* data, std::size_t size)
    : connection_(connection)
    , id_(id)
    , data_(data)
    , size_(size)
{
}

ShmSegment::~ShmSegment()
{
    // The server keeps its own attachment until it reaches the detach
    // request, after every image request sent before it, so our side can go now.
    xcb_shm_detach(connection_, id_);
    shmdt(data_);
}

bool ServerHasShm(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    const bool ok = version != nullptr;
    std::free(version);
    return ok;
}

} // namespace platform::x11
