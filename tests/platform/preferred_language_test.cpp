#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/gtk_main_window.h"

namespace kinetta {
namespace {

// The web view's collation and Intl follow this tag, so a bare C locale must
// not reach it.
TEST(PreferredLanguage, FollowsTheUsersLocaleAndFallsBackToNewZealandEnglish) {
    const struct {
        const char* lang;
        const char* expected;
    } cases[] = {
        {"en_NZ.UTF-8", "en-NZ"}, {"de_DE.UTF-8", "de-DE"},  {"fr_CA@euro", "fr-CA"},
        {"C", "en-NZ"},           {"C.UTF-8", "en-NZ"},      {"POSIX", "en-NZ"},
        {"", "en-NZ"},
    };
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(preferred_language_tag(), c.expected);
    }
}

}  // namespace
}  // namespace kinetta
