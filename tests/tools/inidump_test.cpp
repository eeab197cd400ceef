#include "tools/inidump.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(EscapeForDumpTest, MakesEveryCharacterVisible) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"plain ASCII", "plain ASCII"},
        {u"C:\\Tools", "C:\\\\Tools"},
        {u"a\tb\x01\x1F\x7F", "a\\x09b\\x01\\x1F\\x7F"},
        {u"ホーム", "ホーム"},
        {u"\U0001F4C1", "\xF0\x9F\x93\x81"},
        {u"a\u00A0b\u3000c\uFEFF", "a\\u00A0b\\u3000c\\uFEFF"},
        {u"\u200B\u2028\u0085\u00AD", "\\u200B\\u2028\\u0085\\u00AD"},
        {u"\xD800x\xDC00", "\\uD800x\\uDC00"},
        {u"\xDC00\xD800", "\\uDC00\\uD800"},  // halves in the wrong order
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EscapeForDump(in), out);
}

}  // namespace
}  // namespace hm
