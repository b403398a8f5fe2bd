// base stands on the standard library alone: its files include only base headers and
// standard ones, nothing of the game above it and nothing of the operating system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/base.h"  // the face header builds on its own

namespace {

const std::set<std::string> kStandardCHeaders = {
    "assert.h", "ctype.h", "errno.h", "float.h", "limits.h", "math.h",
    "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h",
};

// Why the include line is not allowed in base, or empty when it is.
std::string Refusal(const std::string& line) {
    size_t open = line.find_first_of("\"<", line.find("include"));
    if (open == std::string::npos) return "unreadable";
    const char close = line[open] == '"' ? '"' : '>';
    size_t end = line.find(close, open + 1);
    if (end == std::string::npos) return "unreadable";
    const std::string name = line.substr(open + 1, end - open - 1);
    if (close == '"') return name.rfind("base/", 0) == 0 ? "" : "a header outside base";
    if (name.find('/') != std::string::npos) return "a system header";
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0 && !kStandardCHeaders.count(name))
        return "not a standard header";
    return "";
}

TEST(BaseIncludes, RefusalsNameWhatIsWrong) {
    EXPECT_EQ(Refusal("#include \"base/types.h\""), "");
    EXPECT_EQ(Refusal("#include <atomic>"), "");
    EXPECT_EQ(Refusal("#include <string.h>"), "");
    EXPECT_EQ(Refusal("#include \"core/settings.h\""), "a header outside base");
    EXPECT_EQ(Refusal("#include <sys/mman.h>"), "a system header");
    EXPECT_EQ(Refusal("#include <SDL2/SDL.h>"), "a system header");
    EXPECT_EQ(Refusal("#include <windows.h>"), "not a standard header");
    EXPECT_EQ(Refusal("#include <unistd.h>"), "not a standard header");
}

TEST(BaseIncludes, EveryFileOfBaseIncludesOnlyBaseAndTheStandardLibrary) {
    const std::filesystem::path folder = std::filesystem::path(GW_SOURCE_DIR) / "src" / "base";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        ASSERT_TRUE(in) << entry.path();
        files++;
        std::string line;
        for (int number = 1; std::getline(in, line); number++) {
            size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line.compare(first, 8, "#include") != 0) continue;
            EXPECT_EQ(Refusal(line), "") << entry.path().filename().string() << ":" << number << ": " << line;
        }
    }
    EXPECT_GE(files, 10) << "the base folder was not found at " << folder;
}

}  // namespace
