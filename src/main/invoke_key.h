#pragma once
// The per-run key built into the page's bridge script. Every page request must
// carry it, so a page script that did not come from this host cannot call in.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/random_source.h"
#include "platform/result.h"

namespace kinetta {

class InvokeKey {
  public:
    static constexpr std::size_t kByteCount = 16;

    // 16 bytes from the OS random generator, written as 20 Z85 characters.
    static Result<InvokeKey> generate(RandomSource& random);
    static InvokeKey from_bytes(const std::array<std::uint8_t, kByteCount>& bytes);

    const std::string& text() const { return text_; }

    // Compares in time independent of where the texts differ.
    bool matches(std::string_view candidate) const;

  private:
    explicit InvokeKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Z85 text of data whose length is a multiple of 4.
std::string z85_encode(const std::uint8_t* data, std::size_t size);

}  // namespace kinetta
