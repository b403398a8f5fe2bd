// Error collection in LastErrorText, newest first, and the error-code texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/diagnostics.h"
#include "platform/headless/headless.h"

// Checks the shared LastErrorText buffer: LogError puts each new message in front of the older
// ones, while the two code-to-text functions replace the whole buffer. Tests that depend on its
// starting content empty it first by writing a terminator at index 0. The last test covers the
// error box, using the headless platform's record of what was shown.
TEST(LogError, NewestFirstWithLineFeeds) {
    LastErrorText[0] = 0;
    LogError("A");
    LogError("B %d", 2);
    EXPECT_STREQ(LastErrorText, "B 2\nA\n");
}

TEST(LogError, KeepsAtMost255Characters) {
    LastErrorText[0] = 0;
    // Each entry takes 18 characters with its line feed, so 40 of them need 720; 14 whole entries
    // and three characters of a fifteenth fill the 255, and the oldest text drops off the end.
    for (int i = 0; i < 40; i++) LogError("message number %02d", i);
    EXPECT_EQ(strlen(LastErrorText), 255u);
    EXPECT_EQ(std::string(LastErrorText).rfind("message number 39\nmessage number 38\n", 0), 0u);

    std::string longest(255, 'x');
    LogError("%s", longest.c_str());
    EXPECT_EQ(std::string(LastErrorText), longest);  // not even its line feed fits
    LogError("%s", std::string(300, 'y').c_str());
    EXPECT_EQ(std::string(LastErrorText), std::string(255, 'y'));
}

TEST(SetSystemErrorText, NamesTheCodeWithoutLineEnds) {
    LastErrorText[0] = 0;
    LogError("earlier");
    SetSystemErrorText(kErrorOutOfMemory);
    std::string text = LastErrorText;
    EXPECT_NE(text.find("0x8007000E"), std::string::npos);
    // A closing full stop shows both that the line end was removed and that "earlier" no longer
    // follows.
    EXPECT_EQ(text.back(), '.');
    SetSystemErrorText(0x12345678u);
    EXPECT_STREQ(LastErrorText, "");
}

TEST(SetWaveOutErrorText, ReplacesWithATextNamingTheCode) {
    LogError("earlier");
    SetWaveOutErrorText(2);
    EXPECT_NE(std::string(LastErrorText).find("MMSYSERR 2"), std::string::npos);
    SetWaveOutErrorText(999);  // no text of ours: still names the code
    EXPECT_NE(std::string(LastErrorText).find("999"), std::string::npos);
    EXPECT_EQ(std::string(LastErrorText).find("earlier"), std::string::npos);
}

// The error box's text reaches standard error too, whether or not the box is seen.
TEST(ShowErrorBox, WritesCaptionAndTextToStandardErrorAndShowsTheBox) {
    // A line feed is added on standard error only if the text lacks one, while the box gets the
    // text unchanged.
    struct { const char* text; const char* written; } cases[] = {
        {"Failed to create window", "Initialization error: Failed to create window\n"},
        {"Failed to load defs.xml\nFailed to load x.fnt\n",
         "Initialization error: Failed to load defs.xml\nFailed to load x.fnt\n"},
        {"", "Initialization error: \n"},
    };
    for (auto& c : cases) {
        HeadlessReset();
        testing::internal::CaptureStderr();
        ShowErrorBox(0, "Initialization error", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
        EXPECT_EQ(Headless.errorBoxCount, 1);
        EXPECT_STREQ(Headless.errorBoxText, c.text);
    }
}
