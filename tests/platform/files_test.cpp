// Opening data files: only regular files open, and nothing else can block the open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace {

// Exercises the platform's open, read and close calls on real filesystem entries made in a fresh
// temporary directory for each test. SetUp creates the directory and starts a process-wide alarm;
// TearDown cancels the alarm and deletes the tree. The tests build their entries with plain C and
// POSIX calls, then check that a file number of zero or more means success and -1 means refusal.
class Files : public ::testing::Test {
  protected:
    std::filesystem::path root;

    void SetUp() override {
        char pattern[] = "/tmp/gw_files_XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array and root
        // can be taken from it only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // An open that blocks ends the binary with SIGALRM instead of hanging the run.
        alarm(20);
    }
    void TearDown() override {
        alarm(0);
        std::filesystem::remove_all(root);
    }
};

}  // namespace

TEST_F(Files, RegularFileOpensAndReadsBlocking) {
    std::string path = (root / "a.txt").string();
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("hello", f);
    fclose(f);
    i32 file = PlatformOpenFile(path.c_str());
    ASSERT_GE(file, 0);
    char buffer[16] = {};
    EXPECT_EQ(PlatformReadFile(file, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    // The first read consumed all 5 bytes, so a further read reports end of file as 0.
    EXPECT_EQ(PlatformReadFile(file, buffer, sizeof buffer), 0);
    PlatformCloseFile(file);
}

// Opening a FIFO for reading normally waits for a writer, so returning at all is part of what is
// checked here.
TEST_F(Files, AnythingButARegularFileIsRefusedLikeAMissingOne) {
    std::string fifo = (root / "pipe.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(root / "folder.png");
    std::string symlinkToFifo = (root / "link.png").string();
    ASSERT_EQ(symlink(fifo.c_str(), symlinkToFifo.c_str()), 0);
    struct Case {
        std::string path;
        const char* what;
    } cases[] = {
        {fifo, "FIFO without a writer"},
        {symlinkToFifo, "link to a FIFO"},
        {"/dev/zero", "character device"},
        {"/dev/null", "character device"},
        {(root / "folder.png").string(), "directory"},
        {(root / "missing.png").string(), "missing file"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformOpenFile(c.path.c_str()), -1) << c.what;
    EXPECT_EQ(PlatformOpenFile(nullptr), -1);
}

TEST_F(Files, ALinkToARegularFileOpens) {
    std::string target = (root / "t.txt").string(), link = (root / "l.txt").string();
    FILE* f = fopen(target.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("x", f);
    fclose(f);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    i32 file = PlatformOpenFile(link.c_str());
    ASSERT_GE(file, 0);
    PlatformCloseFile(file);
}
