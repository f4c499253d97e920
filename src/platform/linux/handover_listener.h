#pragma once
// The running instance's side of the hand-over: accepts connections on the
// single-instance socket, reads one frame from each and answers it, on the
// GLib main loop. A launch sends its frame at once, so what has arrived is
// read as soon as a connection is accepted. Connections that stay silent or
// stop half-way are closed after a time-out, and only a few are held at a
// time: when one more comes, every held one is read first, then the oldest
// that has sent nothing gives way (the oldest of all when each sent some).
// When accepting fails (no descriptor left) the listener pauses instead of
// spinning.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <string>

#include "platform/unique_fd.h"

namespace kinetta {

struct HandoverLimits {
    std::size_t max_connections = 16;
    std::chrono::milliseconds idle_timeout{10'000};
    std::chrono::milliseconds first_accept_pause{250};
    std::chrono::milliseconds longest_accept_pause{8'000};
};

class HandoverListener {
  public:
    // Receives the data of every complete frame tagged 1542; a frame that
    // announces more than handover_max_bytes is refused unread.
    using Receiver = std::function<void(std::string data)>;

    explicit HandoverListener(Receiver receiver, HandoverLimits limits = {});
    HandoverListener(const HandoverListener&) = delete;
    HandoverListener& operator=(const HandoverListener&) = delete;
    ~HandoverListener();

    // Accepts on `socket` (listening, non-blocking) from now on.
    void listen_on(UniqueFd socket);

    // The memory the frames still being read hold, summed over the held
    // connections: it follows the bytes received, not the lengths announced.
    std::size_t bytes_held_for_frames() const;

  private:
    friend struct HandoverListenerEvents;  // the main loop's callbacks

    struct Connection {
        HandoverListener* owner;
        UniqueFd fd;
        std::string frame;
        unsigned reading = 0;  // main-loop source ids
        unsigned time_out = 0;
    };

    void watch_socket();
    void pause_accepting();
    // Answers false when accepting failed and must pause.
    bool accept_waiting();
    void take(UniqueFd client);
    // Held connections beyond the limit give way, those read whole first.
    void make_room();
    // Reads what arrived; answers true once the connection is done with.
    bool read_from(Connection& connection);
    void drop(Connection* connection);

    Receiver receiver_;
    HandoverLimits limits_;
    UniqueFd socket_;
    unsigned accepting_ = 0;
    unsigned accept_pause_ = 0;
    std::chrono::milliseconds next_pause_;
    std::list<Connection> connections_;  // oldest first
};

}  // namespace kinetta
