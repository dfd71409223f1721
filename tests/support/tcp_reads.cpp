#include "tests/support/tcp_reads.h"
// The kernel's own tcp_info: the C library's copy lacks the byte counters.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <charconv>
#include <filesystem>
#include <string>

namespace rovovez::test {

std::size_t BytesReadFromPort(int port)
{
    std::size_t read = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port)
            continue;
        tcp_info info{};
        socklen_t infoLength = sizeof info;
        int unread = 0;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0 || ioctl(fd, FIONREAD, &unread) != 0) continue;
        read += info.tcpi_bytes_received - static_cast<std::size_t>(unread);
    }
    return read;
}

} // namespace rovovez::test
