/*
 * Turns a web-view request target into a response from the page files. resolve_page_path maps the
 * target to a file path, falling back to the start page. content_type_for picks the MIME type from
 * the extension, and serve_page reads the file and attaches the headers. Only HTML responses carry
 * the content security policy. A resolved file that cannot be read gives a 500 with an empty body.
 */
#include "context/page_serving.h"

#include "text/percent_decoding.h"
#include "text/utf8.h"

namespace kinetta {
namespace {

constexpr std::string_view start_page = "/index.html";

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string resolve_page_path(const PageFiles& files, std::string_view target) {
    // The query and fragment are cut off before decoding, so an encoded "%3F" stays part of the
    // path.
    std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (ends_with(path, "/")) path.remove_suffix(1);
    // Invalid bytes left by percent-decoding are replaced one by one, so the candidates below are
    // valid UTF-8.
    std::string p = replace_invalid_utf8(percent_decode(path), Utf8Replacement::each_invalid_byte);
    // One leading slash is dropped and added back below, so "/" and "" both end at the start page.
    if (!p.empty() && p.front() == '/') p.erase(0, 1);
    if (p.empty()) return std::string(start_page);

    // Candidates are tried in this order. For "/docs/" (the trailing slash was removed above) they
    // are "/docs", "/docs.html" and then "/docs/index.html". A target that matches none of them,
    // such as an in-page route, gets the start page.
    for (const std::string& candidate : {"/" + p, "/" + p + ".html", "/" + p + "/index.html"}) {
        if (files.contains(candidate)) return candidate;
    }
    return std::string(start_page);
}

std::string content_type_for(std::string_view path) {
    const auto dot = path.rfind('.');
    // rfind finds the last dot anywhere in the path, so "/a.b/c" yields ".b/c" and falls through
    // to text/plain.
    const std::string_view extension = dot == std::string_view::npos ? "" : path.substr(dot);
    if (extension == ".html") return "text/html";
    if (extension == ".css") return "text/css";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".json") return "application/json";
    if (extension == ".ico") return "image/vnd.microsoft.icon";
    if (extension == ".js") return "text/javascript";
    return "text/plain";
}

PageResponse serve_page(const PageFiles& files, const PageServingPolicy& policy,
                        std::string_view target) {
    const std::string path = resolve_page_path(files, target);
    auto body = files.read(path);
    // The path is always one that contains accepted, or the start page. So this branch covers a
    // read or decompression failure, or a start page that is not there.
    if (!body) {
        PageResponse failure;
        failure.status = 500;
        failure.content_type = "text/plain";
        failure.headers = {{"Content-Type", failure.content_type}};
        return failure;
    }

    PageResponse response;
    response.content_type = content_type_for(path);
    response.body = std::move(*body);
    response.headers = {{"Content-Type", response.content_type},
                        {"Access-Control-Allow-Origin", policy.page_origin}};
    // The test uses the resolved path, so the start page served for an unknown route also gets the
    // policy.
    if (ends_with(path, ".html")) {
        response.headers.emplace_back("Content-Security-Policy", policy.content_security_policy);
    }
    return response;
}

}  // namespace kinetta
