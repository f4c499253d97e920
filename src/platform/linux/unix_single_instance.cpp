#include "platform/linux/unix_single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>


namespace kinetta {
namespace {

constexpr int send_timeout_ms = 10'000;
constexpr std::size_t header_bytes = 8;  // tag, then length, both 32-bit little endian

void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

bool fill_address(sockaddr_un& address, const std::filesystem::path& path) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// One incoming connection: reads one framed message without blocking the loop.
struct Connection {
    int fd;
    std::string buffer;
    std::function<void(std::string)>* receiver;
};

gboolean on_connection_readable(gint fd, GIOCondition, gpointer user_data) {
    auto* connection = static_cast<Connection*>(user_data);
    char chunk[4096];
    while (true) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            connection->buffer.append(chunk, static_cast<std::size_t>(n));
            if (connection->buffer.size() > header_bytes + handover_max_bytes) break;  // too long
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto& buffer = connection->buffer;
            if (buffer.size() >= header_bytes) {
                const std::uint32_t length = get_u32(buffer, 4);
                if (length > handover_max_bytes) break;
                if (buffer.size() >= header_bytes + length) break;  // complete
            }
            return G_SOURCE_CONTINUE;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // closed or failed
    }
    const auto& buffer = connection->buffer;
    if (buffer.size() >= header_bytes && get_u32(buffer, 0) == handover_tag) {
        const std::uint32_t length = get_u32(buffer, 4);
        if (length <= handover_max_bytes && buffer.size() >= header_bytes + length) {
            (*connection->receiver)(buffer.substr(header_bytes, length));
        }
    }
    ::close(fd);
    delete connection;
    return G_SOURCE_REMOVE;
}

class UnixSingleInstance final : public SingleInstance {
public:
    UnixSingleInstance(std::filesystem::path folder, const std::string& identifier)
        : lock_path_(folder / (identifier + "-sim.lock")),
          socket_path_(folder / (identifier + "-sic.sock")) {}

    ~UnixSingleInstance() override {
        if (listen_fd_ >= 0) {
            ::close(listen_fd_);
            ::unlink(socket_path_.c_str());
        }
        if (lock_fd_ >= 0) ::close(lock_fd_);
    }

    InstanceRole claim(const std::string& message) override {
        lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
            start_listening();
            return InstanceRole::first;
        }
        if (lock_fd_ >= 0) {
            ::close(lock_fd_);
            lock_fd_ = -1;
        }
        return send(message) ? InstanceRole::handed_over : InstanceRole::alone;
    }

    void on_message(std::function<void(std::string)> receiver) override {
        receiver_ = std::move(receiver);
        if (listen_fd_ < 0) return;
        g_unix_fd_add(listen_fd_, G_IO_IN, &UnixSingleInstance::on_acceptable, this);
    }

private:
    void start_listening() {
        sockaddr_un address;
        if (!fill_address(address, socket_path_)) return;
        // A socket file left by a crashed instance: we hold the lock, so it is stale.
        ::unlink(socket_path_.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        const mode_t old_mask = ::umask(0077);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::umask(old_mask);
        if (!bound || ::listen(fd, 8) != 0) {
            ::close(fd);
            return;
        }
        listen_fd_ = fd;
    }

    bool send(const std::string& message) const {
        sockaddr_un address;
        if (!fill_address(address, socket_path_)) return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        timeval timeout{send_timeout_ms / 1000, (send_timeout_ms % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        std::string frame;
        put_u32(frame, handover_tag);
        put_u32(frame, static_cast<std::uint32_t>(message.size()));
        frame += message;
        std::size_t sent = 0;
        while (sent < frame.size()) {
            const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return true;  // the result is not looked at beyond reaching the instance
    }

    static gboolean on_acceptable(gint fd, GIOCondition, gpointer user_data) {
        auto* self = static_cast<UnixSingleInstance*>(user_data);
        while (true) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) break;
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
                peer.uid != ::getuid()) {
                ::close(client);  // only the same user may hand over
                continue;
            }
            auto* connection = new Connection{client, {}, &self->receiver_};
            g_unix_fd_add(client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          on_connection_readable, connection);
        }
        return G_SOURCE_CONTINUE;
    }

    std::filesystem::path lock_path_;
    std::filesystem::path socket_path_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    std::function<void(std::string)> receiver_;
};

}  // namespace

std::unique_ptr<SingleInstance> make_unix_single_instance(const std::filesystem::path& folder,
                                                          const std::string& identifier) {
    return std::make_unique<UnixSingleInstance>(folder, identifier);
}

}  // namespace kinetta
