// The layers of src/: every #include between folders runs downward, to the face of a layer
// below. The checker reads the sources as text; a small tree written here shows it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top. Folders of one rank (audio, render) may not include each other. A file
// belongs to the longest folder its path begins with, so app/recording sits below app.
struct Layer {
    const char* folder;
    int rank;
};
const Layer kLayers[] = {
    {"base", 0},   {"platform", 1}, {"core", 2}, {"content", 3},       {"audio", 4}, {"render", 4},
    {"dialogue", 5}, {"game", 6},   {"view", 7}, {"app/recording", 8}, {"app", 9},
};

// The layer of a path below src/ ("render/models.cpp"), or null.
const Layer* LayerOf(const std::string& path) {
    const Layer* best = nullptr;
    for (const Layer& l : kLayers) {
        std::string prefix = std::string(l.folder) + "/";
        if (path.rfind(prefix, 0) == 0 && (!best || strlen(l.folder) > strlen(best->folder))) best = &l;
    }
    return best;
}

// A folder's face: <folder>/<its last name>.h ("app/recording/recording.h").
std::string FaceOf(const Layer& l) {
    std::string folder = l.folder;
    return folder + "/" + folder.substr(folder.rfind('/') + 1) + ".h";
}

// The quoted includes of a text, with their line numbers.
std::vector<std::pair<int, std::string>> Includes(const std::string& text) {
    std::vector<std::pair<int, std::string>> found;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
        size_t open = line.find('"', at), close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) found.push_back({number, line.substr(open + 1, close - open - 1)});
    }
    return found;
}

// Every file below src/, by its path there, with its text.
using Tree = std::map<std::string, std::string>;

// The headers a layer shows the layers above it: its face and what the face includes of
// its own folder.
std::set<std::string> PublicHeaders(const Tree& tree, const Layer& l) {
    std::set<std::string> shown;
    std::string face = FaceOf(l);
    shown.insert(face);
    auto it = tree.find(face);
    if (it == tree.end()) return shown;
    for (const auto& [line, header] : Includes(it->second))
        if (LayerOf(header) == &l) shown.insert(header);
    return shown;
}

// One line for every include that runs against the order: "file:line: reason".
std::vector<std::string> Violations(const Tree& tree) {
    std::map<const Layer*, std::set<std::string>> shown;
    for (const Layer& l : kLayers) shown[&l] = PublicHeaders(tree, l);
    std::vector<std::string> found;
    for (const auto& [path, text] : tree) {
        const Layer* from = LayerOf(path);
        if (!from) {
            found.push_back(path + ": lies in no layer");
            continue;
        }
        for (const auto& [line, header] : Includes(text)) {
            if (!tree.count(header)) continue;  // not one of ours (a system header in quotes)
            const Layer* to = LayerOf(header);
            if (to == from) continue;
            std::string at = path + ":" + std::to_string(line) + ": includes " + header + ": ";
            if (to->rank >= from->rank)
                found.push_back(at + to->folder + " is not below " + from->folder);
            else if (!shown[to].count(header))
                found.push_back(at + "not on the face of " + to->folder + " (" + FaceOf(*to) + ")");
        }
    }
    return found;
}

Tree ReadTree(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        tree[fs::relative(entry.path(), root).generic_string()] = text.str();
    }
    return tree;
}

// --- the sources ----------------------------------------------------------------------

TEST(Layers, EveryIncludeOfTheSourcesRunsDownToAFace) {
    Tree tree = ReadTree(fs::path(GW_SOURCE_DIR) / "src");
    ASSERT_GT(tree.size(), 100u);
    std::vector<std::string> found = Violations(tree);
    std::string list;
    for (const std::string& v : found) list += "\n  " + v;
    EXPECT_TRUE(found.empty()) << found.size() << " includes run against the layers:" << list;
}

// --- the checker itself ----------------------------------------------------------------

TEST(Layers, TheCheckerNamesUpwardSidewaysAndPrivateIncludes) {
    Tree tree = {
        {"base/base.h", "#include \"base/types.h\"\n"},
        {"base/types.h", ""},
        {"base/secret.h", ""},
        {"render/render.h", "#include \"base/base.h\"\n"},
        {"render/draw.cpp", "// draws\n#include \"render/render.h\"\n#include \"game/game.h\"\n"},
        {"audio/audio.h", ""},
        {"render/mix.cpp", "#include \"audio/audio.h\"\n#include \"base/secret.h\"\n#include \"base/types.h\"\n"},
        {"game/game.h", "#include \"render/render.h\"\n#include <vector>\n#include \"nowhere.h\"\n"},
        {"tools.cpp", ""},
    };
    std::vector<std::string> found = Violations(tree);
    std::vector<std::string> expected = {
        "render/draw.cpp:3: includes game/game.h: game is not below render",
        "render/mix.cpp:1: includes audio/audio.h: audio is not below render",
        "render/mix.cpp:2: includes base/secret.h: not on the face of base (base/base.h)",
        "tools.cpp: lies in no layer",
    };
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

}  // namespace
