// The Kelvaro program started on a headless desktop, with its start-up
// messages handled, ready for a benchmark to drive its ticks. The virtual
// clock jumps to each deadline, so a tick costs only its own work.
#pragma once

#include <memory>

#include "platform/core/desktop.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/api/types.h"

namespace bench {

class HeadlessProgram {
public:
    // `scale`: the desktop's scale, as a HiDPI desktop reports it; the
    // program runs over the scaling backend at every scale, as it does in
    // the process.
    explicit HeadlessProgram(platform::ScaleFactor scale = 1);
    ~HeadlessProgram();
    HeadlessProgram(const HeadlessProgram&) = delete;
    HeadlessProgram& operator=(const HeadlessProgram&) = delete;

    HWND mainWindow() const { return mainWindow_; }

    // One turn of the program's message loop: retrieve (presenting the last
    // turn's damage and sleeping to the next deadline on the way) and
    // dispatch. Returns the message it handled.
    UINT step();

private:
    platform::HeadlessBackend* backend_;
    std::unique_ptr<platform::Desktop> desktop_;
    HWND mainWindow_ = nullptr;
};

} // namespace bench
