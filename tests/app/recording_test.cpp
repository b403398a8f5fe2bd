// Demos: the file written and read back, every kind of bad file refused with its message,
// input scripts, and the main loop recorded and replayed headless with its hooks.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_files.h"
#include "app/mainloop.h"
#include "app/recording/demofile.h"
#include "app/recording/inputscript.h"
#include "app/recording/recording.h"
#include "app/recording/recordtarget.h"
#include "app/windowproc.h"
#include "base/hash.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// The process id keeps two runs of this binary at the same time from sharing files. Within one
// process the same name gives the same path, so a test has to remove its file before the name is
// used again.
std::string TempPath(const char* name) {
    return std::string(testing::TempDir()) + "gw_demo_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, the same as an empty file. Callers that care
// compare the contents or hand them to DemoOpen, which refuses zero bytes.
std::vector<u8> ReadAll(const std::string& path) {
    std::vector<u8> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    u8 chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

// Returns void because a fatal gtest assertion leaves the function with a plain return. A failure
// here ends only this call; the test that called it carries on.
void WriteAll(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Makes the checksum match again after a deliberate change, so the record checks are
// reached.
void Reseal(std::vector<u8>& bytes) {
    // The last 8 bytes hold the sum and are left out of it. The demo must be at least 8 bytes
    // long, or the subtraction wraps around, so the cases that shorten a demo below that do not
    // reseal it.
    u64 sum = Fnv1a(kFnvOffset, bytes.data(), bytes.size() - 8);
    // Low byte first: the byte at size - 8 takes bits 0 to 7 of the sum and the last byte takes
    // bits 56 to 63.
    for (i32 i = 0; i < 8; i++) bytes[bytes.size() - 8 + i] = (u8)(sum >> (8 * i));
}

// The header shared by the tests that use the writer directly. The second setting, 40, is the UPS
// that the test of ticks in one pass counts with. The data hash and file count belong to no real
// directory; they only have to come back unchanged.
DemoHeader SampleHeader() {
    DemoHeader h = {};
    h.version = kDemoVersion;
    h.settings = {60, 40, 640, 480, 1.0f, 1.5f, 90.0f, 0, 1, 0, 1, 0};
    h.dataHash = 0x1122334455667788ull;
    h.dataFiles = 140;
    return h;
}

// A demo of two passes: keys, wheel, deltas and the pointer change, and one pass with
// two ticks.
std::vector<u8> SampleDemo() {
    std::string path = TempPath("sample.dem");
    DemoWriter w;
    DemoHeader h = SampleHeader();
    EXPECT_EQ(DemoWriterOpen(&w, path.c_str(), &h), 1);
    // The writer is given the input before and after each step and stores the difference. Starting
    // from an all-zero state makes the first tick carry both keys and the wheel.
    DemoInput a = {}, b = {};
    b.keys[(u8)'W'] = 1;
    b.keys[VK_LBUTTON] = 1;
    b.wheel = -1.0f;
    DemoWritePass(&w, 0.0);
    DemoWriteTick(&w, &a, &b, 111);
    // Copying b first means that only W, deltaX and the pointer differ in the frame record. The
    // held mouse button and the wheel are equal on both sides, so the reader has to keep them from
    // the tick before.
    DemoInput c = b;
    c.keys[(u8)'W'] = 2;
    c.deltaX = -12.0f;
    c.pointer[0] = 308;
    c.pointer[1] = 250;
    DemoWriteFrame(&w, &b, &c, 0.5f, 222);
    DemoWritePass(&w, 0.025);
    // Before and after are the same here, so these two ticks hold no changes. The hashes 111, 222,
    // 333 and 444 are plain markers that tell the records apart when they are read back.
    DemoWriteTick(&w, &c, &c, 333);
    DemoWriteTick(&w, &c, &c, 444);
    EXPECT_EQ(DemoWriterClose(&w), 1);
    std::vector<u8> bytes = ReadAll(path);
    // The demo lives on only as bytes in memory, so each caller can spoil its own copy and the
    // next call starts again from the same name.
    unlink(path.c_str());
    return bytes;
}

// --- the file ---------------------------------------------------------------------------

TEST(DemoFile, WhatIsWrittenIsReadBackRecordByRecord) {
    std::vector<u8> bytes = SampleDemo();
    DemoReader r;
    char error[256] = "";
    ASSERT_EQ(DemoOpen(&r, bytes.data(), bytes.size(), 1, error, sizeof error), 1) << error;
    DemoHeader h = SampleHeader();
    EXPECT_EQ(r.header.version, kDemoVersion);
    EXPECT_EQ(memcmp(&r.header.settings, &h.settings, sizeof h.settings), 0);
    EXPECT_EQ(r.header.dataHash, h.dataHash);
    EXPECT_EQ(r.header.dataFiles, 140u);

    // This state plays the part of the game's input. It is carried from one event to the next,
    // because a record holds only what changed; clearing it between events would lose the held
    // mouse button.
    u8 keys[256] = {}, pending[256] = {};
    f32 wheel = 0, dx = 0, dy = 0;
    i32 pointer[2] = {0, 0};
    DemoEvent e;
    ASSERT_EQ(DemoNextEvent(&r, &e), 1);
    EXPECT_EQ(e.kind, kDemoPass);
    EXPECT_EQ(e.wallClock, 0.0);
    ASSERT_EQ(DemoNextEvent(&r, &e), 1);
    EXPECT_EQ(e.kind, kDemoTick);
    EXPECT_EQ(e.hash, 111u);
    DemoApplyChanges(&e, keys, pending, &wheel, &dx, &dy, pointer);
    EXPECT_EQ(keys[(u8)'W'], 1);
    EXPECT_EQ(keys[VK_LBUTTON], 1);
    EXPECT_EQ(wheel, -1.0f);
    ASSERT_EQ(DemoNextEvent(&r, &e), 1);
    EXPECT_EQ(e.kind, kDemoFrame);
    EXPECT_EQ(e.renderAlpha, 0.5f);
    EXPECT_EQ(e.hash, 222u);
    DemoApplyChanges(&e, keys, pending, &wheel, &dx, &dy, pointer);
    EXPECT_EQ(keys[(u8)'W'], 2);
    EXPECT_EQ(keys[VK_LBUTTON], 1) << "unchanged keys are not written and keep their value";
    EXPECT_EQ(dx, -12.0f);
    // deltaY was 0 before and after the frame, so the value set up above has to survive the call.
    EXPECT_EQ(dy, 0.0f);
    EXPECT_EQ(pointer[0], 308);
    EXPECT_EQ(pointer[1], 250);
    ASSERT_EQ(DemoNextEvent(&r, &e), 1);
    EXPECT_EQ(e.wallClock, 0.025);
    ASSERT_EQ(DemoNextEvent(&r, &e), 1);
    EXPECT_EQ(e.mask, 0) << "a tick without changes carries none";
    ASSERT_EQ(DemoNextEvent(&r, &e), 1);
    EXPECT_EQ(e.hash, 444u);
    EXPECT_EQ(DemoNextEvent(&r, &e), 0) << "then the end";
    // At the end the event carries the totals of the whole demo: passes at 0.0 and 0.025, one tick
    // in the first and two in the second, and one frame.
    EXPECT_EQ(e.passes, 2u);
    EXPECT_EQ(e.ticks, 3u);
    EXPECT_EQ(e.frames, 1u);
}

// Offsets into the sample: the header is 72 bytes; the first record is the pass.
constexpr size_t kFirstRecord = 72;

// One way to spoil the sample. The function changes a fresh copy in place, and being a plain
// function pointer it takes only lambdas that capture nothing. The message is compared as a
// prefix, so an entry may leave out the end of the text, such as a byte position.
struct BadDemo {
    const char* name;
    void (*spoil)(std::vector<u8>&);
    const char* message;
};

void PutF64At(std::vector<u8>& b, size_t at, f64 v) {
    u64 bits;
    // Copies the bit pattern rather than converting the number, so a NaN goes in as it is. The
    // bytes are then stored low first: 5.0 is 0x4014000000000000, which puts 0x40 at the last
    // position, at + 7.
    memcpy(&bits, &v, 8);
    for (i32 i = 0; i < 8; i++) b[at + i] = (u8)(bits >> (8 * i));
}

// Replaces the sample's one mouse movement (-12.0f) and reseals the demo.
void SetDeltaX(std::vector<u8>& b, f32 value) {
    // -12.0f is 0xC1400000, stored low byte first. The search starts behind the header and changes
    // the first match only. If the sample stopped containing this value, the demo would stay valid
    // and the test would fail because it is accepted.
    const u8 minusTwelve[4] = {0x00, 0x00, 0x40, 0xC1};
    for (size_t at = kFirstRecord; at + 4 <= b.size(); at++)
        if (memcmp(&b[at], minusTwelve, 4) == 0) {
            memcpy(&b[at], &value, 4);
            break;
        }
    Reseal(b);
}

// A pass record is 9 bytes, its kind and an f64, so the first tick starts at 72 + 9 = 81. The last
// 8 bytes are the checksum, and the pass count lies 20 bytes from the end, with another count 4
// bytes after it. Entries that end in Reseal aim at the checks behind the checksum. The others
// must be caught before it or by it: the wrong version is not resealed and still gets its own
// message, so the version has to be looked at before the checksum.
const BadDemo kBadDemos[] = {
    {"empty", [](std::vector<u8>& b) { b.clear(); }, "not a Gloamwick demo"},
    {"another kind of file", [](std::vector<u8>& b) { memcpy(b.data(), "\x89PNG\r\n\x1a\n", 8); },
     "not a Gloamwick demo"},
    {"header cut", [](std::vector<u8>& b) { b.resize(10); }, "truncated (the header is incomplete)"},
    {"cut in the records", [](std::vector<u8>& b) { b.resize(b.size() / 2 + 20); }, "truncated (no end record)"},
    {"last byte missing", [](std::vector<u8>& b) { b.pop_back(); }, "truncated (no end record)"},
    {"wrong version", [](std::vector<u8>& b) { b[8] = 2; }, "demo format version 2; this game plays version 1"},
    {"a flipped bit in a record", [](std::vector<u8>& b) { b[kFirstRecord + 12] ^= 0x04; },
     "damaged (its checksum does not match its contents)"},
    {"a flipped bit in the settings", [](std::vector<u8>& b) { b[20] ^= 0x80; },
     "damaged (its checksum does not match its contents)"},
    {"a flipped bit in the checksum", [](std::vector<u8>& b) { b.back() ^= 1; },
     "damaged (its checksum does not match its contents)"},
    {"an unknown record", [](std::vector<u8>& b) { b[kFirstRecord] = 'X'; Reseal(b); },
     "damaged (a bad record at byte 72)"},
    {"a tick before any pass", [](std::vector<u8>& b) { b.erase(b.begin() + kFirstRecord, b.begin() + kFirstRecord + 9); b[b.size() - 20] = 1; Reseal(b); },
     "damaged (a record out of order at byte 72)"},
    {"time running backwards", [](std::vector<u8>& b) { PutF64At(b, kFirstRecord + 1, 5.0); Reseal(b); },
     "damaged (time runs backwards"},
    {"time that is no number", [](std::vector<u8>& b) { PutF64At(b, kFirstRecord + 1, 0.0 / 0.0); Reseal(b); },
     "damaged (time runs backwards"},
    {"longer than a day of play", [](std::vector<u8>& b) {
         // Both passes beyond the limit, in order.
         PutF64At(b, kFirstRecord + 1, 90000.0);
         // Finds the second pass by the first byte equal to 'P' after the first one. That works
         // because no value in the sample's records before it contains that byte; new sample
         // values must keep this true. The bound leaves room for the 8 bytes written behind the
         // match. Both times exceed 86400 seconds and still rise, so the length is refused and not
         // the order.
         for (size_t at = kFirstRecord + 9; at + 9 < b.size(); at++)
             if (b[at] == 'P') { PutF64At(b, at + 1, 90001.0); break; }
         Reseal(b); },
     "longer than a demo may be (24 hours of play)"},
    // The frame's mouse movement, -12 in the sample, made NaN, infinite or huge.
    {"a mouse movement that is no number", [](std::vector<u8>& b) { SetDeltaX(b, 0.0f / 0.0f); }, "damaged (a bad record"},
    {"an infinite mouse movement", [](std::vector<u8>& b) { SetDeltaX(b, -1.0f / 0.0f); }, "damaged (a bad record"},
    {"a mouse movement past any screen", [](std::vector<u8>& b) { SetDeltaX(b, 1e7f); }, "damaged (a bad record"},
    {"a KeyState the game never has", [](std::vector<u8>& b) { b[kFirstRecord + 9 + 5] = 7; Reseal(b); },
     "damaged (a bad record at byte 81)"},
    {"counts that do not match", [](std::vector<u8>& b) { b[b.size() - 16] += 1; Reseal(b); },
     "damaged (its record counts do not match)"},
    {"bigger than a demo may be", [](std::vector<u8>& b) { b.resize(kDemoMaxBytes + 1); },
     "longer than a demo may be (256 MiB)"},
};

TEST(DemoFile, BadDemosAreRefusedWithOneMessage) {
    for (const BadDemo& c : kBadDemos) {
        std::vector<u8> bytes = SampleDemo();
        // Each case starts from an untouched sample, so one change cannot hide behind another.
        // When the first pass is cut out, for example, the stored pass count is also set from 2 to
        // 1, which leaves the order of the records as the only thing wrong.
        c.spoil(bytes);
        DemoReader r;
        char error[256] = "";
        EXPECT_EQ(DemoOpen(&r, bytes.data(), bytes.size(), 1, error, sizeof error), 0) << c.name;
        // rfind with position 0 can match only at the start of the string, which makes this a test
        // for a prefix.
        EXPECT_EQ(std::string(error).rfind(c.message, 0), 0u) << c.name << ": " << error;
        DemoEvent e;
        EXPECT_EQ(DemoNextEvent(&r, &e), 0) << c.name << ": nothing can be read from a refused demo";
    }
}

TEST(DemoFile, EveryCutOfADemoIsRefused) {
    std::vector<u8> whole = SampleDemo();
    // The length runs from 0 to one byte less than the whole, so it passes through the magic, the
    // header, the middle of each record and the checksum. The complete demo is left out, since
    // that one is valid.
    for (size_t n = 0; n < whole.size(); n++) {
        std::vector<u8> cut(whole.begin(), whole.begin() + (long)n);
        DemoReader r;
        char error[256] = "";
        EXPECT_EQ(DemoOpen(&r, cut.data(), cut.size(), 1, error, sizeof error), 0) << n;
    }
}

TEST(DemoFile, TooManyTicksInOnePassAreRefused) {
    // UPS 40: the lag rule allows 41 ticks in a pass (42 with rounding), never 43.
    for (i32 ticks : {42, 43}) {
        std::string path = TempPath("ticks.dem");
        DemoWriter w;
        DemoHeader h = SampleHeader();
        ASSERT_EQ(DemoWriterOpen(&w, path.c_str(), &h), 1);
        DemoInput none = {};
        // One pass at 2.0 seconds holds all the ticks, so the limit for a single pass is reached
        // without any other record in play.
        DemoWritePass(&w, 2.0);
        for (i32 i = 0; i < ticks; i++) DemoWriteTick(&w, &none, &none, 0);
        // The writer accepts 43 ticks and closes normally. The limit is kept by the reader, when
        // the demo is opened.
        ASSERT_EQ(DemoWriterClose(&w), 1);
        std::vector<u8> bytes = ReadAll(path);
        unlink(path.c_str());
        DemoReader r;
        char error[256] = "";
        EXPECT_EQ(DemoOpen(&r, bytes.data(), bytes.size(), 1, error, sizeof error), ticks == 42 ? 1 : 0)
            << ticks << ": " << error;
    }
}

TEST(DemoFile, AWriterThatCannotCreateItsFileSaysSo) {
    DemoWriter w;
    DemoHeader h = SampleHeader();
    EXPECT_EQ(DemoWriterOpen(&w, "/nonexistent-directory/x.dem", &h), 0);
    // Closing after a failed open has to be allowed and has to report failure, so a caller may run
    // the same closing code on both paths.
    EXPECT_EQ(DemoWriterClose(&w), 0);
}

// --- where a recording may go ----------------------------------------------------------

class RecordTargets : public testing::Test {
protected:
    std::filesystem::path root;
    std::string data, settings, script, played;
    // Holds bare pointers into the strings above. They must not be changed or reassigned once
    // SetUp has filled this in, or the guards would point at freed or stale text.
    RecordGuards guards = {};

    static void Put(const std::filesystem::path& path, const std::string& text) {
        FILE* f = fopen(path.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    // Builds a small world on disk. The settings file lies beside the data directory and not in
    // it, and the script and the played demo lie elsewhere again, so each can be refused only for
    // its own reason.
    void SetUp() override {
        root = MakeTempDirectory("gw_targets_");
        ASSERT_FALSE(root.empty());
        std::filesystem::create_directories(root / "world" / "gloamwick_data" / "models");
        std::filesystem::create_directories(root / "demos");
        data = (root / "world" / "gloamwick_data").string();
        Put(root / "world" / "gloamwick_data" / "scene.xml", "<scene/>");
        Put(root / "world" / "gloamwick_data" / "models" / "crate.txt", "model");
        settings = (root / "world" / "settings.ini").string();
        Put(settings, "FPS=60\n");
        script = (root / "s.txt").string();
        Put(script, "wait 1\n");
        played = (root / "demos" / "played.dem").string();
        Put(played, std::string((const char*)kDemoMagic, 8) + "rest");
        // Only the 8 magic bytes are genuine; what follows is no valid demo. That is enough for
        // the file to count as a demo that a recording may replace, as the accepted targets in the
        // next test show.
        Put(root / "demos" / "old.dem", std::string((const char*)kDemoMagic, 8) + "old");
        Put(root / "notes.txt", "my notes");
        // Done last, after each string has its final value.
        guards = {data.c_str(), settings.c_str(), played.c_str(), script.c_str()};
#ifndef _WIN32
        alarm(20);  // a target that blocks ends the binary instead of hanging the run
#endif
    }
    void TearDown() override {
#ifndef _WIN32
        alarm(0);
#endif
        std::filesystem::remove_all(root);
    }

    std::string At(const char* relative) const { return (root / relative).string(); }
};

TEST_F(RecordTargets, NothingOfTheWorldTheSettingsOrWhatIsPlayedCanBeReplaced) {
    // A hard link is a second name for the same file, so its path lies outside the data directory
    // while writing to it would change the model. Only a comparison of the files themselves can
    // find this, hence a reason of its own.
    std::filesystem::create_hard_link(At("world/gloamwick_data/models/crate.txt"), At("hard.dem"));
    std::filesystem::create_directories(root / "folder.dem");
    std::filesystem::create_directories(root / "busy");
    // Sits where the recorder would put its temporary file for busy/x.dem. Its contents do not
    // start with the demo magic, so it must be taken for somebody's file and the target refused.
    Put(root / "busy" / "x.dem.part", "someone else's file");
    struct Case {
        std::string path;
        const char* reason;
    } refused[] = {
        {At("world/gloamwick_data/scene.xml"), "lies inside the game's data directory"},
        {At("world/gloamwick_data/new.dem"), "lies inside the game's data directory"},
        {At("world/gloamwick_data/models/new.dem"), "lies inside the game's data directory"},
        {At("demos/../world/gloamwick_data/new.dem"), "lies inside the game's data directory"},
        {At("hard.dem"), "is a file of the game's data directory"},
        {settings, "is the settings file"},
        {played, "is the demo being played"},
        {script, "is the input script being played"},
        {At("notes.txt"), "exists and is not a demo"},
        {At("folder.dem"), "is a directory"},
        {data, "is a directory"},
        {At("missing/x.dem"), "lies in a directory that does not exist"},
        {At("busy/x.dem"), "has a file beside it, named as its temporary file, that is not a demo"},
        {"/" + std::string(5000, 'a'), "is too long a name"},
        {"", "is empty"},
    };
#ifndef _WIN32
    // Links at both places in a path: to_scene.dem and to_settings.dem are links themselves, while
    // to_data/new.dem goes through a linked directory. Each has to be judged by where it leads,
    // not by how it is spelled.
    ASSERT_EQ(symlink(At("world/gloamwick_data/scene.xml").c_str(), At("to_scene.dem").c_str()), 0);
    ASSERT_EQ(symlink(At("world/gloamwick_data").c_str(), At("to_data").c_str()), 0);
    ASSERT_EQ(symlink(At("world/settings.ini").c_str(), At("to_settings.dem").c_str()), 0);
    // Opening a FIFO for reading waits until someone opens it for writing, so the check has to
    // find out what kind of file this is without such an open. The alarm set in SetUp ends the run
    // if it does wait.
    ASSERT_EQ(mkfifo(At("pipe.dem").c_str(), 0600), 0);
    std::vector<Case> links = {
        {At("to_data/new.dem"), "lies inside the game's data directory"},
        {At("to_scene.dem"), "lies inside the game's data directory"},
        {At("to_settings.dem"), "is the settings file"},
        {At("pipe.dem"), "is not a regular file (a FIFO, device or socket)"},
        {"/dev/null", "is not a regular file (a FIFO, device or socket)"},
    };
#else
    std::vector<Case> links;
#endif
    std::vector<Case> all(std::begin(refused), std::end(refused));
    all.insert(all.end(), links.begin(), links.end());
    for (const Case& c : all) {
        char why[160] = "";
        EXPECT_EQ(CheckRecordTarget(c.path.c_str(), &guards, why, sizeof why), 0) << c.path;
        // The whole reason is compared, so a target refused by a different rule fails the test
        // even though it was refused.
        EXPECT_STREQ(why, c.reason) << c.path;
    }
    // An existing demo, a new name beside it, and a new name in a directory that also holds files
    // of other kinds. Without these, a check that refused everything would pass the test.
    for (const std::string& fine : {At("demos/old.dem"), At("demos/new.dem"), At("new.dem")}) {
        char why[160] = "";
        EXPECT_EQ(CheckRecordTarget(fine.c_str(), &guards, why, sizeof why), 1) << fine << ": " << why;
    }
}

TEST_F(RecordTargets, TheTargetKeepsItsBytesUntilTheDemoIsWholeAndASecondWriterIsRefused) {
    std::string target = At("demos/old.dem");
    std::vector<u8> old = ReadAll(target);
    DemoHeader h = SampleHeader();
    DemoWriter first, second;
    // The writer works on a temporary file beside the target, named with kDemoPartSuffix, and the
    // target is replaced at the close. The checks below follow that order: untouched while open, a
    // whole demo afterwards, and no temporary file left.
    ASSERT_EQ(DemoWriterOpen(&first, target.c_str(), &h), 1);
    DemoWritePass(&first, 0.0);
    i32 busy = 0;
    // The second open fails while the first writer is still at work, and must leave the first
    // one's file alone; the successful close and the readable demo further down prove that it did.
    // busy tells this failure apart from others.
    EXPECT_EQ(DemoWriterOpen(&second, target.c_str(), &h, &busy), 0);
    EXPECT_EQ(busy, 1) << "another game holds the temporary file";
    EXPECT_EQ(ReadAll(target), old) << "nothing reaches the target while the demo is written";
    ASSERT_EQ(DemoWriterClose(&first), 1);
    std::vector<u8> whole = ReadAll(target);
    DemoReader r;
    char error[256] = "";
    EXPECT_EQ(DemoOpen(&r, whole.data(), whole.size(), 1, error, sizeof error), 1) << error;
    EXPECT_FALSE(std::filesystem::exists(target + kDemoPartSuffix));

    // Given up (a failed write, a game that never started): the old demo stays.
    ASSERT_EQ(DemoWriterOpen(&second, target.c_str(), &h), 1);
    DemoWritePass(&second, 0.0);
    DemoWriterDiscard(&second);
    // Compared with the demo written just above, which replaced the original old.dem. Discarding
    // removes the temporary file and does not touch the target.
    EXPECT_EQ(ReadAll(target), whole);
    EXPECT_FALSE(std::filesystem::exists(target + kDemoPartSuffix));
}

TEST_F(RecordTargets, ARefusedTargetEndsACommandLineRunAndOnlyWarnsFromTheSettings) {
    // Drops whatever demo state an earlier test left. The same call below separates the command
    // line half from the settings half, so the refusal of the first cannot decide the result of
    // the second.
    DemoReset();
    std::string notes = At("notes.txt");
    DemoCommandLine = DemoOptions{};
    DemoCommandLine.recordPath = notes.c_str();
    EXPECT_EQ(DemoPrepare(), 0);
    EXPECT_EQ(DemoExitCode(), kExitRefused);
    DemoReset();

    // Clears recordPath, which makes the settings the only source of a target. It also takes away
    // a pointer into a local string before that string is gone.
    DemoCommandLine = DemoOptions{};
    // This fixture does not reset Settings when it ends, so the test keeps a copy and puts it back
    // itself.
    GameSettings saved = Settings;
    std::string folder = At("demos");
    // The extra byte is the terminating zero. The target is an existing directory, which
    // CheckRecordTarget refuses.
    memcpy(Settings.recordDemo, folder.c_str(), folder.size() + 1);
    EXPECT_EQ(DemoPrepare(), 1) << "the game starts, unrecorded";
    EXPECT_EQ(DemoFinish(), 0);
    Settings = saved;
    // "my notes" is 8 characters, so the refused recording neither emptied the file nor wrote to
    // it.
    EXPECT_EQ(ReadAll(notes).size(), 8u);
}

// --- input scripts ----------------------------------------------------------------------

struct ScriptCase {
    const char* text;
    std::vector<ScriptEvent> events;  // time, message, wParam, moveX, moveY
    f64 end;
};

TEST(InputScript, LinesBecomeTimedMessages) {
    // A tap is a press and a release 0.075 s later; several keys on one line go down together and
    // come up together. turn moves in steps of 1/60 s: 0.05 s gives 3 steps, and 10 pixels over
    // them reach 3.33, 6.67 and 10, rounded 3, 7 and 10, so the steps are 3, 4 and 3 and nothing
    // is lost. A wheel notch is 120 in the high word of wParam, cut to 16 bits first so that -120
    // does not spill into the bits above.
    const ScriptCase cases[] = {
        {"wait 1.5\ntap E\n", {{1.5, WM_KEYDOWN, 'E', 0, 0, 0}, {1.575, WM_KEYUP, 'E', 0, 0, 0}}, 1.575},
        {"hold 2 W SHIFT # run\n",
         {{0, WM_KEYDOWN, 'W', 0, 0, 0}, {0, WM_KEYDOWN, VK_SHIFT, 0, 0, 0},
          {2, WM_KEYUP, 'W', 0, 0, 0}, {2, WM_KEYUP, VK_SHIFT, 0, 0, 0}}, 2},
        {"down ALT\r\nup ALT\r\n", {{0, WM_SYSKEYDOWN, VK_MENU, 0, 0, 0}, {0, WM_SYSKEYUP, VK_MENU, 0, 0, 0}}, 0},
        {"look 10 -3\n", {{0, WM_MOUSEMOVE, 0, 10, -3, 0}}, 0},
        {"turn 0.05 10 0\n",
         {{0, WM_MOUSEMOVE, 0, 3, 0, 0}, {1.0 / 60, WM_MOUSEMOVE, 0, 4, 0, 0}, {2.0 / 60, WM_MOUSEMOVE, 0, 3, 0, 0}}, 0.05},
        {"click right\n", {{0, WM_RBUTTONDOWN, 0, 0, 0, 0}, {0.075, WM_RBUTTONUP, 0, 0, 0, 0}}, 0.075},
        {"wheel -1\n", {{0, WM_MOUSEWHEEL, (u64)(u16)(i16)-120 << 16, 0, 0, 0}}, 0},
        {"tap F11 LBRACKET 7\n",
         {{0, WM_KEYDOWN, VK_F11, 0, 0, 0}, {0, WM_KEYDOWN, VK_OEM_4, 0, 0, 0}, {0, WM_KEYDOWN, '7', 0, 0, 0},
          {0.075, WM_KEYUP, VK_F11, 0, 0, 0}, {0.075, WM_KEYUP, VK_OEM_4, 0, 0, 0}, {0.075, WM_KEYUP, '7', 0, 0, 0}}, 0.075},
        // A key held across later lines comes up in time order among them.
        {"hold 1 W\nwait -0\n", {{0, WM_KEYDOWN, 'W', 0, 0, 0}, {1, WM_KEYUP, 'W', 0, 0, 0}}, 1},
        {"# nothing\n\n   \n", {}, 0},
    };
    for (const ScriptCase& c : cases) {
        InputScript s;
        char error[128] = "";
        ASSERT_EQ(ParseInputScript(&s, c.text, strlen(c.text), error, sizeof error), 1) << c.text << error;
        // Fatal, because the loop below indexes the expected events by the parsed count.
        ASSERT_EQ((size_t)s.count, c.events.size()) << c.text;
        for (i32 i = 0; i < s.count; i++) {
            // Times come from sums and fractions such as 2/60, so they are compared with a
            // tolerance. Messages and pixel moves are whole numbers and must match exactly.
            EXPECT_NEAR(s.events[i].time, c.events[i].time, 1e-6) << c.text << i;
            EXPECT_EQ(s.events[i].message, c.events[i].message) << c.text << i;
            EXPECT_EQ(s.events[i].wParam, c.events[i].wParam) << c.text << i;
            EXPECT_EQ(s.events[i].moveX, c.events[i].moveX) << c.text << i;
            EXPECT_EQ(s.events[i].moveY, c.events[i].moveY) << c.text << i;
        }
        EXPECT_NEAR(s.endTime, c.end, 1e-6) << c.text;
        FreeInputScript(&s);
    }
}

TEST(InputScript, MistakesNameTheirLine) {
    // The message is the line number, the complaint and then the word that caused it. When the
    // word is missing altogether, as after a bare wait, the complaint stands alone. A day is 86400
    // s, which is why wait 90000 runs past it.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"tap E\njump\n", "line 2: unknown command jump"},
        {"tap PAUSE\n", "line 1: unknown key PAUSE"},
        {"wait\n", "line 1: wait needs a duration"},
        {"wait -1\n", "line 1: wait needs a duration -1"},
        {"hold W\n", "line 1: hold needs a duration W"},
        {"look 1.5 0\n", "line 1: look needs whole pixels DX DY (at most 10000) 1.5"},
        {"turn 0 1 1\n", "line 1: turn needs SECONDS DX DY 0"},
        {"click twice\n", "line 1: unknown button twice"},
        {"down\n", "line 1: no key"},
        {"wait 90000\n", "line 1: runs past a day"},
    };
    for (const auto& c : cases) {
        InputScript s;
        char error[128] = "";
        EXPECT_EQ(ParseInputScript(&s, c.text, strlen(c.text), error, sizeof error), 0) << c.text;
        EXPECT_STREQ(error, c.error);
        // A failed parse leaves no events behind, even when an earlier line was good, as with tap
        // E before jump. So there is nothing to free on this path.
        EXPECT_EQ(s.events, nullptr);
    }
}

// Numbers no command can take: NaN and infinity out of the digits, and finite values past
// what a conversion to whole pixels or steps could hold. Each is refused on its line and
// named; nothing is converted first.
TEST(InputScript, NumbersOutOfRangeAreRefusedNamingThem) {
    // Forty digits pass the largest single precision value, about 3.4e38. Fraction and divisor
    // both become infinite, and infinity divided by infinity is NaN, which compares false with any
    // limit. A check written as "greater than the maximum" alone would let it through.
    const std::string nan = "0." + std::string(40, '1');   // fraction and divisor overflow
    const std::string inf = std::string(40, '9');           // the whole part overflows
    const std::string e39 = "1" + std::string(39, '0');     // 1e39 written out
    // 2147483648 and -2147483649 are the first whole numbers outside an i32 on either side. These
    // scripts have no line feed at the end, so the last line must be parsed without one.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"wait " + nan, "line 1: wait needs a duration " + nan},
        {"wait " + inf, "line 1: wait needs a duration " + inf},
        {"tap E\nhold -" + inf + " W", "line 2: hold needs a duration -" + inf},
        {"hold " + e39 + " W", "line 1: hold needs a duration " + e39},
        {"look 0 -3223220000", "line 1: look needs whole pixels DX DY (at most 10000) -3223220000"},
        {"look 2147483648 0", "line 1: look needs whole pixels DX DY (at most 10000) 2147483648"},
        {"look -2147483649 0", "line 1: look needs whole pixels DX DY (at most 10000) -2147483649"},
        {"look 0 " + nan, "line 1: look needs whole pixels DX DY (at most 10000) " + nan},
        {"turn " + nan + " 1 1", "line 1: turn needs SECONDS DX DY " + nan},
        {"turn 1 " + inf + " 1", "line 1: turn needs SECONDS DX DY " + inf},
        {"turn 1 1 -" + e39, "line 1: turn needs SECONDS DX DY -" + e39},
        {"turn 1 1 2147483648", "line 1: turn needs SECONDS DX DY 2147483648"},
        {"wheel " + nan, "line 1: wheel needs notches " + nan},
        {"wheel -" + inf, "line 1: wheel needs notches -" + inf},
        {"wheel 2147483648", "line 1: wheel needs notches 2147483648"},
    };
    for (const auto& c : cases) {
        InputScript s;
        char error[160] = "";
        EXPECT_EQ(ParseInputScript(&s, c.text.c_str(), c.text.size(), error, sizeof error), 0) << c.text;
        EXPECT_EQ(std::string(error), c.error);
        EXPECT_EQ(s.events, nullptr);
    }
    // The limits themselves are whole pixels and notches a script may use.
    const char* limits = "look -10000 10000\nwheel -100\nturn 3600 1000000 -1000000\n";
    InputScript s;
    char error[160] = "";
    ASSERT_EQ(ParseInputScript(&s, limits, strlen(limits), error, sizeof error), 1) << error;
    EXPECT_EQ(s.events[0].moveX, -10000);
    EXPECT_EQ(s.events[0].moveY, 10000);
    i64 sumX = 0;
    // Events 0 and 1 are the look and the wheel, so the turn starts at 2. At 60 steps a second,
    // 3600 s make 216000 steps of about 4.63 pixels each. Rounding each step alone would drift far
    // from the target; the sum has to be exactly 1000000.
    for (i32 i = 2; i < s.count; i++) sumX += s.events[i].moveX;
    EXPECT_EQ(sumX, 1000000);
    FreeInputScript(&s);
}

// --- the main loop recorded and replayed --------------------------------------------------

// What each tick and frame saw, and a tick that can be made to misbehave.
struct Seen {
    u8 w;
    u8 e;
    u8 lbutton;
    u8 escape;
    f32 wheel;
    f32 deltaX;
    i32 pointerX;
    f32 alpha;
    f64 clock;
};
std::vector<Seen> gSeen;
// Added to the game time in each tick. It is 0 while recording; a test sets it during playback to
// make the replayed game differ from the recorded one.
f32 gDrift = 0;

void SeeTick() {
    GameTime += gDrift;
    // Taken before the click is handled below, so the entry shows the input as the loop delivered
    // it and not as this tick left it.
    gSeen.push_back({KeyState[(u8)'W'], KeyState[(u8)'E'], KeyState[VK_LBUTTON], KeyState[VK_ESCAPE], MouseWheel,
                     MouseDeltaX, MousePosition[0], -1, WallClock});
    // As the game does with the click that captures the mouse.
    if (KeyState[VK_LBUTTON] && !MouseCaptured) {
        // The tick changes input state itself here, so recording and playback must cope with a key
        // that the game clears and no message released.
        MouseCaptured = 1;
        KeyState[VK_LBUTTON] = 0;
    }
}
void SeeFrame() {
    gSeen.push_back({KeyState[(u8)'W'], KeyState[(u8)'E'], KeyState[VK_LBUTTON], KeyState[VK_ESCAPE], MouseWheel,
                     MouseDeltaX, MousePosition[0], RenderAlpha, WallClock});
}
// The loop needs a startup step; 1 lets it go on to ticks and frames.
i32 StartNothing() { return 1; }

// Packs a position as mouse messages carry it, x in the low word and y in the high word:
// Point(320, 240) is 0x00F00140. Going through u16 keeps a negative x out of y's half, and u32
// keeps a negative y from filling the upper 32 bits.
i64 Point(i32 x, i32 y) { return (i64)(u32)((u32)(u16)(i16)x | ((u32)(u16)(i16)y << 16)); }

// Runs the real main loop with the demo hooks on a headless window and a clock the test sets. The
// usual order is PlayByHand, which records to path, then Fresh, then Begin with play options, then
// PassAt until it returns 0.
class DemoLoop : public testing::Test {
protected:
    std::string path = TempPath("loop.dem");
    MainLoop loop;

    void SetUp() override { Fresh(); }
    void TearDown() override {
        PlatformDestroyWindow();
        DemoReset();
        // The options point into path, which is destroyed with the fixture, so they are cleared
        // while it still exists.
        DemoCommandLine = DemoOptions{};
        Settings = DefaultSettings();
        gDrift = 0;
        unlink(path.c_str());
        // The input and clocks as a fresh process has them, for whatever runs next.
        memset(KeyState, 0, sizeof KeyState);
        memset(KeyUpPending, 0, sizeof KeyUpPending);
        MouseDeltaX = MouseDeltaY = MouseWheel = 0;
        MousePosition[0] = MousePosition[1] = 0;
        MouseCaptured = 0;
        GameTime = TickLength = RenderAlpha = 0;
        WallClock = 0;
        HeadlessReset();
    }

    // A fresh process: headless window, no input, clocks at 0.
    void Fresh() {
        PlatformDestroyWindow();
        HeadlessReset();
        Settings = DefaultSettings();
        memset(KeyState, 0, sizeof KeyState);
        memset(KeyUpPending, 0, sizeof KeyUpPending);
        MouseDeltaX = MouseDeltaY = MouseWheel = 0;
        MousePosition[0] = MousePosition[1] = 0;
        MouseCaptured = 0;
        GameTime = TickLength = RenderAlpha = 0;
        WallClock = 0;
        // Fresh also forgets what the last game saw. A test that compares with the recording must
        // copy gSeen, or its size, before calling this.
        gSeen.clear();
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
    }

    // The options must be in place before DemoPrepare, which reads them. Their paths are only
    // pointers, so the strings behind them have to outlive the loop.
    void Begin(const DemoOptions& options) {
        DemoCommandLine = options;
        ASSERT_EQ(DemoPrepare(), 1);
        MainLoopInit(&loop);
        loop.startup = StartNothing;
        loop.tick = SeeTick;
        loop.render = SeeFrame;
        MainLoopAttach(&loop, DemoLoopHooks());
    }

    i32 PassAt(f64 seconds) {
        // The clock is set before the pass and stands still during it, so a run depends only on
        // the times passed in. A result of 0 means the loop has ended.
        HeadlessSetSeconds(seconds);
        return MainLoopPass(&loop);
    }

    // A short game played by hand: a click, W held, the mouse moved, a wheel notch, the
    // window minimised for a while and the focus lost with W held, with passes at uneven
    // times (and one stall).
    void PlayByHand() {
        DemoOptions o = {};
        o.recordPath = path.c_str();
        Begin(o);
        f64 t = 0;
        for (i32 pass = 0; pass < 120; pass++) {
            // Messages are pushed before the pass of the same number, so that pass is the first to
            // see them.
            if (pass == 3) HeadlessPushMessage(WM_LBUTTONDOWN, 0, Point(320, 240));
            if (pass == 5) HeadlessPushMessage(WM_LBUTTONUP, 0, Point(320, 240));
            if (pass == 10) HeadlessPushMessage(WM_KEYDOWN, 'W', 0);
            // Bit 30 of lParam says the key was already down, which marks this as the keyboard's
            // auto-repeat and not as a new press.
            if (pass == 12) HeadlessPushMessage(WM_KEYDOWN, 'W', (i64)1 << 30);
            // The x position changes from one move to the next, 320, 322, 324, 321 and so on, so
            // real movements get into the demo.
            if (pass % 7 == 0) HeadlessPushMessage(WM_MOUSEMOVE, 0, Point(320 + pass % 5, 240));
            if (pass == 40) HeadlessPushMessage(WM_MOUSEWHEEL, (u64)120 << 16, 0);
            Headless.minimized = pass >= 20 && pass < 35;
            if (pass == 50) HeadlessPushMessage(WM_KILLFOCUS, 0, 0);
            // The release arrives ten passes after the focus was lost, for a key the game was
            // holding at that time.
            if (pass == 60) HeadlessPushMessage(WM_KEYUP, 'W', 0);
            // A tap quicker than a tick: seen by one tick, released by the ageing after it.
            if (pass == 70 || pass == 90) {
                HeadlessPushMessage(WM_KEYDOWN, 'E', 0);
                HeadlessPushMessage(WM_KEYUP, 'E', 0);
            }
            ASSERT_EQ(PassAt(t), 1);
            // Steps of 4, 7, 10 and 13 ms in turn, so passes do not line up with ticks. The one
            // step of 0.7 s after pass 80 is the stall.
            t += pass == 80 ? 0.7 : 0.004 + 0.003 * (pass % 4);
        }
        Headless.minimized = 0;
        // Closes the demo. It has to happen before a playback opens the same path.
        EXPECT_EQ(DemoFinish(), 0);
    }
};

TEST_F(DemoLoop, APlaybackSeesWhatTheRecordedGameSaw) {
    PlayByHand();
    std::vector<Seen> recorded = gSeen;
    ASSERT_GT(recorded.size(), 100u);
    i32 tapsSeen = 0, escapesSeen = 0;
    // An alpha below 0 picks the ticks only. Frames that show the same key are not counted, since
    // a key can stay visible in several frames between two ticks.
    for (const Seen& s : recorded) tapsSeen += s.e == 1 && s.alpha < 0;
    for (const Seen& s : recorded) escapesSeen += s.escape == 1 && s.alpha < 0;
    EXPECT_EQ(tapsSeen, 2) << "each quick tap reaches one tick";
    EXPECT_EQ(escapesSeen, 1) << "the focus loss reaches one tick as the Escape that frees the mouse";

    // Paced and timedemo playback must both give the recorded list. Fresh clears the input, the
    // clocks and gSeen between the rounds, while the demo on disk stays.
    for (i32 timedemo : {0, 1}) {
        Fresh();
        DemoOptions o = {};
        o.playPath = path.c_str();
        o.timedemo = timedemo;
        o.verify = 1;
        Begin(o);
        // The player's own input never reaches the replayed game, nor does the player's
        // focus; a minimised playback still draws every frame.
        HeadlessPushMessage(WM_KEYDOWN, 'S', 0);
        // Had these got through, the pointer would jump to 0 and the focus loss would show as an
        // additional Escape, both of which the comparison below would catch.
        HeadlessPushMessage(WM_MOUSEMOVE, 0, Point(0, 0));
        HeadlessPushMessage(WM_KILLFOCUS, 0, 0);
        Headless.minimized = 1;
        // Paced playback runs a pass only once its time has come; the timedemo at once.
        f64 t = 0;
        i32 passes = 0;
        // The last recorded pass is at about 1.703 s, so steps of 1 ms need far fewer than 10000
        // passes. The limit ends a playback that does not stop by itself; the checks that follow
        // then report it.
        while (PassAt(t) && passes < 10000) {
            passes++;
            t += timedemo ? 0 : 0.001;
        }
        EXPECT_EQ(DemoFinish(), 0) << timedemo;
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(gSeen.size(), recorded.size()) << timedemo;
        for (size_t i = 0; i < recorded.size(); i++) {
            // Compared exactly, the floats too: playback has to restore the recorded values
            // themselves, not values close to them.
            EXPECT_EQ(gSeen[i].w, recorded[i].w) << i;
            EXPECT_EQ(gSeen[i].e, recorded[i].e) << i;
            EXPECT_EQ(gSeen[i].lbutton, recorded[i].lbutton) << i;
            EXPECT_EQ(gSeen[i].escape, recorded[i].escape) << i;
            EXPECT_EQ(gSeen[i].wheel, recorded[i].wheel) << i;
            EXPECT_EQ(gSeen[i].deltaX, recorded[i].deltaX) << i;
            EXPECT_EQ(gSeen[i].pointerX, recorded[i].pointerX) << i;
            EXPECT_EQ(gSeen[i].alpha, recorded[i].alpha) << i;
            EXPECT_EQ(gSeen[i].clock, recorded[i].clock) << i;
        }
        EXPECT_EQ(Headless.captureCalls, 0) << "a playing demo leaves the mouse alone";
    }
}

TEST_F(DemoLoop, VerifyStopsAtTheFirstTickThatDiffers) {
    PlayByHand();
    size_t recorded = gSeen.size();
    Fresh();
    DemoOptions o = {};
    o.playPath = path.c_str();
    o.timedemo = 1;
    o.verify = 1;
    Begin(o);
    // Set after the recording is finished, so only the replayed game drifts.
    gDrift = 0.001f;  // the replayed game's time runs away in its first tick
    while (PassAt(0)) {
    }
    EXPECT_EQ(DemoFinish(), kExitDiffers);
    // The tick adds its entry and is then found to differ. Neither a further tick nor the frame of
    // the same pass may follow.
    EXPECT_EQ(gSeen.size(), 1u) << "nothing runs after the difference, of " << recorded;
}

TEST_F(DemoLoop, ADemoOfOtherSettingsIsNotPlayed) {
    PlayByHand();
    Fresh();
    // Must come after Fresh, which restores the defaults the demo was recorded with. A single
    // differing setting is enough to refuse it.
    Settings.mouseSensitivityX = 2.0f;
    DemoCommandLine = DemoOptions{};
    DemoCommandLine.playPath = path.c_str();
    EXPECT_EQ(DemoPrepare(), 0);
    EXPECT_EQ(DemoExitCode(), kExitRefused);
}

TEST_F(DemoLoop, EscapeStopsAPlaybackAndOtherKeysNeverReachTheGame) {
    PlayByHand();
    Fresh();
    DemoOptions o = {};
    o.playPath = path.c_str();
    o.timedemo = 1;
    Begin(o);
    for (i32 i = 0; i < 5; i++) PassAt(0);
    // Taken after a few passes, so the playback is under way when Escape arrives. The equal size
    // afterwards shows that the pass which sees the key runs no further tick or frame.
    size_t before = gSeen.size();
    HeadlessPushMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    while (PassAt(0)) {
    }
    EXPECT_EQ(gSeen.size(), before);
    EXPECT_EQ(Headless.windowExists, 0);
    EXPECT_EQ(DemoFinish(), kExitStopped) << "only a playback that reached its end exits 0";
}

TEST(DemoData, TheHashFollowsEveryFileAndItsName) {
    std::string dir = TempPath("data");
    // Through the library, not a shell, so the test runs on Windows too.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/sounds"));
    WriteAll(dir + "/scene.xml", {'<', 'a', '/', '>'});
    WriteAll(dir + "/sounds/a.wav", {1, 2, 3});
    u64 first = 0, again = 0, changed = 0, renamed = 0;
    u32 files = 0;
    ASSERT_EQ(DemoDataHash(dir.c_str(), &first, &files), 1);
    EXPECT_EQ(files, 2u);
    ASSERT_EQ(DemoDataHash(dir.c_str(), &again, &files), 1);
    // The same files must give the same hash each time; otherwise the differences checked below
    // would prove nothing.
    EXPECT_EQ(first, again);
    WriteAll(dir + "/sounds/a.wav", {1, 2, 4});
    ASSERT_EQ(DemoDataHash(dir.c_str(), &changed, &files), 1);
    EXPECT_NE(changed, first);
    ASSERT_EQ(rename((dir + "/sounds/a.wav").c_str(), (dir + "/sounds/b.wav").c_str()), 0);
    ASSERT_EQ(DemoDataHash(dir.c_str(), &renamed, &files), 1);
    // Compared with the hash just before the rename, because between those two only the name
    // differs and the contents are the same.
    EXPECT_NE(renamed, changed);
    EXPECT_EQ(DemoDataHash((dir + "/missing").c_str(), &renamed, &files), 0);
    EXPECT_GT(std::filesystem::remove_all(dir), 0u);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The command line

namespace {

// The parsed options point into the words, so they are kept until the next call.
i32 ParseArgs(std::vector<std::string> words) {
    static std::vector<std::string> kept;
    kept = std::move(words);
    // The program name goes in before any pointer is taken. Inserting moves the strings, and a
    // short string keeps its characters inside itself, so pointers taken earlier would no longer
    // be valid.
    kept.insert(kept.begin(), "gloamwick");
    std::vector<char*> argv;
    // Unlike the argv of main, this list has no null pointer at its end, so the parser must stop
    // by the count. The list itself is gone after the return; only the words stay.
    for (std::string& w : kept) argv.push_back(w.data());
    return DemoParseCommandLine((i32)argv.size(), argv.data());
}

}  // namespace

// --help prints to standard output one line for each option, and every option the list
// names is one the parser knows: the list and the parser cannot drift apart.
TEST(CommandLine, HelpListsEveryOptionOnALineOfItsOwn) {
    const char* const options[] = {"--record", "--play", "--timedemo", "--verify",
                                   "--headless", "--script", "--check-data", "--help"};
    for (const char* word : {"--help", "-h"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // --verify alone is refused, as a later test shows, so a 0 with help set and nothing on
        // standard error means that help wins over the check of the combination. help is also what
        // separates this 0 from a refusal.
        EXPECT_EQ(ParseArgs({"--verify", word}), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(DemoCommandLine.help, 1) << word;
        EXPECT_EQ(out.rfind("usage: gloamwick ", 0), 0u) << out;

        // The option lines: two spaces, the options named ("-h, --help", "--play FILE"),
        // two spaces or more, what it does.
        std::vector<std::string> named;
        size_t start = 0, optionLines = 0;
        // Counts only lines that end in a line feed. Text after the last one would leave start
        // short of the end, which the check after the loop finds.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = out.substr(start, end - start);
            EXPECT_LE(line.size(), 90u) << line;
            if (line.rfind("  -", 0) != 0) continue;
            optionLines++;
            // The column ends at the first double space after the indent: "  -h, --help  text"
            // gives "-h, --help".
            std::string column = line.substr(2, line.find("  ", 2) - 2);
            // Splits at spaces and commas and keeps the words that begin with a dash. In "-h,
            // --help" the space after the comma gives an empty word, which is skipped because that
            // position holds a space; in "--play FILE" the F rules out the second word.
            for (size_t at = 0; at < column.size();) {
                size_t stop = column.find_first_of(" ,", at);
                if (stop == std::string::npos) stop = column.size();
                if (column[at] == '-') named.push_back(column.substr(at, stop - at));
                at = stop + 1;
            }
        }
        EXPECT_EQ(start, out.size()) << "the text ends with a line feed";
        EXPECT_EQ(optionLines, std::size(options)) << out;
        for (const char* option : options)
            EXPECT_EQ(std::count(named.begin(), named.end(), option), 1) << option;
        // Each option named is one the parser takes (it may refuse the combination, but
        // never as an unknown option).
        for (const std::string& option : named) {
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            // The extra word serves as the file name for options that need one. For the others it
            // may cause a different complaint, which does not matter here.
            ParseArgs({option, "x"});
            testing::internal::GetCapturedStdout();
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said.find("unknown option " + option), std::string::npos) << said;
        }
    }
    // Removes the pointers into the words kept by ParseArgs, which the next call replaces.
    DemoCommandLine = DemoOptions{};
}

// --check-data takes an optional folder, runs headless and alone.
TEST(CommandLine, CheckDataTakesAnOptionalFolderAndNoDemo) {
    // A word after --check-data is its folder unless it is another option, as the third case shows
    // with --headless. Giving --check-data twice is refused, and so is combining it with a demo or
    // a script, whichever comes first.
    const struct {
        std::vector<std::string> words;
        i32 parsed;
        const char* folder;  // when parsed
    } cases[] = {
        {{"--check-data"}, 1, nullptr},
        {{"--check-data", "mine"}, 1, "mine"},
        {{"--check-data", "--headless"}, 1, nullptr},
        {{"--check-data", "a", "--check-data"}, 0, nullptr},
        {{"--check-data", "--play", "a.dem"}, 0, nullptr},
        {{"--script", "s.txt", "--check-data"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        // Names the second word when a case has one, and the first otherwise: with a single word,
        // 1 % 1 is 0.
        EXPECT_EQ(ParseArgs(c.words), c.parsed) << c.words[1 % c.words.size()];
        testing::internal::GetCapturedStderr();
        // The folder is compared only after a successful parse; what a refused command line leaves
        // in it is not part of this test.
        if (!c.parsed) continue;
        EXPECT_EQ(DemoCommandLine.checkData, 1);
        // Treats a missing folder and an empty one as equal, so the stream of cases needs no
        // separate check for null.
        EXPECT_STREQ(DemoCommandLine.checkDataPath ? DemoCommandLine.checkDataPath : "",
                     c.folder ? c.folder : "");
    }
    DemoCommandLine = DemoOptions{};
    // The headless switch lives outside the options, so resetting them does not undo it for the
    // tests that run later.
    PlatformSetHeadless(0);
}

// A command line that is not understood says what is wrong on standard error, with the
// short usage and where the whole list is, and prints nothing to standard output.
TEST(CommandLine, ARefusalNamesTheProblemAndPointsToHelp) {
    const struct {
        std::vector<std::string> words;
        const char* first;  // the first line said
    } cases[] = {
        {{"--fast"}, "gloamwick: unknown option --fast"},
        {{"--timedemo"}, "gloamwick: a file name must follow --timedemo"},
        {{"--verify"}, "gloamwick: --verify goes with --play or --timedemo"},
        {{"--play", "a.dem", "--record", "b.dem"}, "gloamwick: a demo cannot be recorded while one plays"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseArgs(c.words), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(DemoCommandLine.help, 0);
        // Only the first line is fixed word for word. If there were no line feed, find would give
        // npos and the whole text would be compared.
        EXPECT_EQ(said.substr(0, said.find('\n')), c.first);
        // The line feed in the pattern demands that the usage begins a line of its own after the
        // complaint.
        EXPECT_NE(said.find("\nusage: gloamwick "), std::string::npos) << said;
        EXPECT_NE(said.find("--help"), std::string::npos) << said;
    }
    DemoCommandLine = DemoOptions{};
}
