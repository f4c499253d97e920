#pragma once
// Names and limits of the page transport, shared by the bridge script, the
// core and each platform's transport.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kinetta {

using WebViewId = std::uint64_t;

inline constexpr std::string_view kIpcMessageHandler = "kinettaIpc";
inline constexpr std::string_view kCallbackHeader = "Kinetta-Callback";
inline constexpr std::string_view kErrorHeader = "Kinetta-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Kinetta-Invoke-Key";
// "ok" or "error" on every answer to a POST.
inline constexpr std::string_view kAnswerHeader = "Kinetta-Answer";

inline constexpr std::size_t kMaxRequestBytes = 1024 * 1024;

}  // namespace kinetta
