// Turns the bytes of a command file into UTF-16 text: byte-order mark
// detection, strict UTF-8, UTF-16LE/BE and the legacy code page. Input may
// arrive in chunks of any size; the result does not depend on the split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hm {

// Decodes text without a byte-order mark. Never fails: bytes that cannot be
// mapped become some character (U+FFFD where there is no better choice).
// It never sees a zero byte: the text ends before the first one.
class LegacyDecoder {
  public:
    virtual ~LegacyDecoder() = default;
    // Appends the text of the bytes to out; an incomplete sequence at the end
    // of the chunk is kept for the next call.
    virtual void Feed(const unsigned char* data, size_t size, std::u16string& out) = 0;
    // Flushes what is left of an incomplete sequence.
    virtual void Finish(std::u16string& out) = 0;
};

// The system's legacy encoding: the locale's character set on POSIX, the ANSI
// code page on Windows.
std::unique_ptr<LegacyDecoder> MakeSystemLegacyDecoder();

// A named legacy encoding ("UTF-8", "CP932", "ISO-8859-1", ... as the
// platform's converter knows them; on Windows also "CP<number>"). Names of
// plain ASCII are read as UTF-8, a superset that reads ASCII the same.
// Unknown names fall back to lenient UTF-8.
std::unique_ptr<LegacyDecoder> MakeLegacyDecoder(std::string_view charset);

// Makes the legacy decoder when a file turns out to have no mark, so the
// system's converter is only opened when it is needed.
using LegacyDecoderFactory = std::unique_ptr<LegacyDecoder> (*)();

enum class TextEncoding { Legacy, Utf8, Utf16LE, Utf16BE };

// Decodes a whole file fed in chunks. The text ends at its first NUL, and a
// UTF-8 file with a mark and any ill-formed byte decodes to empty text. A file
// without a mark reads as UTF-8 when all its bytes are well-formed UTF-8 and
// its text holds a character beyond ASCII (editors save UTF-8 without a mark
// by default), otherwise in the legacy encoding.
class TextLoader {
  public:
    explicit TextLoader(LegacyDecoderFactory legacy = &MakeSystemLegacyDecoder);
    ~TextLoader();
    TextLoader(const TextLoader&) = delete;
    TextLoader& operator=(const TextLoader&) = delete;

    // Room for the text of a file of this many bytes, so that growing the
    // buffer never doubles the memory at its peak.
    void ReserveForBytes(uint64_t fileSize);
    void Feed(const unsigned char* data, size_t size);
    // False once the rest of the input cannot change the text (NUL reached,
    // or strict UTF-8 already failed).
    bool WantsMore() const { return !done_; }
    std::u16string Finish();

    // Known once the input has started; for a file without a mark, only
    // after Finish (Legacy until then).
    TextEncoding Encoding() const { return encoding_; }

  private:
    struct Utf8State;
    // How far a file without a mark has got with reading as UTF-8.
    enum class Trial { NotYet, Running, Failed };

    void Start();
    void Decode(const unsigned char* data, size_t size);
    void DecodeLegacy(const unsigned char* data, size_t size);
    void TryUtf8(const unsigned char* data, size_t size);
    void GiveUpUtf8(size_t kept, std::string_view pending);
    void EndAtNul(size_t from);
    void ValidateUtf8(const unsigned char* data, size_t size);

    LegacyDecoderFactory legacyFactory_;
    std::unique_ptr<LegacyDecoder> legacy_;
    std::unique_ptr<Utf8State> utf8_;
    TextEncoding encoding_ = TextEncoding::Legacy;
    bool started_ = false;
    bool done_ = false;
    // Strict UTF-8 must see every byte: one ill-formed byte after the NUL
    // still empties the text.
    bool validateOnly_ = false;
    Trial trial_ = Trial::NotYet;
    // Where the text read as UTF-8 on trial begins.
    size_t trialFrom_ = 0;
    unsigned char head_[3] = {};
    size_t headSize_ = 0;
    unsigned char odd_ = 0;
    size_t oddSize_ = 0;
    uint64_t reserveBytes_ = 0;
    std::u16string text_;
    std::u16string scratch_;
};

// Decodes a whole byte buffer at once.
std::u16string DecodeText(std::string_view bytes,
                          LegacyDecoderFactory legacy = &MakeSystemLegacyDecoder);

}  // namespace hm
