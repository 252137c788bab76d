// Which accessibility bus addresses the bridge will connect to. An address
// can come from another X client (the root window's AT_SPI_BUS is anyone's
// to write), and the bus library's address syntax includes transports that
// run a program (unixexec:) or reach across the network: only local socket
// addresses are taken.
#pragma once

#include <string_view>

namespace platform::accessibility {

// True when every entry of the D-Bus address (entries split by ';') is a
// unix: socket with a path or an abstract name and nothing that is not
// printable ASCII.
bool IsLocalBusAddress(std::string_view address);

} // namespace platform::accessibility
