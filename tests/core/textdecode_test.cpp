#include "core/textdecode.h"

#include <gtest/gtest.h>

#include "core/ustring.h"

namespace hm {
namespace {

using namespace std::string_literals;

std::unique_ptr<LegacyDecoder> Utf8Legacy() {
    return MakeLegacyDecoder("UTF-8");
}
std::unique_ptr<LegacyDecoder> Cp932Legacy() {
    return MakeLegacyDecoder("CP932");
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    LegacyDecoderFactory legacy = &Utf8Legacy;
};

// Feeds the bytes split at every chunk size from 1 up, so that a sequence cut
// by a chunk boundary is decoded the same as a whole one.
std::u16string DecodeInChunks(const std::string& bytes, size_t chunk, LegacyDecoderFactory legacy) {
    TextLoader loader(legacy);
    for (size_t i = 0; i < bytes.size() && loader.WantsMore(); i += chunk) {
        const size_t n = std::min(chunk, bytes.size() - i);
        loader.Feed(reinterpret_cast<const unsigned char*>(bytes.data() + i), n);
    }
    return loader.Finish();
}

const std::string kBom = "\xEF\xBB\xBF";

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<DecodeCase>& c) {
    return c.param.name;
}

TEST_P(DecodeTest, WholeAndInChunks) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeText(c.bytes, c.legacy), c.text);
    for (size_t chunk = 1; chunk <= c.bytes.size() + 1; ++chunk) {
        ASSERT_EQ(DecodeInChunks(c.bytes, chunk, c.legacy), c.text) << "chunk size " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeTest,
    testing::Values(DecodeCase{"Empty", "", u""}, DecodeCase{"OnlyUtf8Mark", kBom, u""},
                    DecodeCase{"Utf8Mark", kBom + "[a]\r\nx=\xE3\x81\x82", u"[a]\r\nx=あ"},
                    DecodeCase{"SecondUtf8MarkIsText", kBom + kBom + "[a]", u"\uFEFF[a]"},
                    DecodeCase{"PartialMarkIsLegacy", "\xEF\xBB", u"\uFFFD"},
                    DecodeCase{"Utf8FourByte", kBom + "\xF0\x9F\x93\x81", u"\U0001F4C1"},
                    DecodeCase{"Utf16LE", "\xFF\xFE[\0a\0]\0B0"s, u"[a]\u3042"},
                    DecodeCase{"Utf16BE", "\xFE\xFF\0[\0a\0]0B"s, u"[a]\u3042"},
                    DecodeCase{"Utf16OddByteDropped",
                               "\xFF\xFE"
                               "A\0B"s,
                               u"A"},
                    DecodeCase{"Utf16LoneSurrogateKept",
                               "\xFF\xFE\x00\xD8"
                               "A\0"s,
                               u"\xD800"
                               u"A"},
                    DecodeCase{"Utf32MarkReadsEmpty", "\xFF\xFE\0\0A\0\0\0"s, u""},
                    DecodeCase{"Utf16WithoutMarkEndsAtFirstZero", "[\0a\0]\0"s, u"["}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    StrictUtf8, DecodeTest,
    testing::Values(DecodeCase{"StrayContinuation", kBom + "[a]\n\x80", u""},
                    DecodeCase{"Overlong", kBom + "\xC0\xAF", u""},
                    DecodeCase{"EncodedSurrogate", kBom + "\xED\xA0\x80", u""},
                    DecodeCase{"AboveUnicode", kBom + "\xF4\x90\x80\x80", u""},
                    DecodeCase{"TruncatedAtEnd", kBom + "[a]\xE3\x81", u""},
                    DecodeCase{"IllFormedAfterNulStillEmpties", kBom + "[a]\0\xFF"s, u""},
                    DecodeCase{"NulEndsText", kBom + "[a]\0[b]"s, u"[a]"},
                    DecodeCase{"ShortestAndLongestOfTwoAndThreeBytes",
                               kBom + "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF"
                                      "\xEE\x80\x80\xEF\xBF\xBFxy",
                               u"\u0080\u07FF\u0800\uD7FF\uE000\uFFFFxy"},
                    DecodeCase{"OverlongThreeByte", kBom + "\xE3\x81\x82\xE0\x9F\xBF", u""},
                    DecodeCase{"EncodedSurrogateInARun",
                               kBom + "\xE3\x81\x82\xED\xA0\x80\xE3\x81\x82\xE3\x81\x82", u""}),
    CaseName);

const DecodeCase kLegacyCases[] = {
    DecodeCase{"Ascii", "[a]\nb=c", u"[a]\nb=c"},
    DecodeCase{"Utf8Lenient",
               "a\xFF"
               "b\xE3\x81"
               "c",
               u"a\uFFFDb\uFFFDc"},
    DecodeCase{"Utf8LenientTruncatedAtEnd", "a\xE3\x81", u"a\uFFFD"},
    DecodeCase{"Utf8LenientSurrogateBytes", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    // Runs of kana broken by an overlong form, a cut sequence and a stray byte.
    DecodeCase{"Utf8LenientInsideARun",
               "\xE3\x81\x82\xE0\x9F\xBF\xE3\x81\x84\xE3\x81"
               "a\xE3\x81\x86\xBF\xE3\x81\x88",
               u"あ\uFFFD\uFFFD\uFFFDい\uFFFDaう\uFFFDえ"},
    DecodeCase{"Utf8LenientBeforeARun", "\xE0\x9F\xBF\xE3\x81\x82\xE3\x81\x84",
               u"\uFFFD\uFFFD\uFFFDあい"},
    DecodeCase{"NulEndsText", "a\0b"s, u"a"},
    DecodeCase{"Cp932", "x=\x82\xA0\x8A\xBF", u"x=あ漢", &Cp932Legacy},
#ifndef _WIN32  // Windows puts its own default character there
    DecodeCase{"Cp932BadBytesBecomeReplacement",
               "\x82\x0A"
               "b\x82",
               u"\uFFFD\nb\uFFFD", &Cp932Legacy},
#endif
    DecodeCase{"Cp932NulEndsText", "\x82\xA0\0\x82\xA0"s, u"あ", &Cp932Legacy},
};

INSTANTIATE_TEST_SUITE_P(Legacy, DecodeTest, testing::ValuesIn(kLegacyCases), CaseName);

// Files without a mark as a Japanese Windows user has them: Shift-JIS from
// older editors must keep reading in the code page, however close its bytes
// come to UTF-8...
const DecodeCase kShiftJisCases[] = {
    DecodeCase{"FolderName", "\x8B\xA4\x97L\x83t\x83H\x83\x8B\x83_", u"共有フォルダ", &Cp932Legacy},
    DecodeCase{"BackslashAsSecondByte", "[\x95\\\x8E\xA6]\r\nC:\\\x83\\\x83t\x83g=\x83\\\x83t\x83g",
               u"[表示]\r\nC:\\ソフト=ソフト", &Cp932Legacy},
    DecodeCase{"HalfWidthKatakana",
               "[\xC3\xDE\xBD\xB8\xC4\xAF\xCC\xDF]\r\nC:\\Users\\\xC3\xBD\xC4=\xC3\xBD\xC4",
               u"[ﾃﾞｽｸﾄｯﾌﾟ]\r\nC:\\Users\\ﾃｽﾄ=ﾃｽﾄ", &Cp932Legacy},
    // "ﾃｽ" alone would be well-formed UTF-8; the "ﾄ" that follows is not.
    DecodeCase{"HalfWidthCutShortOfUtf8", "\xC3\xBD\xC4", u"ﾃｽﾄ", &Cp932Legacy},
    DecodeCase{"MixedWithAscii", "[Photos]\r\nD:\\\x8E\xCA\x90^\\2024=\x8E\xCA\x90^ 2024\r\n",
               u"[Photos]\r\nD:\\写真\\2024=写真 2024\r\n", &Cp932Legacy},
    // UTF-8 and Shift-JIS in one file: all of it is read in the code page.
    DecodeCase{"Utf8ThenShiftJis",
               "\xE9\x9F\xB3\xE6\xA5\xBD"
               "\x89\xB9\x8A\x79",
               u"髻ｳ讌ｽ音楽", &Cp932Legacy},
    DecodeCase{"Utf8CutAtEnd", "\xE9\x9F\xB3\xE6\xA5", u"髻ｳ讌", &Cp932Legacy},
    DecodeCase{"Utf8CutAtNul", "\xE9\x9F\xB3\xE6\xA5\0\xE6\xA5\xBD"s, u"髻ｳ讌", &Cp932Legacy},
    DecodeCase{"IllFormedAfterNul", "\xE9\x9F\xB3\xE6\xA5\xBD\0\x89\xB9"s, u"髻ｳ讌ｽ", &Cp932Legacy},
    DecodeCase{"AsciiBeforeNul", "[a]\0\xE3\x81\x82"s, u"[a]", &Cp932Legacy},
};

INSTANTIATE_TEST_SUITE_P(ShiftJisWithoutMark, DecodeTest, testing::ValuesIn(kShiftJisCases),
                         CaseName);

// ...while UTF-8 as editors save it today reads as UTF-8 whatever the code
// page.
const DecodeCase kUtf8WithoutMarkCases[] = {
    DecodeCase{"Catalogue",
               "[\xE5\x85\xB1\xE6\x9C\x89]\r\n/srv="
               "\xE5\x85\xB1\xE6\x9C\x89_\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\r\n",
               u"[共有]\r\n/srv=共有_フォルダ\r\n", &Cp932Legacy},
    DecodeCase{"LateAfterLongAscii",
               "; written by hand\r\n[a]\r\nx=\xE3\x83\x9B\xE3\x83\xBC\xE3\x83\xA0",
               u"; written by hand\r\n[a]\r\nx=ホーム", &Cp932Legacy},
    DecodeCase{"HalfWidthKatakana", "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84", u"ﾃｽﾄ", &Cp932Legacy},
    DecodeCase{"OneTwoByteCharacter", "x=\xC3\xA9", u"x=é", &Cp932Legacy},
    DecodeCase{"FourByte", "\xF0\x9F\x93\x81=x", u"\U0001F4C1=x", &Cp932Legacy},
    DecodeCase{"WellFormedAfterNul", "\xE3\x81\x82\0\xE3\x81\x84"s, u"あ", &Cp932Legacy},
};

INSTANTIATE_TEST_SUITE_P(Utf8WithoutMark, DecodeTest, testing::ValuesIn(kUtf8WithoutMarkCases),
                         CaseName);

// A long well-formed run before the first bad byte goes back to the legacy
// decoder whole, also where a surrogate pair straddles the pieces it is
// encoded again in.
TEST(TextLoaderTest, LongUtf8RunGivenUpAtLastByte) {
    std::string bytes = "\xE3\x81\x82";
    std::u16string text = u"あ";
    for (int i = 0; i < 5000; ++i) {
        bytes += "\xF0\x9F\x93\x81";
        text += u"\U0001F4C1";
    }
    bytes += "\xFF";
    text += u"\uFFFD";
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, bytes.size()}) {
        EXPECT_EQ(DecodeInChunks(bytes, chunk, &Utf8Legacy), text) << "chunk size " << chunk;
    }
}

TEST(TextLoaderTest, EncodingOfAFileWithoutMarkIsKnownAtTheEnd) {
    const struct {
        std::string bytes;
        TextEncoding encoding;
    } cases[] = {
        {"x=\xE3\x81\x82", TextEncoding::Utf8},
        {"x=\x82\xA0", TextEncoding::Legacy},
        {"x=a", TextEncoding::Legacy},
    };
    for (const auto& c : cases) {
        TextLoader loader(&Cp932Legacy);
        loader.Feed(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(loader.Encoding(), TextEncoding::Legacy);
        loader.Finish();
        EXPECT_EQ(loader.Encoding(), c.encoding) << c.bytes;
    }
}

TEST(LegacyDecoderTest, AsciiLocaleNamesReadAsUtf8) {
    for (const char* name : {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "utf8", "UTF-8", ""}) {
        std::u16string out;
        auto d = MakeLegacyDecoder(name);
        d->Feed(reinterpret_cast<const unsigned char*>("\xE3\x81\x82"), 3, out);
        d->Finish(out);
        EXPECT_EQ(out, u"あ") << name;
    }
}

TEST(TextLoaderTest, StopsAskingForInputAtNul) {
    TextLoader loader(&Utf8Legacy);
    loader.Feed(reinterpret_cast<const unsigned char*>("ab\0cd"), 5);
    EXPECT_FALSE(loader.WantsMore());
    EXPECT_EQ(loader.Finish(), u"ab");
}

TEST(TextLoaderTest, KeepsReadingStrictUtf8AfterNul) {
    TextLoader loader(&Utf8Legacy);
    loader.Feed(reinterpret_cast<const unsigned char*>("\xEF\xBB\xBF"
                                                       "ab\0cd"),
                8);
    EXPECT_TRUE(loader.WantsMore());
    EXPECT_EQ(loader.Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(loader.Finish(), u"ab");
}

}  // namespace
}  // namespace hm
