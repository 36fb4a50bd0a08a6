/*
 * Checks that strict UTF-8 validation and lossy repair agree on which byte sequences are
 * ill-formed.
 */
#include <gtest/gtest.h>

#include "model/utf8.hpp"

using namespace vrl;

namespace {

TEST(Utf8, RefusesOverlongSurrogatesAndCutSequences) {
    EXPECT_TRUE(model::is_valid_utf8(""));
    EXPECT_TRUE(model::is_valid_utf8("plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"));
    for (const char* bad :
         {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\xe2\x82", "\x80", "\xfe"})
        EXPECT_FALSE(model::is_valid_utf8(bad)) << bad;
}

TEST(Utf8, LossyGivesOneReplacementPerIllFormedPart) {
    // A surrogate becomes three replacements because \xED may not be followed by \xA0, so every
    // byte stands alone; a valid but unfinished prefix such as \xE2\x82 becomes one.
    EXPECT_EQ(model::lossy_utf8("ok \xC3\xA4 \xED\xA0\x80 \xF0\x9F\x98\x80"),
              "ok \xC3\xA4 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xF0\x9F\x98\x80");
    // A sequence cut short is one part without a Unicode form: one replacement each.
    EXPECT_EQ(model::lossy_utf8("a\xE2\x82"
                                "b\xF0\x9F\x98"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
