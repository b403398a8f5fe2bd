// The buffered line reader: line ends, long lines, comments and section headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/temp_files.h"
#include "core/diagnostics.h"
#include "core/textreader.h"
#include "platform/platform.h"

namespace {

// A reader over the given bytes, with a small buffer so that refills happen mid-line.
struct ReaderFixture {
    std::string path;
    i32 file = -1;
    FileReader reader = {};

    // A default of 7 bytes makes the reader refill inside short lines. The checks are EXPECT
    // because the ASSERT macros return from the function and cannot be used in a constructor.
    ReaderFixture(const std::string& bytes, i32 capacity = 7) {
        path = WriteTempFile("gw_reader_", bytes);
        EXPECT_FALSE(path.empty());
        file = PlatformOpenFile(path.c_str());
        EXPECT_GE(file, 0);
        EXPECT_EQ(OpenReader(&reader, file, capacity), 1);
    }
    ~ReaderFixture() {
        // The order matters: the reader works on the file, so it is closed first, and the file is
        // closed before it is removed because Windows normally refuses to delete an open file.
        CloseReader(&reader);
        PlatformCloseFile(file);
        std::remove(path.c_str());
    }
};

}  // namespace

TEST(ReadLine, LineEnds) {
    ReaderFixture f("abc\r\n\r\nx\ry\nlast");
    char line[200];
    // The result counts the carriage return but not the line feed, though neither is stored. That
    // is what lets a CR LF blank line return 1 while the end returns 0.
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 4);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 1);  // CR LF alone
    EXPECT_STREQ(line, "");
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 3);  // inner CR kept
    EXPECT_STREQ(line, "x\ry");
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 4);  // no final line feed
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 0);
}

TEST(ReadLine, BareLineFeedLooksLikeTheEnd) {
    ReaderFixture f("a\n\nb\n");
    char line[200];
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 1);
    // An empty line ended by a line feed alone also counts 0, so a caller that stops at 0 does not
    // reach b.
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 0);
    EXPECT_STREQ(line, "");
}

TEST(ReadLine, LongLinesComeInPieces) {
    ReaderFixture f(std::string(250, 'q') + "\nnext\n", 4096);
    char line[200];
    // Of the 200 bytes one is kept for the terminator, leaving 199; the rest of the line, 250 -
    // 199 = 51, comes next and takes the line feed with it.
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 199);
    EXPECT_EQ(strlen(line), 199u);
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 51);
    EXPECT_EQ(ReadLine(&f.reader, line, 200), 4);
    EXPECT_STREQ(line, "next");
}

TEST(ReadLine, TinyCapacityStoresNothing) {
    ReaderFixture f("abc\n");
    char line[2] = "z";
    EXPECT_EQ(ReadLine(&f.reader, line, 1), 0);
    EXPECT_STREQ(line, "");
}

TEST(ReadBytes, CopiesAcrossRefillsAndReportsTheEnd) {
    ReaderFixture f("0123456789ABCDEF", 5);
    char bytes[17] = {};
    EXPECT_EQ(ReadBytes(&f.reader, bytes, 2, 6), 1);
    EXPECT_EQ(std::string(bytes, 12), "0123456789AB");
    EXPECT_EQ(ReadBytes(&f.reader, bytes, 1, 0), 1);
    // Eight bytes are asked for and four remain, so the call fails, yet what was left has already
    // been copied.
    EXPECT_EQ(ReadBytes(&f.reader, bytes, 1, 8), 0);
    EXPECT_EQ(std::string(bytes, 4), "CDEF");
}

TEST(ReadContentLine, SkipsBlankAndCommentLines) {
    ReaderFixture f("# c\r\n\r\n #not a comment\r\n");
    char line[200];
    EXPECT_EQ(ReadContentLine(&f.reader, line, 200), 1);
    // A # marks a comment only as the first character of a line; one space before it makes the
    // line content.
    EXPECT_STREQ(line, " #not a comment");
    EXPECT_EQ(ReadContentLine(&f.reader, line, 200), 0);
}

TEST(ReadSectionHeader, Cases) {
    // The keyword includes its trailing space and must match from the first character, in the same
    // case. A second space passes that test but leaves the number starting with a space, which
    // gives count 0 and still succeeds.
    struct Case {
        const char* file;
        const char* keyword;
        i32 ok;
        i32 count;
    } cases[] = {
        {"SUBSETS 3\n", "SUBSETS ", 1, 3},
        {"SUBSETS 3 groups\n", "SUBSETS ", 1, 3},
        {"SUBSETS x\n", "SUBSETS ", 0, 0},
        {"SUBSET 3\n", "SUBSETS ", 0, 0},
        {"SUBSETS  3\n", "SUBSETS ", 1, 0},
        {"UVS -2\n", "UVS ", 1, -2},
        {"# POINTS 4\nPOINTS 4\n", "POINTS ", 1, 4},
        {" POINTS 4\n", "POINTS ", 0, 0},
        {"subsets 3\n", "SUBSETS ", 0, 0},
        {"", "SUBSETS ", 0, 0},
        // Counts are ParseInt's, which wraps in 32 bits by its rule (the readers bound them).
        {"POINTS 2147483647\n", "POINTS ", 1, 2147483647},
        {"POINTS 2147483648\n", "POINTS ", 1, (i32)0x80000000u},
        {"POINTS -2147483649\n", "POINTS ", 1, 2147483647},
        {"POINTS 4294967297\n", "POINTS ", 1, 1},
    };
    for (const Case& c : cases) {
        ReaderFixture f(c.file);
        char line[200];
        i32 count = 99;
        EXPECT_EQ(ReadSectionHeader(&f.reader, line, 200, c.keyword, &count), c.ok) << c.file;
        if (c.ok) {
            EXPECT_EQ(count, c.count) << c.file;
        }
    }
}

// Messages name file lines: a piece of a long line belongs to the line it was cut from,
// and skipped comments and blank lines are counted.
TEST(ReadContentLine, CountsTheLinesOfTheFile) {
    ReaderFixture f("# c\r\n\r\n" + std::string(250, 'q') + "\nfour\r\n#\nsix", 7);
    char line[200];
    const i32 expected[] = {3, 3, 4, 6};
    for (i32 n : expected) {
        EXPECT_EQ(ReadContentLine(&f.reader, line, 200), 1);
        EXPECT_EQ(f.reader.lineNumber, n) << line;
    }
    EXPECT_STREQ(line, "six");
    EXPECT_EQ(ReadContentLine(&f.reader, line, 200), 0);
}

// ScanLine is ScanBounded over a line, naming a refused number with the file and line.
TEST(ScanLine, NamesARefusedNumberWithItsFileAndLine) {
    // ScanLine also writes to the shared LastErrorText, and this test has no fixture to clear it,
    // so the text is saved here and put back at the end.
    char kept[sizeof LastErrorText];
    memcpy(kept, LastErrorText, sizeof kept);
    ReaderFixture f("1 2\n");
    f.reader.path = "data/x.txt";
    f.reader.lineNumber = 12;
    const struct {
        const char* line;
        const char* format;
        // Numbers stored before the refused one still count: in 1.5 inf the first field is
        // assigned.
        i32 assigned;
        const char* said;
    } cases[] = {
        {"1.5 -2", "%f %f", 2, ""},
        {"1.5 inf", "%f %f", 1, "data/x.txt line 12: inf is not a finite number\n"},
        {"-nan 0", "%f %f", 0, "data/x.txt line 12: -nan is not a finite number\n"},
        {"1e39", "%f", 0, "data/x.txt line 12: 1e39 is not a finite number\n"},
        {"2147483647 -2147483648", "%d %d", 2, ""},
        {"2147483648", "%d", 0, "data/x.txt line 12: 2147483648 does not fit in 32 bits\n"},
        {"5 -2147483649", "%d %d", 1, "data/x.txt line 12: -2147483649 does not fit in 32 bits\n"},
        {"x 1", "%d %d", 0, ""},  // an ordinary mismatch says nothing
    };
    for (const auto& c : cases) {
        f32 x[2] = {};
        i32 d[2] = {};
        testing::internal::CaptureStderr();
        // The format's first letter picks the float or the int array, since the pointers must
        // match the conversions.
        i32 n = c.format[1] == 'f' ? ScanLine(&f.reader, c.line, c.format, &x[0], &x[1])
                                   : ScanLine(&f.reader, c.line, c.format, &d[0], &d[1]);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.line;
        EXPECT_EQ(n, c.assigned) << c.line;
    }
    memcpy(LastErrorText, kept, sizeof kept);
}
