/*
 * Turns a second launch's folder and arguments into one message and back again. Encode puts the
 * folder first, then each argument after a "|", and ends with a NUL. Decode takes the first piece
 * as the folder and every later piece as an argument, so the two must keep that order.
 */
#include "main/handover_message.h"

#include "text/utf8.h"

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

Handover decode_handover(std::string_view data) {
    const std::string text =
        replace_invalid_utf8(data.substr(0, data.find('\0')), Utf8Replacement::each_invalid_byte);

    Handover handover;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const auto bar = text.find('|', start);
        // When no bar is left, npos as the count takes the rest of the text; e.g. "/home|a|b"
        // yields "/home", then "a", then "b".
        std::string piece = text.substr(start, bar == std::string::npos ? bar : bar - start);
        if (first) {
            handover.current_folder = std::move(piece);
            first = false;
        } else {
            handover.arguments.push_back(std::move(piece));
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return handover;
}

}  // namespace kinetta
