#pragma once
// What this process's own TCP connections have taken from the network.
#include <cstddef>

namespace rovovez::test {

// Bytes that this process's connections to `port` on the peer's side have read from their sockets:
// what the kernel delivered to them less what still waits there unread.
std::size_t BytesReadFromPort(int port);

} // namespace rovovez::test
