#pragma once
// What travels on the single-instance socket: the tag 1542 and the length
// of the data, both 32-bit little endian, then the data. The running
// instance answers a frame it has read with one byte, handover_answer, and
// one that announces more than handover_max_bytes with handover_refusal,
// without reading it.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/single_instance.h"

namespace kinetta {

inline constexpr std::size_t handover_header_bytes = 8;
inline constexpr char handover_answer = 0x06;
inline constexpr char handover_refusal = 0x15;

inline std::string handover_frame(std::string_view data) {
    std::string frame;
    const auto put = [&frame](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(handover_tag);
    put(static_cast<std::uint32_t>(data.size()));
    frame += data;
    return frame;
}

// Reads the 32-bit value at `at`; the caller makes sure four bytes are there.
inline std::uint32_t handover_header_value(std::string_view frame, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= std::uint32_t(static_cast<unsigned char>(frame[at + i])) << (8 * i);
    }
    return value;
}

// Only the same user may hand over, at either end of the socket.
inline bool peer_is_this_user(int socket_fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace kinetta
