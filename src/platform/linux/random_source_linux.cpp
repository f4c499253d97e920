/*
 * Fills buffers with random bytes from the kernel's getrandom, looping until every byte is filled.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/linux/os_error.h"
#include "platform/random_source.h"

namespace kinetta {
namespace {

class GetrandomSource final : public RandomSource {
  public:
    Status fill(std::span<std::uint8_t> out) override {
        std::size_t filled = 0;
        // An empty span skips the loop and returns ok.
        while (filled < out.size()) {
            // Large requests may be cut short or interrupted by a signal.
            const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                return os_error(errno);
            }
            // A partial result moves the offset forward, so a 512-byte request answered with 256
            // bytes asks again for the remaining 256.
            filled += static_cast<std::size_t>(got);
        }
        return ok_status();
    }
};

}  // namespace

std::unique_ptr<RandomSource> make_random_source() { return std::make_unique<GetrandomSource>(); }

}  // namespace kinetta
