/*
 * Runs the listening end of the hand-over on the GLib main loop: a watch on the socket accepts
 * connections, and each one from the same user is read at once and, if its frame is not yet whole,
 * kept with a read watch and a time-out. The static callbacks clear the source id they are ending
 * before calling drop or pause_accepting, so no source is removed twice. Connections live in a
 * std::list because their addresses are GLib callback data and must not move as others come and
 * go.
 */
#include "platform/linux/handover_listener.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/handover_frame.h"

namespace kinetta {
namespace {

// Launches accepted in one go before the loop turns to other work.
constexpr int accepts_per_turn = 64;

// The most one read of a connection takes from its socket.
constexpr std::size_t read_piece_bytes = 64 * 1024;

// Clamps to at least 1 ms: 0 or a negative limit becomes 1, 250 stays 250.
guint milliseconds(std::chrono::milliseconds duration) {
    return static_cast<guint>(std::max<std::chrono::milliseconds::rep>(duration.count(), 1));
}

}  // namespace

struct HandoverListenerEvents {
    static gboolean on_acceptable(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<HandoverListener*>(data);
        if (self->accept_waiting()) return G_SOURCE_CONTINUE;
        self->accepting_ = 0;
        self->pause_accepting();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_accept_pause_over(gpointer data) {
        auto* self = static_cast<HandoverListener*>(data);
        self->accept_pause_ = 0;
        self->watch_socket();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_readable(gint, GIOCondition, gpointer data) {
        auto* connection = static_cast<HandoverListener::Connection*>(data);
        if (!connection->owner->read_from(*connection)) return G_SOURCE_CONTINUE;
        // Returning G_SOURCE_REMOVE ends this watch, so its id is cleared and drop removes only
        // the time-out.
        connection->reading = 0;
        connection->owner->drop(connection);
        return G_SOURCE_REMOVE;
    }

    static gboolean on_time_out(gpointer data) {
        auto* connection = static_cast<HandoverListener::Connection*>(data);
        connection->time_out = 0;
        connection->owner->drop(connection);
        return G_SOURCE_REMOVE;
    }
};

HandoverListener::HandoverListener(Receiver receiver, HandoverLimits limits)
    : receiver_(std::move(receiver)), limits_(limits), next_pause_(limits.first_accept_pause) {}

HandoverListener::~HandoverListener() {
    while (!connections_.empty()) drop(&connections_.front());
    if (accepting_ != 0) g_source_remove(accepting_);
    if (accept_pause_ != 0) g_source_remove(accept_pause_);
}

void HandoverListener::listen_on(UniqueFd socket) {
    // A new socket replaces the old watch; while a pause is pending, watching starts when it ends.
    if (accepting_ != 0) g_source_remove(accepting_);
    accepting_ = 0;
    socket_ = std::move(socket);
    if (accept_pause_ == 0) watch_socket();
}

void HandoverListener::watch_socket() {
    if (!socket_.valid()) return;
    accepting_ = g_unix_fd_add(socket_.get(), G_IO_IN, HandoverListenerEvents::on_acceptable, this);
}

void HandoverListener::pause_accepting() {
    // Out of descriptors or memory: the socket stays readable, so watching
    // it now would only spin. Try again after a pause that grows.
    accept_pause_ = g_timeout_add(milliseconds(next_pause_),
                                  HandoverListenerEvents::on_accept_pause_over, this);
    // With the defaults the pause goes 250, 500, 1000, 2000, 4000, 8000 ms and stays at 8000 until
    // an accept succeeds.
    next_pause_ = std::min(next_pause_ * 2, limits_.longest_accept_pause);
}

bool HandoverListener::accept_waiting() {
    for (int i = 0; i < accepts_per_turn; ++i) {
        UniqueFd client(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client.valid()) {
            // An empty queue means every waiting launch was taken; EINTR and errors of a
            // connection lost before acceptance are retried and count toward the 64; any other
            // error pauses accepting.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            return false;
        }
        next_pause_ = limits_.first_accept_pause;
        // A connection from another user is not taken and goes out of scope here.
        if (peer_is_this_user(client.get())) take(std::move(client));
    }
    // After 64 accepts the watch stays, so the rest are taken on a later turn.
    return true;
}

void HandoverListener::take(UniqueFd client) {
    Connection& connection = connections_.emplace_back();
    connection.owner = this;
    connection.fd = std::move(client);
    // A frame that arrived whole is answered and its connection removed before any source points
    // at it.
    if (read_from(connection)) {
        connections_.pop_back();
        return;
    }
    connection.reading =
        g_unix_fd_add(connection.fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      HandoverListenerEvents::on_readable, &connection);
    // The time-out runs from acceptance and read_from never restarts it, so it bounds the whole
    // read; make_room below may drop this new connection too.
    connection.time_out = g_timeout_add(milliseconds(limits_.idle_timeout),
                                        HandoverListenerEvents::on_time_out, &connection);
    make_room();
}

void HandoverListener::make_room() {
    const std::size_t limit = std::max<std::size_t>(limits_.max_connections, 1);
    if (connections_.size() <= limit) return;
    for (auto it = connections_.begin(); it != connections_.end();) {
        Connection& held = *it++;
        // The iterator moves on before drop erases the element, keeping the loop valid.
        if (read_from(held)) drop(&held);
    }
    while (connections_.size() > limit) {
        const auto silent = std::find_if(connections_.begin(), connections_.end(),
                                         [](const Connection& held) { return held.frame.empty(); });
        // Example: limit 16, 17 held, connection 3 sent nothing: 3 gives way; if every one has
        // sent some, the oldest does.
        drop(silent != connections_.end() ? &*silent : &connections_.front());
    }
}

bool HandoverListener::read_from(Connection& connection) {
    std::string& frame = connection.frame;
    while (true) {
        // A wrong tag ends the connection without an answer as soon as four bytes are in.
        if (frame.size() >= 4 && handover_header_value(frame, 0) != handover_tag) return true;
        // Read no further than the frame: the header, then the announced
        // length. A message cut to fit would be wrong, so one that is too long
        // is refused once with an answer the sender takes as final.
        std::size_t wanted = handover_header_bytes;
        if (frame.size() >= handover_header_bytes) {
            const std::uint32_t length = handover_header_value(frame, 4);
            if (length > handover_max_bytes) {
                ::send(connection.fd.get(), &handover_refusal, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                return true;
            }
            // Example: length 5 gives wanted 13; once 13 bytes are held the receiver gets the last
            // 5. Length 0 passes an empty string at 8 bytes.
            wanted += length;
            if (frame.size() == wanted) {
                receiver_(frame.substr(handover_header_bytes));
                ::send(connection.fd.get(), &handover_answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                return true;
            }
        }
        // Read in pieces and append, so that what a frame holds grows with
        // what has arrived, never with the length it announces.
        char piece[read_piece_bytes];
        const ssize_t n =
            ::recv(connection.fd.get(), piece, std::min(sizeof piece, wanted - frame.size()), 0);
        if (n > 0) {
            frame.append(piece, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Closed or failed before the frame was complete: nothing to pass on.
        return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
}

std::size_t HandoverListener::bytes_held_for_frames() const {
    std::size_t held = 0;
    // Counts capacity, what the strings have reserved, rather than their size.
    for (const Connection& connection : connections_) held += connection.frame.capacity();
    return held;
}

void HandoverListener::drop(Connection* connection) {
    if (connection->reading != 0) g_source_remove(connection->reading);
    if (connection->time_out != 0) g_source_remove(connection->time_out);
    // Erases the one element at that address; the pointer is dangling afterwards.
    connections_.remove_if([connection](const Connection& held) { return &held == connection; });
}

}  // namespace kinetta
