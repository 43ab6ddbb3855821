#pragma once

// A client that writes HTTP bytes exactly as given and reads replies as they come, for tests of
// what an HTTP library would never send: trickled heads, bodies that never come, pipelining.

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace halvex_test {

/// One reply as read off the wire.
struct RawReply {
    int status = 0;
    std::string head; ///< the status line and header fields
    std::string body;

    /// The value of header field `name` (exact case as the server writes it), empty when absent.
    std::string Header(std::string_view name) const {
        const std::string key = "\r\n" + std::string(name) + ": ";
        const std::size_t at = head.find(key);
        if (at == std::string::npos) {
            return {};
        }
        const std::size_t from = at + key.size();
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

/// One loopback connection.
class RawHttp {
public:
    explicit RawHttp(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(m_fd);
            m_fd = -1;
        }
        int yes = 1;
        if (m_fd >= 0) {
            setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        }
    }
    ~RawHttp() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    bool Connected() const { return m_fd >= 0; }

    /// Writes all of `bytes`; false when the connection is gone.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    /// The next reply (a 100 Continue counts as one), or nullopt on close or after `timeout`; the
    /// reply to a HEAD request (`head`) has no body whatever its Content-Length.
    std::optional<RawReply> Read(std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                 bool head = false) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t end = std::string::npos;
        while ((end = m_in.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill(deadline)) {
                return std::nullopt;
            }
        }
        RawReply reply;
        reply.head = m_in.substr(0, end + 2);
        m_in.erase(0, end + 4);
        reply.status = reply.head.size() > 12 ? std::atoi(reply.head.c_str() + 9) : 0;
        const std::string length = reply.Header("Content-Length");
        const std::size_t size = length.empty() || head ? 0 : std::strtoul(length.c_str(), nullptr, 10);
        while (m_in.size() < size) {
            if (!Fill(deadline)) {
                return std::nullopt;
            }
        }
        reply.body = m_in.substr(0, size);
        m_in.erase(0, size);
        return reply;
    }

    /// True when the server closes the connection within `timeout` (what it still sends is dropped).
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!Fill(deadline) && !m_timedOut) {
                return true;
            }
            m_in.clear();
        }
        return false;
    }

private:
    // Reads what is there; false on close, error or the deadline (then m_timedOut).
    bool Fill(std::chrono::steady_clock::time_point deadline) {
        m_timedOut = false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            m_timedOut = true;
            return false;
        }
        char buffer[16384];
        const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        m_in.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int m_fd = -1;
    std::string m_in;
    bool m_timedOut = false;
};

} // namespace halvex_test
