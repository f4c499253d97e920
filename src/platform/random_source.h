#pragma once
// The operating system's cryptographic random generator.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/result.h"

namespace kinetta {

class RandomSource {
  public:
    virtual ~RandomSource() = default;

    // Fills every byte of out, or reports why it could not.
    virtual Status fill(std::span<std::uint8_t> out) = 0;
};

std::unique_ptr<RandomSource> make_random_source();

}  // namespace kinetta
