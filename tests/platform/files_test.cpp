// Opening data files: only regular files open, and nothing else can block the open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace {

// Runs the platform layer's file calls against real files, links and FIFOs in a temporary
// directory that each test gets afresh and loses afterwards. Reading is tried first, then writing,
// then looking paths up. A writer creates a temporary file, writes to it and ends with either a
// commit, which puts it in the target's place, or a discard, which removes it. The tests judge the
// outcome by return codes and by reading the files back through stdio.
class Files : public ::testing::Test {
  protected:
    std::filesystem::path root;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/gw_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // An open that blocks ends the binary with SIGALRM instead of hanging the run.
        alarm(20);
    }
    void TearDown() override {
        // Cancels the pending alarm, which would otherwise run on into whatever the binary does
        // next.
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
    // The zero fill ends the string: the file holds five bytes and no terminator.
    char buffer[16] = {};
    EXPECT_EQ(PlatformReadFile(file, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    // The end of the file reads as 0 bytes.
    EXPECT_EQ(PlatformReadFile(file, buffer, sizeof buffer), 0);
    PlatformCloseFile(file);
}

TEST_F(Files, AnythingButARegularFileIsRefusedLikeAMissingOne) {
    // A plain blocking open for reading would wait here until a writer came.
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
    // A wrong kind of file and a missing one give the same -1, so the result alone does not tell
    // them apart.
    for (const Case& c : cases) EXPECT_EQ(PlatformOpenFile(c.path.c_str()), -1) << c.what;
    EXPECT_EQ(PlatformOpenFile(nullptr), -1);
}

// Reading follows a link to a regular file, whereas PlatformCreateFile refuses such a link.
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

// --- writing: a temporary file held alone, renamed over its target when whole ----------

namespace {

// A file that cannot be opened yields "(missing)", which keeps it distinct from an empty file,
// read as "".
std::string Slurp(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "(missing)";
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    fclose(f);
    return text;
}

// Truncates a file that already exists. A failed assertion here returns from Put only; the calling
// test goes on.
void Put(const std::string& path, const char* text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
}

}  // namespace

TEST_F(Files, AWrittenFileReplacesItsTargetOnlyWhenCommitted) {
    // The temporary file lies beside its target because a rename cannot cross file systems.
    std::string target = (root / "t.dem").string(), part = target + ".part";
    Put(target, "old");
    // Starts at a value neither outcome uses, so the 0 below proves that the call set it.
    i32 busy = -1;
    i32 file = PlatformCreateFile(part.c_str(), &busy);
    ASSERT_GE(file, 0);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(PlatformWriteFile(file, "new", 3), 1);
    EXPECT_EQ(Slurp(target), "old");
    // A second writer of the same temporary file is refused while the first holds it.
    EXPECT_EQ(PlatformCreateFile(part.c_str(), &busy), -1);
    // busy separates a file held by another writer (1) from the other refusals, which leave it 0.
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(PlatformCommitFile(file, part.c_str(), target.c_str()), 1);
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(Slurp(part), "(missing)");

    // Discarded: the target keeps what it had, the temporary file is gone.
    file = PlatformCreateFile(part.c_str(), &busy);
    ASSERT_GE(file, 0);
    EXPECT_EQ(PlatformWriteFile(file, "half", 4), 1);
    PlatformDiscardFile(file, part.c_str());
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(Slurp(part), "(missing)");

    // A stale temporary file (a game that was killed) is taken over and emptied.
    Put(part, "stale and long");
    file = PlatformCreateFile(part.c_str(), &busy);
    ASSERT_GE(file, 0);
    EXPECT_EQ(PlatformWriteFile(file, "x", 1), 1);
    EXPECT_EQ(PlatformCommitFile(file, part.c_str(), target.c_str()), 1);
    // Without the emptying, one byte written over the old text would read "xtale and long".
    EXPECT_EQ(Slurp(target), "x");
}

TEST_F(Files, NothingButARegularFileIsWrittenAndNothingBlocks) {
    std::string fifo = (root / "pipe.part").string(), elsewhere = (root / "elsewhere").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(root / "folder.part");
    Put(elsewhere, "keep");
    std::string link = (root / "link.part").string();
    ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
    for (const std::string& path : {fifo, (root / "folder.part").string(), link, std::string("/dev/null"),
                                    (root / "missing" / "x.part").string()}) {
        // Reset for each path, so a 0 cannot be left over from the path before.
        i32 busy = -1;
        EXPECT_EQ(PlatformCreateFile(path.c_str(), &busy), -1) << path;
        EXPECT_EQ(busy, 0) << path;
    }
    EXPECT_EQ(Slurp(elsewhere), "keep") << "a link is never followed to its file";
}

TEST_F(Files, PathsAreExaminedAndResolvedThroughLinks) {
    std::string file = (root / "f.txt").string(), soft = (root / "soft").string(),
                hard = (root / "hard").string(), fifo = (root / "p").string();
    Put(file, "12345");
    ASSERT_EQ(symlink(file.c_str(), soft.c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PlatformPathInfo a, b, c;
    ASSERT_EQ(PlatformExaminePath(file.c_str(), &a), 1);
    ASSERT_EQ(PlatformExaminePath(soft.c_str(), &b), 1);
    ASSERT_EQ(PlatformExaminePath(hard.c_str(), &c), 1);
    EXPECT_EQ(a.kind, kPathFile);
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.isLink, 0);
    EXPECT_EQ(b.isLink, 1);
    // Examining a link gives the device and node of the file it leads to, with isLink set; a hard
    // link shares the node too.
    EXPECT_TRUE(a.device == b.device && a.node == b.node && a.node == c.node);
    PlatformPathInfo info;
    ASSERT_EQ(PlatformExaminePath(fifo.c_str(), &info), 1);
    EXPECT_EQ(info.kind, kPathOther);
    ASSERT_EQ(PlatformExaminePath(root.string().c_str(), &info), 1);
    EXPECT_EQ(info.kind, kPathDirectory);
    // A missing path is still a successful examination: the call returns 1 and the kind carries
    // the answer.
    ASSERT_EQ(PlatformExaminePath((root / "none").string().c_str(), &info), 1);
    EXPECT_EQ(info.kind, kPathMissing);

    char resolved[4096];
    // The temporary directory may itself be reached through a link, so expected paths are built on
    // its canonical form.
    std::string real = std::filesystem::canonical(root).string();
    ASSERT_EQ(PlatformResolvePath(soft.c_str(), resolved, sizeof resolved), 1);
    EXPECT_EQ(std::string(resolved), real + "/f.txt");
    // Only the last name may be new: x is created before the call, and root/./x/../new.dem comes
    // down to new.dem in root. A missing parent directory, as in none/new.dem, gives 0.
    std::string dotted = (root / "." / "x" / ".." / "new.dem").string();
    std::filesystem::create_directories(root / "x");
    ASSERT_EQ(PlatformResolvePath(dotted.c_str(), resolved, sizeof resolved), 1);
    EXPECT_EQ(std::string(resolved), real + "/new.dem") << "a new name after its resolved directory";
    EXPECT_EQ(PlatformResolvePath((root / "none" / "new.dem").string().c_str(), resolved, sizeof resolved), 0);
    // "/f.txt" and its terminator alone take 7 of the 8 bytes, leaving too little for the
    // directory.
    EXPECT_EQ(PlatformResolvePath(soft.c_str(), resolved, 8), 0) << "does not fit";
}
