/*
 * Tests serve_page against an in-memory PageFiles. Every target in the table must answer 200 with
 * the expected body and content type, carry the configured origin in Access-Control-Allow-Origin,
 * and carry the Content-Security-Policy header only when the body is HTML. A file that exists but
 * cannot be read must answer 500 with an empty body.
 */
#include <gtest/gtest.h>

#include <map>

#include "context/page_serving.h"

namespace kinetta {
namespace {

// contains answers from the map even when broken is set, while read then fails for every path.
// That is how a present but unreadable file is modelled. std::less<> lets find and contains take a
// string_view directly.
class MapPageFiles final : public PageFiles {
public:
    std::map<std::string, std::string, std::less<>> files;
    bool broken = false;

    bool contains(std::string_view path) const override { return files.contains(path); }
    std::optional<std::string> read(std::string_view path) const override {
        if (broken) return std::nullopt;
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

// The names include a UTF-8 é and a literal percent sign, so the percent-decoding cases have files
// to land on.
MapPageFiles sample_page() {
    MapPageFiles page;
    page.files = {{"/index.html", "start"},
                  {"/assets/index-a1.js", "script"},
                  {"/assets/index-b2.css", "style"},
                  {"/assets/kinetta-c3.svg", "<svg/>"},
                  {"/about.html", "about"},
                  {"/help/index.html", "help"},
                  {"/data.json", "{}"},
                  {"/favicon.ico", "ico"},
                  {"/notes.txt", "notes"},
                  {"/caf\xC3\xA9.html", "cafe"},
                  {"/100%.html", "percent"}};
    return page;
}

const PageServingPolicy policy{"kinetta://localhost", "default-src 'self'"};

// Returns "<absent>" instead of an empty string, so a missing header and an empty value show
// differently in failures.
std::string header(const PageResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return "<absent>";
}

struct ServingCase {
    const char* target;
    const char* body;
    const char* content_type;
    bool has_policy;
};

// From the table: query and fragment are dropped, and a bare name finds its .html file. An unknown
// path, or one that decodes to bytes like "../" or invalid UTF-8, falls back to /index.html.
// "/100%" reaches "/100%.html" because a malformed escape is kept as written.
TEST(PageServing, AnswersEveryTargetWithTheRightFileTypeAndPolicy) {
    const ServingCase cases[] = {
        {"/", "start", "text/html", true},
        {"", "start", "text/html", true},
        {"/index.html", "start", "text/html", true},
        {"/assets/index-b2.css", "style", "text/css", false},
        {"/assets/index-a1.js?v=3#x", "script", "text/javascript", false},
        {"/assets/kinetta-c3.svg", "<svg/>", "image/svg+xml", false},
        {"/data.json", "{}", "application/json", false},
        {"/favicon.ico", "ico", "image/vnd.microsoft.icon", false},
        {"/notes.txt", "notes", "text/plain", false},
        // a page name finds its .html file, a folder its index.html
        {"/about", "about", "text/html", true},
        {"/help/", "help", "text/html", true},
        {"/help", "help", "text/html", true},
        // unknown pages and folders get the start page
        {"/today", "start", "text/html", true},
        {"/assets/", "start", "text/html", true},
        {"/no/such/folder/", "start", "text/html", true},
        // percent-escapes are decoded; bad ones are left as they stand
        {"/caf%C3%A9", "cafe", "text/html", true},
        {"/%61bout", "about", "text/html", true},
        {"/100%", "percent", "text/html", true},
        {"/%zz", "start", "text/html", true},
        {"/%", "start", "text/html", true},
        {"/%FF%FE", "start", "text/html", true},
        {"/%2e%2e/%2e%2e/etc/passwd", "start", "text/html", true},
        {"?only=query", "start", "text/html", true},
    };
    const MapPageFiles page = sample_page();
    for (const auto& c : cases) {
        // Names the target in any failure from this iteration.
        SCOPED_TRACE(c.target);
        const PageResponse response = serve_page(page, policy, c.target);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.content_type, c.content_type);
        EXPECT_EQ(header(response, "Content-Type"), c.content_type);
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "kinetta://localhost");
        EXPECT_EQ(header(response, "Content-Security-Policy"),
                  c.has_policy ? "default-src 'self'" : "<absent>");
    }
}

// With broken set, /assets/index-a1.js is still found by contains, so only the failed read
// explains the 500.
TEST(PageServing, AFileThatCannotBeReadAnswers500) {
    MapPageFiles page = sample_page();
    page.broken = true;
    const PageResponse response = serve_page(page, policy, "/assets/index-a1.js");
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.body.empty());
}

}  // namespace
}  // namespace kinetta
