#include "core/ustring.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(PathTest, AnyByteStringRoundTrips) {
    const std::string names[] = {
        "/usr/share",
        "/tmp/\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80",  // well-formed UTF-8
        "/tmp/latin1-\xE9t\xE9",                                  // not UTF-8
        "/tmp/\xED\xA0\x80-surrogate-bytes",
        "/tmp/\xF0\x9F\x93\x81-emoji",
        std::string("\x80\xFF\xC0\xAF", 4),
    };
    for (const auto& name : names)
        EXPECT_EQ(PathToNative(PathFromNative(name)), name);
}

TEST(Utf8Test, ConversionsReplaceWhatCannotBeRepresented) {
    EXPECT_EQ(ToUtf8(u"a\xD800"
                     u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ToUtf8(u"\U0001F4C1"), "\xF0\x9F\x93\x81");
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\uFFFDb");
    EXPECT_EQ(FromUtf8("\xE3\x81\x82"), u"あ");
}

TEST(TrimTest, RemovesOnlyControlCharactersAndSpace) {
    EXPECT_EQ(TrimControl(u" \t\x01 a b \x1F\r"), u"a b");
    EXPECT_EQ(TrimControl(u"\u3000a\u00A0"), u"\u3000a\u00A0");
    EXPECT_EQ(TrimControl(u"   "), u"");
}

}  // namespace
}  // namespace hm
