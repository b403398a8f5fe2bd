// Our RIFF WAVE reader (the Windows build's sound decoder) against the platform's own WAV
// reader (libsndfile on Linux): the same format and the same sample bytes for every file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/riff_wav.h"
#include "platform/platform.h"

namespace {

// Builds small WAVE files in memory and checks ParseRiffWav on them. The helpers nest:
// little-endian integers go into chunks, chunks into a format description, and Riff wraps the
// result in the outer header. Well-formed files are also opened with the platform's reader, and
// both must agree on the format and, for 8 and 16 bits, on the sample bytes. Malformed and
// shortened files are checked against fixed expectations instead.
std::string U16(uint32_t v) { return std::string{(char)(v & 0xFF), (char)(v >> 8)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// The size field holds the body's length without the padding byte that keeps chunks on even
// offsets. "INFOabc" gives a size of 7 but takes 8 + 7 + 1 = 16 bytes, so a reader that skips by
// the size alone lands one byte early.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id + U32((uint32_t)body.size()) + body;
    if (body.size() & 1) out.push_back('\0');
    return out;
}

std::string Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
    // Bits are rounded up to whole bytes per sample: 24-bit mono gives 3 bytes a frame, and at
    // 44100 Hz a byte rate of 132300.
    uint32_t align = channels * ((bits + 7) / 8);
    return Chunk("fmt ", U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}

// WAVE_FORMAT_EXTENSIBLE standing for the given tag.
std::string FmtExtensible(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
    uint32_t align = channels * bits / 8;
    // The length 14 is passed explicitly because the literal contains zero bytes, at the first of
    // which the string would otherwise end. Together with the two tag bytes it makes 16.
    std::string guid = U16(tag) + std::string("\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 14);
    // The 22 is the size of the extension that follows it: 2 bytes of bits, 4 of channel mask and
    // 16 of guid.
    return Chunk("fmt ", U16(0xFFFE) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits) +
                             U16(22) + U16(bits) + U32(channels == 2 ? 3 : 4) + guid);
}

// The outer size counts the four bytes of "WAVE" and all the chunks, but not the eight bytes of
// "RIFF" and the size itself.
std::string Riff(const std::string& chunks) { return "RIFF" + U32((uint32_t)(4 + chunks.size())) + "WAVE" + chunks; }

// Each byte depends only on its index, so Samples(60) equals the first 60 bytes of Samples(100),
// which the cut-file test relies on.
std::string Samples(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s.push_back((char)(i * 37 + 11));
    return s;
}

// Collects pieces of up to 1000 bytes until a read returns zero or less, so an error ends the loop
// just as the end of the data does.
std::string ReadAll(PlatformWavReader* reader) {
    std::string out;
    std::vector<uint8_t> chunk(1000);
    for (;;) {
        i64 n = PlatformWavRead(reader, chunk.data(), (i64)chunk.size());
        if (n <= 0) return out;
        out.append((const char*)chunk.data(), (size_t)n);
    }
}

TEST(RiffWav, AgreesWithThePlatformReader) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"8-bit mono", Riff(Fmt(1, 1, 11025, 8) + Chunk("data", Samples(101)))},
        {"16-bit stereo", Riff(Fmt(1, 2, 44100, 16) + Chunk("data", Samples(4000)))},
        {"no samples", Riff(Fmt(1, 1, 22050, 16) + Chunk("data", ""))},
        {"24-bit", Riff(Fmt(1, 1, 44100, 24) + Chunk("data", Samples(30)))},
        {"four channels", Riff(Fmt(1, 4, 44100, 16) + Chunk("data", Samples(64)))},
        {"float", Riff(Fmt(3, 1, 22050, 32) + Chunk("data", Samples(40)))},
        {"extensible 16-bit", Riff(FmtExtensible(1, 2, 48000, 16) + Chunk("data", Samples(400)))},
        {"an odd chunk before the samples",
         Riff(Fmt(1, 1, 8000, 8) + Chunk("LIST", "INFOabc") + Chunk("data", Samples(33)))},
        {"a chunk after the samples", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", Samples(20)) + Chunk("junk", "xyz"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u8* bytes = (const u8*)c.bytes.data();
        RiffWav riff;
        ASSERT_EQ(ParseRiffWav(bytes, c.bytes.size(), &riff), 1);
        PlatformWavFormat format;
        PlatformWavReader* reader = PlatformWavOpen(bytes, c.bytes.size(), &format);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(riff.format.isWav, format.isWav);
        EXPECT_EQ(riff.format.channels, format.channels);
        EXPECT_EQ(riff.format.sampleRate, format.sampleRate);
        EXPECT_EQ(riff.format.bitsPerSample, format.bitsPerSample);
        std::string samples = ReadAll(reader);
        PlatformWavClose(reader);
        // For the 24-bit and float files only the format fields are compared, not the sample
        // bytes.
        if (format.bitsPerSample == 8 || format.bitsPerSample == 16) {
            EXPECT_EQ(std::string((const char*)riff.samples, (size_t)riff.size), samples);
        }
    }
}

TEST(RiffWav, RefusesWhatIsNoWaveFile) {
    std::string good = Riff(Fmt(1, 1, 8000, 8) + Chunk("data", Samples(8)));
    // The replaced pieces follow the header's layout: "RIFF" at offset 0, the size at 4 and the
    // form type at 8, with the chunks starting at 12.
    const std::string cases[] = {
        "",
        "RIFF",
        "RIFX" + good.substr(4),                          // big-endian RIFF
        good.substr(0, 8) + "AVI " + good.substr(12),     // another RIFF form
        Riff(Chunk("data", Samples(8))),                  // no format chunk
        Riff(Fmt(1, 1, 8000, 8)),                         // no data chunk
        Riff(Chunk("fmt ", "short") + Chunk("data", "")), // format chunk too short
    };
    for (const std::string& bytes : cases) {
        RiffWav riff;
        EXPECT_EQ(ParseRiffWav((const u8*)bytes.data(), bytes.size(), &riff), 0) << bytes.size();
    }
}

TEST(RiffWav, ACutDataChunkKeepsWhatIsThere) {
    std::string bytes = Riff(Fmt(1, 1, 8000, 8) + Chunk("data", Samples(100)));
    // Removes the last 40 of the 100 sample bytes while the data chunk's size field still says
    // 100, so the size must be limited to the 60 bytes that remain.
    bytes.resize(bytes.size() - 40);
    RiffWav riff;
    ASSERT_EQ(ParseRiffWav((const u8*)bytes.data(), bytes.size(), &riff), 1);
    EXPECT_EQ(riff.size, 60u);
    EXPECT_EQ(std::string((const char*)riff.samples, 60), Samples(60));
}

}  // namespace
