#include "textdecode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "exceptions.h"
#include "messages.h"
#include "os.h"
#include "ustring.h"
#include "utf8.h"

namespace hm {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// UTF-8, incremental. Strict mode stops at the first ill-formed byte; lenient
// mode puts U+FFFD for each maximal ill-formed subsequence.
class Utf8Decoder {
  public:
    explicit Utf8Decoder(bool strict) : strict_(strict) {}

    bool Failed() const { return failed_; }

    // The start of a sequence that the next bytes may complete.
    std::string_view Pending() const {
        return {reinterpret_cast<const char*>(pending_), pendingSize_};
    }

    void Feed(const unsigned char* data, size_t size, std::u16string& out) {
        // Decoding goes through a small buffer that stays in the cache, so
        // the text is written once and never zero-filled first.
        while (size > 0 && !failed_) {
            const size_t n = std::min(size, kBlock);
            FeedBlock(data, n, out);
            data += n;
            size -= n;
        }
    }

    void Finish(std::u16string& out) {
        if (pendingSize_ == 0 || failed_)
            return;
        pendingSize_ = 0;
        if (strict_) {
            failed_ = true;
        } else {
            out += kReplacement;
        }
    }

  private:
    static constexpr size_t kBlock = 16384;

    void FeedBlock(const unsigned char* data, size_t size, std::u16string& out) {
        // Every byte yields at most one code unit; a pending prefix completed
        // here may yield two (a surrogate pair) for its four bytes.
        char16_t* const start = buf_;
        char16_t* w = start;
        if (pendingSize_ > 0) {
            unsigned char buf[4];
            std::memcpy(buf, pending_, pendingSize_);
            const size_t take = std::min(size, 4 - pendingSize_);
            std::memcpy(buf + pendingSize_, data, take);
            char32_t cp;
            bool ok, incomplete;
            const size_t n = utf8::Step(buf, pendingSize_ + take, cp, ok, incomplete);
            if (incomplete && take == size) {
                std::memcpy(pending_, buf, pendingSize_ + take);
                pendingSize_ += take;
                return;
            }
            const size_t used = n - pendingSize_;
            pendingSize_ = 0;
            if (ok) {
                w = utf8::PutCodePoint(w, cp);
            } else if (!Bad(w)) {
                return;
            }
            data += used;
            size -= used;
        }
        size_t i = 0;
        while (i < size) {
            const unsigned b0 = data[i];
            if (b0 < 0x80) {
                // Plain ASCII runs go eight bytes at a time.
                while (i + 8 <= size) {
                    uint64_t block;
                    std::memcpy(&block, data + i, 8);
                    if (block & 0x8080808080808080ull)
                        break;
                    for (int k = 0; k < 8; ++k)
                        w[k] = data[i + static_cast<size_t>(k)];
                    w += 8;
                    i += 8;
                }
                while (i < size && data[i] < 0x80)
                    *w++ = data[i++];
                continue;
            }
            // Well-formed three-byte sequences (kana and kanji) come in runs
            // and are decoded here, as are two-byte ones; anything else goes
            // through the full check.
            const size_t before = i;
            if constexpr (std::endian::native == std::endian::little) {
                // Two at a time: six bytes of one word, both sequences checked
                // at once (lead byte 1110xxxx, then two 10xxxxxx).
                while (i + 8 <= size) {
                    uint64_t x;
                    std::memcpy(&x, data + i, sizeof x);
                    if ((x & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull)
                        break;
                    const uint64_t y = x >> 24;
                    // E0 followed by 80..9F is overlong, ED followed by
                    // A0..BF a surrogate.
                    const uint64_t t0 = x & 0x200F, t1 = y & 0x200F;
                    if (t0 == 0 || t0 == 0x200D || t1 == 0 || t1 == 0x200D)
                        break;
                    w[0] = static_cast<char16_t>((x & 0x0F) << 12 | (x & 0x3F00) >> 2 |
                                                 (x >> 16 & 0x3F));
                    w[1] = static_cast<char16_t>((y & 0x0F) << 12 | (y & 0x3F00) >> 2 |
                                                 (y >> 16 & 0x3F));
                    w += 2;
                    i += 6;
                }
            }
            while (i + 3 <= size) {
                const unsigned c0 = data[i], c1 = data[i + 1], c2 = data[i + 2];
                if ((c0 & 0xF0) != 0xE0 || ((c1 | c2 << 8) & 0xC0C0) != 0x8080)
                    break;
                const unsigned cp = (c0 & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F);
                // Neither overlong nor a surrogate.
                if (cp < 0x800 || cp - 0xD800 < 0x800)
                    break;
                *w++ = static_cast<char16_t>(cp);
                i += 3;
            }
            if (i != before)
                continue;
            if (i + 2 <= size && b0 - 0xC2 < 0x1E && (data[i + 1] & 0xC0) == 0x80) {
                *w++ = static_cast<char16_t>((b0 & 0x1F) << 6 | (data[i + 1] & 0x3F));
                i += 2;
                continue;
            }
            char32_t cp;
            bool ok, incomplete;
            const size_t n = utf8::Step(data + i, size - i, cp, ok, incomplete);
            if (incomplete) {
                std::memcpy(pending_, data + i, n);
                pendingSize_ = n;
                break;
            }
            if (ok) {
                w = utf8::PutCodePoint(w, cp);
            } else if (!Bad(w)) {
                return;
            }
            i += n;
        }
        out.append(start, static_cast<size_t>(w - start));
    }

    // Handles an ill-formed subsequence; false when decoding must stop.
    bool Bad(char16_t*& w) {
        if (strict_) {
            failed_ = true;
            return false;
        }
        *w++ = kReplacement;
        return true;
    }

    bool strict_;
    bool failed_ = false;
    char16_t buf_[kBlock + 2];
    unsigned char pending_[4] = {};
    size_t pendingSize_ = 0;
};

class LenientUtf8Decoder final : public LegacyDecoder {
  public:
    void Feed(const unsigned char* data, size_t size, std::u16string& out) override {
        impl_.Feed(data, size, out);
    }
    void Finish(std::u16string& out) override { impl_.Finish(out); }

  private:
    Utf8Decoder impl_{false};
};

size_t AsciiLength(const unsigned char* data, size_t size) {
    size_t i = 0;
    while (i + 8 <= size) {
        uint64_t block;
        std::memcpy(&block, data + i, 8);
        if (block & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < size && data[i] < 0x80)
        ++i;
    return i;
}

bool IsUtf8Compatible(std::string_view charset) {
    std::string name;
    for (char c : charset) {
        if (c != '-' && c != '_')
            name += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    }
    return name.empty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" ||
           name == "USASCII" || name == "646" || name == "CP65001" || name == "CP20127";
}

}  // namespace

std::unique_ptr<LegacyDecoder> MakeLegacyDecoder(std::string_view charset) {
    if (!IsUtf8Compatible(charset)) {
        if (auto d = os::MakeCharsetDecoder(charset))
            return d;
    }
    return std::make_unique<LenientUtf8Decoder>();
}

std::unique_ptr<LegacyDecoder> MakeSystemLegacyDecoder() {
    return MakeLegacyDecoder(os::SystemCharset());
}

struct TextLoader::Utf8State : Utf8Decoder {
    Utf8State() : Utf8Decoder(true) {}
};

TextLoader::TextLoader(LegacyDecoderFactory legacy) : legacyFactory_(legacy) {}

TextLoader::~TextLoader() = default;

void TextLoader::ReserveForBytes(uint64_t fileSize) {
    // The text holds at most 2^32 code units; beyond that the buffer grows as
    // the file is read, and fails when memory or that limit runs out.
    reserveBytes_ = std::min<uint64_t>(fileSize, UINT32_MAX);
}

void TextLoader::Feed(const unsigned char* data, size_t size) {
    if (done_)
        return;
    if (!started_) {
        const size_t take = std::min(size, sizeof head_ - headSize_);
        std::memcpy(head_ + headSize_, data, take);
        headSize_ += take;
        data += take;
        size -= take;
        if (headSize_ < sizeof head_)
            return;
        Start();
    }
    Decode(data, size);
}

void TextLoader::Start() {
    started_ = true;
    size_t skip = 0;
    if (headSize_ >= 3 && head_[0] == 0xEF && head_[1] == 0xBB && head_[2] == 0xBF) {
        encoding_ = TextEncoding::Utf8;
        skip = 3;
    } else if (headSize_ >= 2 && head_[0] == 0xFF && head_[1] == 0xFE) {
        encoding_ = TextEncoding::Utf16LE;
        skip = 2;
    } else if (headSize_ >= 2 && head_[0] == 0xFE && head_[1] == 0xFF) {
        encoding_ = TextEncoding::Utf16BE;
        skip = 2;
    } else {
        encoding_ = TextEncoding::Legacy;
    }
    switch (encoding_) {
        case TextEncoding::Utf8:
            utf8_ = std::make_unique<Utf8State>();
            text_.reserve(static_cast<size_t>(reserveBytes_) + 1);
            break;
        case TextEncoding::Legacy:
            legacy_ = legacyFactory_();
            text_.reserve(static_cast<size_t>(reserveBytes_) + 1);
            break;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            text_.reserve(static_cast<size_t>(reserveBytes_ / 2) + 1);
            break;
    }
    os::PrepareLargeBuffer(text_.data(), text_.capacity() * sizeof(char16_t));
    Decode(head_ + skip, headSize_ - skip);
}

void TextLoader::Decode(const unsigned char* data, size_t size) {
    if (done_ || size == 0)
        return;
    if (encoding_ == TextEncoding::Legacy) {
        DecodeLegacy(data, size);
        return;
    }
    if (validateOnly_) {
        ValidateUtf8(data, size);
        return;
    }
    switch (encoding_) {
        case TextEncoding::Legacy:
        case TextEncoding::Utf8: {
            // A zero byte is NUL in UTF-8: the text ends there.
            const auto* zero = static_cast<const unsigned char*>(std::memchr(data, 0, size));
            const size_t before = zero ? static_cast<size_t>(zero - data) : size;
            utf8_->Feed(data, before, text_);
            if (utf8_->Failed()) {
                text_.clear();
                done_ = true;
            } else if (zero) {
                validateOnly_ = true;
                ValidateUtf8(zero, size - before);
            }
            break;
        }
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE: {
            const size_t from = text_.size();
            const bool le = encoding_ == TextEncoding::Utf16LE;
            size_t i = 0;
            if (oddSize_ == 1) {
                const unsigned a = odd_, b = data[0];
                text_ += static_cast<char16_t>(le ? (a | b << 8) : (a << 8 | b));
                oddSize_ = 0;
                i = 1;
            }
            char16_t buf[8192];
            while (size - i >= 2) {
                const size_t pairs = std::min((size - i) / 2, std::size(buf));
                for (size_t k = 0; k < pairs; ++k, i += 2) {
                    const unsigned a = data[i], b = data[i + 1];
                    buf[k] = static_cast<char16_t>(le ? (a | b << 8) : (a << 8 | b));
                }
                text_.append(buf, pairs);
            }
            if (i < size) {
                odd_ = data[i];
                oddSize_ = 1;
            }
            EndAtNul(from);
            break;
        }
    }
}

void TextLoader::DecodeLegacy(const unsigned char* data, size_t size) {
    if (trial_ == Trial::Running) {
        TryUtf8(data, size);
        return;
    }
    // A zero byte is NUL in every ASCII-based legacy character set: the text
    // ends there.
    const auto* zero = static_cast<const unsigned char*>(std::memchr(data, 0, size));
    const size_t before = zero ? static_cast<size_t>(zero - data) : size;
    if (trial_ == Trial::NotYet) {
        // ASCII reads the same in UTF-8 and in any ASCII-based character set,
        // so only the first byte beyond it starts the trial of UTF-8.
        const size_t ascii = AsciiLength(data, before);
        if (ascii > 0)
            legacy_->Feed(data, ascii, text_);
        if (ascii < before) {
            trial_ = Trial::Running;
            trialFrom_ = text_.size();
            utf8_ = std::make_unique<Utf8State>();
            TryUtf8(data + ascii, size - ascii);
            return;
        }
    } else {
        legacy_->Feed(data, before, text_);
    }
    if (zero) {
        legacy_->Finish(text_);
        done_ = true;
    }
}

void TextLoader::TryUtf8(const unsigned char* data, size_t size) {
    const size_t kept = text_.size();
    // After the NUL the bytes only have to be well-formed; they are no text.
    const bool afterNul = validateOnly_;
    const std::string pending(afterNul ? std::string_view() : utf8_->Pending());
    if (afterNul) {
        utf8_->Feed(data, size, scratch_);
    } else {
        const auto* zero = static_cast<const unsigned char*>(std::memchr(data, 0, size));
        const size_t before = zero ? static_cast<size_t>(zero - data) : size;
        utf8_->Feed(data, before, text_);
        if (zero && !utf8_->Failed()) {
            validateOnly_ = true;
            utf8_->Feed(zero, size - before, scratch_);
        }
    }
    scratch_.clear();
    if (!utf8_->Failed())
        return;
    GiveUpUtf8(kept, pending);
    if (afterNul) {
        legacy_->Finish(text_);
        done_ = true;
    } else {
        DecodeLegacy(data, size);
    }
}

void TextLoader::GiveUpUtf8(size_t kept, std::string_view pending) {
    // The text tried so far came from well-formed UTF-8, so encoding it again
    // gives back its bytes exactly; the legacy decoder reads them from there.
    const std::u16string tried = text_.substr(trialFrom_, kept - trialFrom_);
    text_.resize(trialFrom_);
    utf8_.reset();
    trial_ = Trial::Failed;
    validateOnly_ = false;
    constexpr size_t kBlock = 8192;
    for (size_t i = 0; i < tried.size();) {
        size_t n = std::min(kBlock, tried.size() - i);
        if (i + n < tried.size() && IsSurrogatePairAt(tried, i + n - 1))
            --n;
        const std::string bytes = ToUtf8(std::u16string_view(tried).substr(i, n));
        legacy_->Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text_);
        i += n;
    }
    if (!pending.empty()) {
        legacy_->Feed(reinterpret_cast<const unsigned char*>(pending.data()), pending.size(),
                      text_);
    }
}

void TextLoader::ValidateUtf8(const unsigned char* data, size_t size) {
    utf8_->Feed(data, size, scratch_);
    scratch_.clear();
    if (utf8_->Failed()) {
        text_.clear();
        done_ = true;
    }
}

void TextLoader::EndAtNul(size_t from) {
    const size_t nul = std::u16string_view(text_).find(u'\0', from);
    if (nul != std::u16string_view::npos) {
        text_.resize(nul);
        done_ = true;
    }
}

std::u16string TextLoader::Finish() {
    if (!started_)
        Start();
    if (!done_) {
        if (encoding_ == TextEncoding::Utf8) {
            utf8_->Finish(validateOnly_ ? scratch_ : text_);
            if (utf8_->Failed())
                text_.clear();
        } else if (encoding_ == TextEncoding::Legacy) {
            if (trial_ == Trial::Running) {
                const size_t kept = text_.size();
                const std::string pending(validateOnly_ ? std::string_view() : utf8_->Pending());
                utf8_->Finish(scratch_);
                scratch_.clear();
                if (utf8_->Failed())
                    GiveUpUtf8(kept, pending);
                else
                    encoding_ = TextEncoding::Utf8;
            }
            if (encoding_ == TextEncoding::Legacy)
                legacy_->Finish(text_);
        }
        // A last odd byte of UTF-16 is ignored.
        done_ = true;
    }
    if (text_.size() > UINT32_MAX)
        throw EOutOfMemory(std::u16string(kOutOfMemoryMessage));
    return std::move(text_);
}

std::u16string DecodeText(std::string_view bytes, LegacyDecoderFactory legacy) {
    TextLoader loader(legacy);
    loader.ReserveForBytes(bytes.size());
    loader.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return loader.Finish();
}

}  // namespace hm
