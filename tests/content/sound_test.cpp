// WAV decoding and table loading: formats accepted raw, the refused depths and channel
// counts with their messages.
#ifndef _WIN32
#include <sndfile.h>
#endif

#include "data_dir.h"

namespace {

using Sounds_ = DataDir;

#ifndef _WIN32
// Writes a WAV through libsndfile in a format we do not build by hand.
void WriteWithSndfile(const std::string& relative, int format, int channels, int frames) {
    // libsndfile wants the rate, channel count and format filled in before it opens a file for
    // writing; the other fields stay zero.
    SF_INFO info = {};
    info.samplerate = 22050;
    info.channels = channels;
    info.format = format;
    std::string path = "gloamwick_data/" + relative;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT leaves only this helper, so the calling test would go on. With a null handle
    // sf_strerror describes the failed open.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Samples are interleaved, so the buffer holds frames times channels values, while
    // sf_writef_short below counts in frames.
    std::vector<short> samples((size_t)frames * channels, 1000);
    sf_writef_short(f, samples.data(), frames);
    // Closing completes the header and flushes the data, so it must come before the file is
    // decoded.
    sf_close(f);
}
#endif

TEST_F(Sounds_, SixteenBitStereoSecondIsKeptRawInFileOrder) {
    std::string data;
    // One second is 44100 frames of 2 channels and 2 bytes, 176400 bytes in all. The pattern runs
    // through all 256 byte values, so swapped bytes or channels would fail the comparison.
    for (int i = 0; i < 176400; i++) data.push_back((char)(i * 7 + 3));
    Write("sounds/s.wav", WavBytes(2, 44100, 16, data));
    Sound s = {};
    ASSERT_EQ(DecodeSound(&s, "gloamwick_data/sounds/s.wav"), 1);
    EXPECT_EQ(s.bitsPerSample, 16);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleRate, 44100);
    ASSERT_EQ(s.dataSize, 176400u);
    EXPECT_EQ(memcmp(s.data, data.data(), data.size()), 0);
    // The decoded bytes belong to the caller and are released with free.
    free(s.data);
}

TEST_F(Sounds_, EightBitMonoAndEmptyFiles) {
    // The length 5 is given explicitly because the data holds a zero byte, which would otherwise
    // end the string. 8-bit WAV samples are unsigned, and the checks below expect them unchanged.
    Write("sounds/m.wav", WavBytes(1, 11025, 8, std::string("\x80\x81\x7f\x00\xff", 5)));
    Sound s = {};
    ASSERT_EQ(DecodeSound(&s, "gloamwick_data/sounds/m.wav"), 1);
    EXPECT_EQ(s.bitsPerSample, 8);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.sampleRate, 11025);
    ASSERT_EQ(s.dataSize, 5u);
    EXPECT_EQ(s.data[0], 0x80);
    EXPECT_EQ(s.data[4], 0xFF);
    free(s.data);

    Write("sounds/e.wav", WavBytes(1, 22050, 16, ""));
    Sound e = {};
    ASSERT_EQ(DecodeSound(&e, "gloamwick_data/sounds/e.wav"), 1);
    EXPECT_EQ(e.dataSize, 0u);
    // A file without samples decodes successfully and leaves data null, so a null pointer alone
    // does not mean failure.
    EXPECT_EQ(e.data, nullptr);
}

TEST_F(Sounds_, RefusedFormats) {
    // 30 bytes make ten 3-byte samples, and the 32 bytes below make four frames of 4 channels, so
    // only the format is at fault.
    Write("sounds/24.wav", WavBytes(1, 44100, 24, std::string(30, '\0')));
    Write("sounds/4ch.wav", WavBytes(4, 44100, 16, std::string(32, '\0')));
#ifndef _WIN32
    WriteWithSndfile("sounds/f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 10);
    WriteWithSndfile("sounds/adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 1000);
    WriteWithSndfile("sounds/aiff.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 10);
#else
    // The same three kinds built by hand: IEEE float, IMA ADPCM and an AIFF container.
    Write("sounds/f.wav", WavBytes(1, 22050, 32, std::string(40, '\0'), 3));
    // 0x11 is the WAV format tag for IMA ADPCM, as 3 above is the one for IEEE float.
    Write("sounds/adpcm.wav", WavBytes(1, 22050, 4, std::string(256, '\0'), 0x11));
    // The literal is split after \x2e because the A that follows is a hex digit and would be read
    // as part of the escape.
    Write("sounds/aiff.wav", std::string("FORM\0\0\0\x2e" "AIFFCOMM", 12) + std::string(30, '\0'));
#endif
    Write("sounds/junk.wav", "RIFF but not really");
    // Float data is turned down for its 32-bit depth, while ADPCM, AIFF and junk all count as
    // invalid data.
    struct Case {
        const char* file;
        const char* errors;
    } cases[] = {
        {"sounds/24.wav", "Unsupported audio depth: 24-bit\n"},
        {"sounds/4ch.wav", "Unsupported number of audio channels\n"},
        {"sounds/f.wav", "Unsupported audio depth: 32-bit\n"},
        {"sounds/adpcm.wav", "Invalid data (0x8007000D)."},
        {"sounds/aiff.wav", "Invalid data (0x8007000D)."},
        {"sounds/junk.wav", "Invalid data (0x8007000D)."},
        {"sounds/none.wav", "File not found (0x80070002)."},
    };
    for (const Case& c : cases) {
        // Cleared so that each case is compared with its own message only.
        LastErrorText[0] = 0;
        Sound s = {};
        std::string path = std::string("gloamwick_data/") + c.file;
        EXPECT_EQ(DecodeSound(&s, path.c_str()), 0) << c.file;
        EXPECT_EQ(Errors(), c.errors) << c.file;
        EXPECT_EQ(s.data, nullptr);
    }
}

TEST_F(Sounds_, LoadSoundReadsEveryTimeAndReportsThePath) {
    Write("sounds/door_opening.wav", WavBytes(1, 22050, 16, std::string(100, '\1')));
    EXPECT_EQ(LoadSound("door_opening.wav"), 0);
    // LoadSound does no lookup first: the same file is read again into slot 1. The name lookup
    // below still finds the first copy, 0.
    EXPECT_EQ(LoadSound("door_opening.wav"), 1);
    EXPECT_EQ(FindByName(kKindSound, "door_opening.wav"), 0);
    EXPECT_EQ(LoadSound("door_closing.wav"), -1);
    EXPECT_EQ(Errors(), "Failed to load sound \"gloamwick_data/sounds/door_closing.wav\"\n"
                        "File not found (0x80070002).");
    // Slots 0 and 1 hold the two good loads; the failed one has given slot 2 back.
    EXPECT_EQ(Sounds.inUse[2], 0);
    LastErrorText[0] = 0;
    // A name that climbs out of its directory gets the same message as a missing file.
    EXPECT_EQ(LoadSound("../door_opening.wav"), -1);
    EXPECT_EQ(Errors(), "Failed to load sound \"gloamwick_data/sounds/../door_opening.wav\"\n"
                        "File not found (0x80070002).");
}

// --- Dialogue files -----------------------------------------------------------------------

using Scripts = DataDir;

struct Expected {
    int indent;
    const char* content;
};

void ExpectLines(const DialogueScript& s, std::initializer_list<Expected> lines) {
    // Stops this helper before the loop can index past the parsed lines.
    ASSERT_EQ(s.lineCount, (i32)lines.size());
    int i = 0;
    for (const Expected& e : lines) {
        // The index moves on here, so the line numbers in failure messages count from 1.
        const ScriptLine& l = s.lines[i++];
        EXPECT_EQ(l.indent, e.indent) << i;
        // A line is a pair of offsets into the script's text, with end exclusive and no
        // terminator, so its length is end minus start.
        EXPECT_EQ(std::string(s.text + l.start, (size_t)(l.end - l.start)), e.content) << i;
    }
}

TEST_F(Scripts, LinesIndentsCommentsAndColons) {
    // Covers the splitting rules together. A # in the first column drops the line, but after
    // spaces it is content. Text after a colon becomes a line of its own, even inside quotes, with
    // its indent counted from the colon. An empty line vanishes, while one of three spaces stays
    // as an empty line with indent 3. A tab counts as one, and the last line needs no line feed.
    std::string text =
        "# greeting\n"
        "\"Good evening.\"\n"
        "if state.met == yes:\n"
        "    \"Back again?\"\r\n"
        "  # not a comment\n"
        "else: \"Inline\"\n"
        "> \"Who: are you?\":\n"
        "   \n"
        "\n"
        "\tstate.x=1";
    // Exactly text.size() bytes, with no terminator, so the parser has to go by the length. The
    // test frees only the script afterwards, not this buffer.
    char* bytes = (char*)malloc(text.size());
    memcpy(bytes, text.data(), text.size());
    DialogueScript s = {};
    ASSERT_EQ(ParseScript(&s, bytes, text.size()), 1);
    ExpectLines(s, {{0, "\"Good evening.\""},
                    {0, "if state.met == yes:"},
                    {4, "\"Back again?\""},
                    {2, "# not a comment"},
                    {0, "else:"},
                    {1, "\"Inline\""},
                    {0, "> \"Who:"},
                    {1, "are you?\":"},
                    {3, ""},
                    {1, "state.x=1"}});
    EXPECT_EQ(s.textSize, text.size());
    FreeDialogueScript(&s);
}

TEST_F(Scripts, CommentRightAfterAColonRunsToTheLineEnd) {
    // The text after the colon is judged like a new line, and its # stands at indent 0, so it is
    // dropped.
    std::string text = "label:# note\n  \"x\"\n";
    char* bytes = (char*)malloc(text.size());
    memcpy(bytes, text.data(), text.size());
    DialogueScript s = {};
    ASSERT_EQ(ParseScript(&s, bytes, text.size()), 1);
    ExpectLines(s, {{0, "label:"}, {2, "\"x\""}});
    FreeDialogueScript(&s);
}

TEST_F(Scripts, ManyLinesGrowTheList) {
    std::string text;
    for (int i = 0; i < 300; i++) text += "\"line\"\n";
    Write("dialogues/long.txt", text);
    DialogueScript s = {};
    ASSERT_EQ(ReadDialogueFile(&s, "gloamwick_data/dialogues/long.txt"), 1);
    EXPECT_EQ(s.lineCount, 300);
    // Each line takes 7 bytes: six characters and a line feed.
    EXPECT_EQ(s.lines[299].start, 299 * 7);
    FreeDialogueScript(&s);
}

TEST_F(Scripts, NulByteAndMissingFileFail) {
    // The explicit length 9 keeps the zero byte and the line after it in the file.
    Write("dialogues/nul_byte.txt", std::string("\"a\"\n\0\"b\"\n", 9));
    DialogueScript s = {};
    EXPECT_EQ(ReadDialogueFile(&s, "gloamwick_data/dialogues/nul_byte.txt"), 0);
    // A failed read leaves no text behind, so there is nothing to free.
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(ReadDialogueFile(&s, "gloamwick_data/dialogues/none.txt"), 0);
}

TEST_F(Scripts, LoadDialogueLooksUpFirst) {
    Write("dialogues/keeper.txt", "> \"Bye\":\n");
    EXPECT_EQ(LoadDialogue("keeper.txt"), 0);
    // Unlike LoadSound, a second load finds the registered name and returns the same handle, so
    // the count stays 1.
    EXPECT_EQ(LoadDialogue("keeper.txt"), 0);
    EXPECT_EQ(Dialogues.count, 1);
    EXPECT_EQ(LoadDialogue("other.txt"), -1);
    // This path would lead back to the file written above, so it is the name that is refused.
    EXPECT_EQ(LoadDialogue("../dialogues/keeper.txt"), -1);
    // Neither failure leaves a message here; the scene loader's expected text for a missing
    // dialogue has one.
    EXPECT_EQ(Errors(), "");
}

}  // namespace
