// Tests of the data checker on the shipped world and on a copy of it broken in several
// independent places: every fault is told once, naming its file, and nothing is left
// loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/temp_files.h"
#include "content/content.h"
#include "core/diagnostics.h"
#include "game/game.h"

namespace {

namespace fs = std::filesystem;

void Collect(const char* line, void* context) {
    ((std::vector<std::string>*)context)->push_back(line);
}

std::vector<std::string> Check(const std::string& directory) {
    std::vector<std::string> lines;
    i32 problems = CheckData(directory.c_str(), Collect, &lines);
    EXPECT_EQ(problems, (i32)lines.size());
    // The checker gives everything back and leaves the data directory as it was.
    EXPECT_EQ(Textures.count, 0);
    EXPECT_EQ(Models.count, 0);
    EXPECT_EQ(Dialogues.count, 0);
    EXPECT_STREQ(DataDirectory(), kDataDirectory);
    return lines;
}

fs::path ShippedData() { return fs::path(GW_RUN_DIR) / "gloamwick_data"; }

// A file of the data folder as the game names it: "<folder>/<relative>", with forward
// slashes on every platform.
std::string InData(const fs::path& data, const char* relative) { return data.string() + "/" + relative; }

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

void Replace(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = Read(path);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    Write(path, text.replace(at, from.size(), to));
}

class CheckShipped : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(ShippedData() / "scene.xml")) GTEST_SKIP() << "no demo world";
        ResetTables();
        ResetDialogueTable();
        LastErrorText[0] = 0;
    }
    void TearDown() override {
        if (!copy.empty()) fs::remove_all(copy);
        LastErrorText[0] = 0;
    }
    // A copy of the shipped world to break; its data folder.
    fs::path Copy() {
        copy = MakeTempDirectory("gw_check_");
        EXPECT_FALSE(copy.empty());
        fs::copy(ShippedData(), copy / "data", fs::copy_options::recursive);
        return copy / "data";
    }
    fs::path copy;
};

TEST_F(CheckShipped, TheShippedWorldChecksClean) {
    EXPECT_EQ(Check(ShippedData().string()), std::vector<std::string>{});
}

// Five faults in five files, each found on its own: the model and the dialogue are named
// after the bad scene attribute, the texture is one every wall uses, the sound a built-in.
TEST_F(CheckShipped, ABrokenCopyReportsEveryFaultOnceNamingItsFile) {
    fs::path data = Copy();
    fs::remove(data / "textures" / "wall_stone.png");
    fs::remove(data / "sounds" / "pl_hurt01.wav");
    Write(data / "dialogues" / "scholar.dlg", std::string("start:\n  \"a\0b\"\n", 14));
    Replace(data / "models" / "bench.mdl", "\n0 1 3\n", "\n0 1 99999\n");
    Replace(data / "scene.xml", "x=\"12.6\"", "x=\"twelve\"");

    std::vector<std::string> lines = Check(data.string());
    const std::string scene = InData(data, "scene.xml");
    const struct {
        std::string file;    // the line starts with it
        std::string names;   // and holds this
    } expected[] = {
        {InData(data, "sounds/pl_hurt01.wav"), "Failed to load sound"},
        {scene, "Failed to load texture \"wall_stone.png\""},
        {scene, "Error reading triangles; Failed to load model \"" + InData(data, "models/bench.mdl")},
        {scene, "x=\"twelve\""},
        {scene, "Failed to load dialogue \"scholar.dlg\""},
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].rfind(expected[i].file + ":", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(expected[i].names), std::string::npos) << lines[i];
    }
}

// What a start cannot stop at, because it stopped before: a second bad item after the
// first, a portal with no partner, a jump with no label (with its line), a missing folder.
TEST_F(CheckShipped, FaultsPastTheFirstAndThoseOnlyPlayingWouldShow) {
    fs::path data = Copy();
    Replace(data / "defs.xml", "<defs>",
            "<defs><item key=\"a\" type=\"sword\"/><item key=\"b\" model=\"gone.mdl\"/>");
    Replace(data / "scene.xml", "<static", "<portal points=\"50,0,0 51,0,0 51,1,0 50,1,0\"/><static");
    Write(data / "dialogues" / "keeper.dlg", Read(data / "dialogues" / "keeper.dlg") + "\nend:\n  @nowhere\n");

    std::vector<std::string> lines = Check(data.string());
    const std::string all = ::testing::PrintToString(lines);
    ASSERT_EQ(lines.size(), 4u) << all;
    EXPECT_NE(lines[0].find("Unknown item type: sword"), std::string::npos) << all;
    EXPECT_NE(lines[1].find("models/gone.mdl"), std::string::npos) << all;
    EXPECT_NE(lines[2].find("the portal centred at 50.5,0.5,0 of room 0 has no portal facing it"),
              std::string::npos) << all;
    const std::string keeper = Read(data / "dialogues" / "keeper.dlg");
    const size_t keeperLines = (size_t)std::count(keeper.begin(), keeper.end(), '\n');
    EXPECT_EQ(lines[3], InData(data, "dialogues/keeper.dlg") + " line " +
                            std::to_string(keeperLines) + ": no label for the jump \"@nowhere\"");

    EXPECT_EQ(Check((copy / "absent").string()),
              std::vector<std::string>{(copy / "absent").string() + ": no such folder"});
}

}  // namespace
