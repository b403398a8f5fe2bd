// settings.ini: defaults, the exact KEY=VALUE syntax, and values that do not parse.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/temp_files.h"
#include "core/settings.h"

namespace {

// Feeds small settings files through LoadSettings and compares the fields it leaves in the global
// Settings. Load writes the bytes to a temporary file, parses it, deletes it and returns a copy of
// the result. Most tests are tables whose rows pair a file's bytes with the expected values, and
// the bytes are printed when a row fails. Unknown keys, malformed values and a missing file are
// not errors: the loader still returns 1 and the settings concerned take their defaults.
std::string WriteSettings(const std::string& bytes) {
    std::string path = WriteTempFile("gw_settings_", bytes);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    EXPECT_FALSE(path.empty());
    return path;
}

GameSettings Load(const std::string& bytes) {
    std::string path = WriteSettings(bytes);
    // Zeroed first so that nothing carries over from the previous case: a 60 or 640 seen
    // afterwards was put there by the loader.
    Settings = {};
    EXPECT_EQ(LoadSettings(path.c_str()), 1);
    std::remove(path.c_str());
    return Settings;
}

void ExpectDefaults(const GameSettings& s) {
    EXPECT_EQ(s.fps, 60);
    EXPECT_EQ(s.ups, 40);
    EXPECT_EQ(s.screenWidth, 640);
    EXPECT_EQ(s.screenHeight, 480);
    EXPECT_EQ(s.screenScale, 1.0f);
    EXPECT_EQ(s.mouseSensitivityX, 1.0f);
    EXPECT_EQ(s.mouseSensitivityY, 1.0f);
    EXPECT_EQ(s.audioSampleRate, 44100);
    EXPECT_EQ(s.audioBits, 16);
    EXPECT_EQ(s.audioChannels, 2);
    EXPECT_EQ(s.audioBufferSize, 8192);
    EXPECT_EQ(s.audioBufferCount, 4);
    EXPECT_EQ(s.audioVolume, 1.0f);
    EXPECT_EQ(s.fov, 90.0f);
    EXPECT_EQ(s.textureInterpolation, 0);
    EXPECT_EQ(s.textureDithering, 0);
    EXPECT_EQ(s.lightFlares, 0);
    EXPECT_EQ(s.lightDithering, 0);
    EXPECT_EQ(s.enableHeadBobbing, 0);
    EXPECT_EQ(s.renderThreads, 0);
}

}  // namespace

TEST(LoadSettings, MissingOrEmptyFileGivesDefaults) {
    Settings = {};
    EXPECT_EQ(LoadSettings("/nonexistent/settings.ini"), 1);
    ExpectDefaults(Settings);
    ExpectDefaults(Load(""));
    // Neither line contains an equals sign, so neither yields a setting.
    ExpectDefaults(Load("[video]\n# comment\n"));
}

// As shipped for Linux (line feeds) and for Windows (carriage return and line feed), with
// a blank line added as an editor there would: the defaults, every line read, nothing said.
TEST(LoadSettings, TheShippedExampleParsesToTheDefaults) {
    std::ifstream in(std::string(GW_SOURCE_DIR) + "/data/settings.ini", std::ios::binary);
    std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(shipped.find("\nFPS=60\n"), std::string::npos);
    ASSERT_NE(shipped.find("\nRENDER_THREADS=0\n"), std::string::npos);
    testing::internal::CaptureStderr();
    ExpectDefaults(Load(shipped));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Its last key changed, after the added blank line: read all the same.
    std::string windows;
    for (char c : shipped) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    windows.insert(windows.find("FPS="), "\r\n");
    windows.replace(windows.find("RENDER_THREADS=0"), 16, "RENDER_THREADS=3");
    testing::internal::CaptureStderr();
    GameSettings s = Load(windows);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.renderThreads, 3);
    s.renderThreads = 0;
    ExpectDefaults(s);
    Settings = DefaultSettings();
}

TEST(LoadSettings, EveryKeyIsRead) {
    GameSettings s = Load(
        "FPS=30\nUPS=20\nSCREEN_RESOLUTION=800x600\nSCREEN_SCALE=1.5\n"
        "MOUSE_SENSITIVITY_X=0.5\nMOUSE_SENSITIVITY_Y=-2\nAUDIO_FORMAT=22050Hz 8bit 1ch\n"
        "AUDIO_BUFFER=4096x3\nAUDIO_VOLUME=0.25\nFOV=75.5\nTEXTURE_INTERPOLATION=1\n"
        "TEXTURE_DITHERING=2\nLIGHT_FLARES=1\nLIGHT_DITHERING=1\nENABLE_HEAD_BOBBING=1\nFULLSCREEN=1\n");
    EXPECT_EQ(s.fps, 30);
    EXPECT_EQ(s.ups, 20);
    EXPECT_EQ(s.screenWidth, 800);
    EXPECT_EQ(s.screenHeight, 600);
    EXPECT_EQ(s.screenScale, 1.5f);
    EXPECT_EQ(s.mouseSensitivityX, 0.5f);
    EXPECT_EQ(s.mouseSensitivityY, -2.0f);
    EXPECT_EQ(s.audioSampleRate, 22050);
    EXPECT_EQ(s.audioBits, 8);
    EXPECT_EQ(s.audioChannels, 1);
    EXPECT_EQ(s.audioBufferSize, 4096);
    EXPECT_EQ(s.audioBufferCount, 3);
    EXPECT_EQ(s.audioVolume, 0.25f);
    EXPECT_EQ(s.fov, 75.5f);
    EXPECT_EQ(s.textureInterpolation, 1);
    EXPECT_EQ(s.textureDithering, 2);
    EXPECT_EQ(s.lightFlares, 1);
    EXPECT_EQ(s.lightDithering, 1);
    EXPECT_EQ(s.enableHeadBobbing, 1);
    EXPECT_EQ(s.fullscreen, 1);
}

// Each row checks all five fields, so a bad line that disturbs another setting is noticed too.
// Note the difference between a default and a zero: "UPS= 60" stores 0, which MainLoopInit later
// replaces with 40, while "FPS=61fps" gives the default at once.
TEST(LoadSettings, SyntaxRules) {
    struct Case {
        const char* file;
        i32 fps, ups, width, height;
        f32 fov;
    } cases[] = {
        {"SCREEN_RESOLUTION=800x600\n", 60, 40, 800, 600, 90},
        {"SCREEN_RESOLUTION=800X600\n", 60, 40, 640, 480, 90},      // capital X
        {"SCREEN_RESOLUTION=800x6o0\n", 60, 40, 640, 480, 90},      // width parsed, height not
        {"FPS = 60\nFPS=45\n", 45, 40, 640, 480, 90},               // "FPS " matches nothing
        {"FPS=30\nFPS=120\n", 30, 40, 640, 480, 90},                // first wins
        {"UPS= 60\n", 60, 0, 640, 480, 90},                         // leading space: 0
        {"FPS=61 frames\n", 61, 40, 640, 480, 90},                  // ends at the space
        {"FPS=61fps\n", 60, 40, 640, 480, 90},                      // letters: default
        {"FOV=1,5\nFPS=50\n", 50, 40, 640, 480, 90},
        {"fps=30\n", 60, 40, 640, 480, 90},                          // case-sensitive
        {"FPS=30\r\nUPS=25\r\n", 30, 25, 640, 480, 90},
        {"FPS=30\n\nUPS=25\n", 30, 40, 640, 480, 90},               // bare blank line ends the file
        {"FPS=30\r\n\r\nUPS=25\r\n", 30, 25, 640, 480, 90},         // CR LF blank line does not
        {"# a=b comment\nFPS=31\n", 31, 40, 640, 480, 90},
    };
    for (const Case& c : cases) {
        GameSettings s = Load(c.file);
        EXPECT_EQ(s.fps, c.fps) << c.file;
        EXPECT_EQ(s.ups, c.ups) << c.file;
        EXPECT_EQ(s.screenWidth, c.width) << c.file;
        EXPECT_EQ(s.screenHeight, c.height) << c.file;
        EXPECT_EQ(s.fov, c.fov) << c.file;
    }
}

// Values that parse but would freeze or exhaust the machine are refused like unparsable
// ones: their setting takes its default. The limits themselves are accepted.
TEST(LoadSettings, ValuesThatWouldStallTheMachineGiveTheDefault) {
    // The accepted ranges end at 1000 for both rates and 8192 for each side, while the field of
    // view must lie strictly between 0 and 180. A resolution is refused as a whole: 800x8193 gives
    // 640x480, not 800x480. The range is applied to the wrapped 32-bit number, so 4294967297,
    // which is 2^32 + 1, passes as 1.
    struct Case {
        const char* file;
        i32 fps, ups, width, height;
        f32 fov;
    } cases[] = {
        {"FPS=1000\nUPS=1000\n", 1000, 1000, 640, 480, 90},
        {"FPS=1001\nUPS=10000\n", 60, 40, 640, 480, 90},
        {"FPS=2147483647\n", 60, 40, 640, 480, 90},
        {"FPS=4294967297\n", 1, 40, 640, 480, 90},                    // wraps to 1, as it parses
        {"SCREEN_RESOLUTION=8192x8192\n", 60, 40, 8192, 8192, 90},
        {"SCREEN_RESOLUTION=8193x600\n", 60, 40, 640, 480, 90},
        {"SCREEN_RESOLUTION=800x8193\n", 60, 40, 640, 480, 90},
        {"SCREEN_RESOLUTION=16384x16384\n", 60, 40, 640, 480, 90},
        {"FOV=179.5\n", 60, 40, 640, 480, 179.5f},
        {"FOV=0.5\n", 60, 40, 640, 480, 0.5f},
        {"FOV=180\n", 60, 40, 640, 480, 90},
        {"FOV=0\n", 60, 40, 640, 480, 90},
        {"FOV=-0\n", 60, 40, 640, 480, 90},
        {"FOV=-10\n", 60, 40, 640, 480, 90},
        {"FOV=270\n", 60, 40, 640, 480, 90},
    };
    for (const Case& c : cases) {
        GameSettings s = Load(c.file);
        EXPECT_EQ(s.fps, c.fps) << c.file;
        EXPECT_EQ(s.ups, c.ups) << c.file;
        EXPECT_EQ(s.screenWidth, c.width) << c.file;
        EXPECT_EQ(s.screenHeight, c.height) << c.file;
        EXPECT_EQ(s.fov, c.fov) << c.file;
    }
}

// A value that is there but not used (it does not parse, is not finite, or would stall
// the machine) gives the default and one line naming the file, the line and what happened.
TEST(LoadSettings, RefusedValuesGiveTheDefaultWithALine) {
    const std::string nan = "0." + std::string(40, '1');
    const std::string inf = std::string(40, '9');
    const std::string e39 = "1" + std::string(39, '0');
    const char* notFinite = "the value is not a finite number; the default is used";
    const char* outOfRange = "the value is out of range; the default is used";
    const char* noParse = "the value does not parse; the default is used";
    const struct {
        std::string line;   // KEY=VALUE, the file's second line
        const char* said;   // after "<file> line 2: \"KEY=VALUE\": "; "" when nothing is said
        f32 GameSettings::*field;
        f32 value;
    } cases[] = {
        {"MOUSE_SENSITIVITY_X=" + nan, notFinite, &GameSettings::mouseSensitivityX, 1.0f},
        {"MOUSE_SENSITIVITY_X=" + inf, notFinite, &GameSettings::mouseSensitivityX, 1.0f},
        {"MOUSE_SENSITIVITY_Y=-" + inf, notFinite, &GameSettings::mouseSensitivityY, 1.0f},
        {"MOUSE_SENSITIVITY_Y=" + e39, notFinite, &GameSettings::mouseSensitivityY, 1.0f},
        {"MOUSE_SENSITIVITY_X=3" + std::string(38, '0'), outOfRange, &GameSettings::mouseSensitivityX, 1.0f},
        {"MOUSE_SENSITIVITY_Y=-1000.5", outOfRange, &GameSettings::mouseSensitivityY, 1.0f},
        {"MOUSE_SENSITIVITY_X=1000", "", &GameSettings::mouseSensitivityX, 1000.0f},
        {"MOUSE_SENSITIVITY_Y=-0.25", "", &GameSettings::mouseSensitivityY, -0.25f},
        {"MOUSE_SENSITIVITY_X=fast", noParse, &GameSettings::mouseSensitivityX, 1.0f},
        {"SCREEN_SCALE=" + inf, notFinite, &GameSettings::screenScale, 1.0f},
        {"SCREEN_SCALE=1,5", noParse, &GameSettings::screenScale, 1.0f},
        {"AUDIO_VOLUME=" + nan, notFinite, &GameSettings::audioVolume, 1.0f},
        {"FOV=-" + e39, notFinite, &GameSettings::fov, 90.0f},
        {"FOV=" + std::string(38, '1'), outOfRange, &GameSettings::fov, 90.0f},
        {"FOV=180", outOfRange, &GameSettings::fov, 90.0f},
        {"FOV=75.5", "", &GameSettings::fov, 75.5f},
        {"FOV= 75", outOfRange, &GameSettings::fov, 90.0f},  // a leading space reads as 0
    };
    for (const auto& c : cases) {
        std::string path = WriteSettings("FPS=30\n" + c.line + "\n");
        Settings = {};
        testing::internal::CaptureStderr();
        LoadSettings(path.c_str());
        std::string said = testing::internal::GetCapturedStderr();
        std::remove(path.c_str());
        EXPECT_EQ(Settings.*c.field, c.value) << c.line;
        EXPECT_EQ(Settings.fps, 30) << c.line;
        EXPECT_EQ(said, c.said[0] ? path + " line 2: \"" + c.line + "\": " + c.said + "\n" : "") << c.line;
    }
    Settings = DefaultSettings();
}

// Lines the game cannot use are each named once on standard error, and the settings they
// meant keep their defaults; lines of the shipped kind (comments, blank lines) are quiet.
TEST(LoadSettings, UnusableLinesAreNamedOnce) {
    const struct {
        std::string file;
        std::string said;  // every line said, "<file>" standing for the path; "" for none
        i32 fps, ups, width;
    } cases[] = {
        {"\xEF\xBB\xBF" "FPS=30\nUPS=20\n", "", 30, 20, 640},  // a byte-order mark is skipped
        {"\xEF\xBB\xBF" "# settings\r\nFPS=30\r\n", "", 30, 40, 640},
        {"FPS = 30\nUPS=20\n", "<file> line 1: \"FPS = 30\": \"FPS \" is not a known key; ignored\n",
         60, 20, 640},
        {"UPS=20\nFSP=30\n", "<file> line 2: \"FSP=30\": \"FSP\" is not a known key; ignored\n", 60, 20, 640},
        {"FPS=61fps\n", "<file> line 1: \"FPS=61fps\": the value does not parse; the default is used\n",
         60, 40, 640},
        {"UPS=20\nSCREEN_RESOLUTION=800X600\n",
         "<file> line 2: \"SCREEN_RESOLUTION=800X600\": the value does not parse; the default is used\n",
         60, 20, 640},
        {"FPS 30\nUPS=20\n", "<file> line 1: \"FPS 30\": not KEY=VALUE; ignored\n", 60, 20, 640},
        {"[video]\r\nFPS=30\r\n", "<file> line 1: \"[video]\": not KEY=VALUE; ignored\n", 30, 40, 640},
        {"FPS=30\r\n\r\n  \r\n# a=b\r\n; c=d\r\nUPS=20\r\n", "", 30, 20, 640},
        {"FPS=30\n" + std::string(100, 'K') + "=1\n",
         "<file> line 2: \"" + std::string(100, 'K') +
             "=1\": a key or value of 100 characters or more; ignored\n",
         30, 40, 640},
        // Cut into two pieces, said once; the second piece is not a line of its own here.
        {"FPS=" + std::string(150, '1') + "=" + std::string(100, '2') + "\nUPS=20\n",
         "<file> line 1: \"FPS=" + std::string(150, '1') + "=" + std::string(44, '2') +
             "\": a key or value of 100 characters or more; ignored\n",
         60, 20, 640},
        {"FPS=30\nFPS=abc\n", "", 30, 40, 640},  // the first wins; the second is never read
        {"RECORD_DEMO=" + std::string(100, 'd') + "\n", "", 60, 40, 640},  // the start says so
    };
    for (const auto& c : cases) {
        std::string path = WriteSettings(c.file);
        Settings = {};
        testing::internal::CaptureStderr();
        LoadSettings(path.c_str());
        std::string said = testing::internal::GetCapturedStderr();
        std::remove(path.c_str());
        std::string expected = c.said;
        for (size_t at; (at = expected.find("<file>")) != std::string::npos;) expected.replace(at, 6, path);
        EXPECT_EQ(said, expected) << c.file;
        EXPECT_EQ(Settings.fps, c.fps) << c.file;
        EXPECT_EQ(Settings.ups, c.ups) << c.file;
        EXPECT_EQ(Settings.screenWidth, c.width) << c.file;
    }
    Settings = DefaultSettings();
}

// Zero is both the default and a valid value, so the rows with 1 and 6 are the ones that show the
// key is read.
TEST(LoadSettings, RenderThreadsTakesACountOrZero) {
    const struct {
        const char* file;
        i32 threads;
    } cases[] = {
        {"RENDER_THREADS=1\n", 1}, {"RENDER_THREADS=6\n", 6}, {"RENDER_THREADS=0\n", 0},
        {"RENDER_THREADS=-2\n", 0},   // no negative count: one per core
        {"RENDER_THREADS=two\n", 0},  // does not parse: the default
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.file).renderThreads, c.threads) << c.file;
}

TEST(LoadSettings, KeysOrValuesOf100CharactersCountAsAbsent) {
    // 99 ones and the final 0 make 100 characters, one more than is accepted. UPS on the next line
    // shows that the overlong value is skipped without losing what follows.
    std::string longValue = "FPS=" + std::string(99, '1') + "0\nUPS=30\n";  // 100-character value
    GameSettings s = Load(longValue);
    EXPECT_EQ(s.fps, 60);
    EXPECT_EQ(s.ups, 30);
    // Leading zeros reach the longest accepted length while the number itself stays at 5, clear of
    // any overflow.
    std::string okValue = "FPS=" + std::string(98, '0') + "5\n";  // 99 characters
    EXPECT_EQ(Load(okValue).fps, 5);
    std::string longKey = std::string(100, 'K') + "=1\nFPS=33\n";
    EXPECT_EQ(Load(longKey).fps, 33);
}

// Both values break off before their last number: the format has no channel count and the buffer
// nothing after its x. The parts that did parse, 48000 and 1024, must not be kept.
TEST(LoadSettings, AudioValuesAreAllOrNothing) {
    GameSettings s = Load("AUDIO_FORMAT=48000Hz 16bit\nAUDIO_BUFFER=1024x\n");
    EXPECT_EQ(s.audioSampleRate, 44100);
    EXPECT_EQ(s.audioChannels, 2);
    EXPECT_EQ(s.audioBufferSize, 8192);
    EXPECT_EQ(s.audioBufferCount, 4);
}

// The scan refuses a number past 32 bits instead of wrapping it: all the key's numbers
// take their defaults; the limits themselves are read.
TEST(LoadSettings, AudioNumbersPast32BitsGiveTheDefaults) {
    const struct {
        const char* file;
        i32 rate, bufferSize;
    } cases[] = {
        {"AUDIO_FORMAT=2147483647Hz 16bit 2ch\nAUDIO_BUFFER=-2147483648x4\n", 2147483647, (i32)0x80000000u},
        {"AUDIO_FORMAT=2147483648Hz 16bit 2ch\nAUDIO_BUFFER=-2147483649x4\n", 44100, 8192},
        {"AUDIO_FORMAT=4294987396Hz 16bit 2ch\nAUDIO_BUFFER=4294975488x4\n", 44100, 8192},
    };
    for (const auto& c : cases) {
        GameSettings s = Load(c.file);
        EXPECT_EQ(s.audioSampleRate, c.rate) << c.file;
        EXPECT_EQ(s.audioBufferSize, c.bufferSize) << c.file;
    }
    Settings = DefaultSettings();
}

TEST(LoadSettings, ManyLinesGrowTheList) {
    std::string file;
    for (int i = 0; i < 50; i++) file += "# unused " + std::to_string(i) + "=x\n";  // quiet pairs
    file += "FPS=77\n";
    EXPECT_EQ(Load(file).fps, 77);
}

// Unlike a number, this value does not end at a space: "games/last one.dem" is kept whole, and
// only the line end with its CR is dropped. The key follows the usual rules, so the first of two
// wins and "RECORD_DEMO " with a trailing space matches nothing. An empty name is also what an
// absent key gives.
TEST(LoadSettings, TheDemoToRecordIsAFileNameTakenAsItStands) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"FPS=30\n", ""},
        {"RECORD_DEMO=games/last one.dem\r\n", "games/last one.dem"},
        {"RECORD_DEMO=\n", ""},
        {"RECORD_DEMO=a.dem\nRECORD_DEMO=b.dem\n", "a.dem"},
        {"RECORD_DEMO =a.dem\n", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(Load(c.file).recordDemo, c.name) << c.file;
}
