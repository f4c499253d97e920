#include "main/handover_message.h"

#include "context/percent_decoding.h"

namespace kinetta {

std::string encode_handover(const Handover& handover) {
    std::string data = handover.current_folder;
    for (const auto& argument : handover.arguments) {
        data += '|';
        data += argument;
    }
    data.push_back('\0');
    return data;
}

std::optional<Handover> decode_handover(std::string_view data) {
    if (data.size() > handover_max_bytes) return std::nullopt;
    const auto nul = data.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    const std::string_view text = data.substr(0, nul);
    if (utf8_lossy(text) != text) return std::nullopt;

    Handover handover;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const auto bar = text.find('|', start);
        const std::string piece(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (first) {
            handover.current_folder = piece;
            first = false;
        } else {
            handover.arguments.push_back(piece);
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return handover;
}

}  // namespace kinetta
