#include "core/upcase.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(UpcaseTest, MapsOneCodeUnitToOne) {
    const std::pair<char16_t, char16_t> cases[] = {
        {u'a', u'A'},
        {u'z', u'Z'},
        {u'A', u'A'},
        {u'1', u'1'},
        {u'[', u'['},
        {u'ä', u'Ä'},
        {u'ÿ', u'Ÿ'},
        {u'ı', u'I'},
        {u'ß', u'ß'},  // no one-unit upper case
        {u'ж', u'Ж'},
        {u'ς', u'Σ'},
        {u'ａ', u'Ａ'},
        {u'ǆ', u'Ǆ'},
        {u'あ', u'あ'},
        {char16_t(0xD801), char16_t(0xD801)},
        {char16_t(0xDC28), char16_t(0xDC28)},  // halves of a supplementary letter stay
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(UpcaseUnit(in), out) << int(in);
}

TEST(UpcaseTest, MatchesWithoutFoldingAnythingElse) {
    EXPECT_TRUE(SameTextIgnoringCase(u"Work", u"wORK"));
    EXPECT_TRUE(SameTextIgnoringCase(u"straße", u"STRAßE"));
    EXPECT_TRUE(SameTextIgnoringCase(u"", u""));
    EXPECT_FALSE(SameTextIgnoringCase(u"strasse", u"straße"));
    EXPECT_FALSE(SameTextIgnoringCase(u"work ", u"work"));  // no trimming
    EXPECT_FALSE(SameTextIgnoringCase(u"ｗork", u"work"));  // no width folding
    EXPECT_FALSE(SameTextIgnoringCase(u"é", u"e"));         // no accent folding
}

}  // namespace
}  // namespace hm
