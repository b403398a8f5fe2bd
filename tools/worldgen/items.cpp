// defs.xml from data/items.txt, and the dialogue scripts copied from data/dialogues/.
#include <algorithm>
#include <filesystem>

#include "mesh.h"
#include "worldgen.h"

// Turns the item list into defs.xml and copies the dialogue scripts to the output, stopping at
// input the game's readers could not take. Item text passes through SourceLines, is cut at the
// bars and trimmed in ReadItems, and is checked there before BuildDefinitions writes it. Models
// and sounds must already be built when BuildDefinitions runs, since it checks that each item's
// files exist.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Drops blank lines and those with # in the first column; an indented # is kept as data. Lines are
// not trimmed, except for the carriage return of a CRLF ending.
std::vector<std::string> SourceLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets a last line without a newline through; text that ends in one yields an extra
    // empty line, dropped as blank.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool blank = line.find_first_not_of(" \t") == std::string::npos;
        if (!blank && line[0] != '#') lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// "  Iron key " has a = 2 and b = 9, giving 8 characters. An all-blank string has no such
// positions and is answered first.
static std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A line reads key | name | model | sound | type | lock.
std::vector<ItemSource> ReadItems(const BuildPaths& paths) {
    std::vector<ItemSource> items;
    for (const std::string& line : SourceLines(ReadSourceFile(paths, "items.txt"))) {
        std::vector<std::string> f;
        size_t start = 0;
        while (true) {
            size_t bar = line.find('|', start);
            // Empty fields are kept, so a missing value still needs its bar to make up the six.
            f.push_back(Trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        // The reads up to f[5] below rely on Fail not returning.
        if (f.size() != 6) Fail("items.txt: expected 6 fields in: %s", line.c_str());
        ItemSource item;
        item.key = f[0];
        item.name = f[1];
        item.model = f[2];
        item.sound = f[3];
        item.type = f[4];
        // atoi gives 0 for an empty or non-numeric field.
        item.lock = atoi(f[5].c_str());
        // The definitions reader keeps 63 bytes of a name and XML values of 126 characters.
        if (item.name.size() > 63) Fail("items.txt: name of %s is too long", item.key.c_str());
        // The name is written inside a double-quoted attribute, which a quote would end early.
        if (item.name.find('"') != std::string::npos) Fail("items.txt: quotes in the name of %s", item.key.c_str());
        if (item.type != "key" && item.type != "item") Fail("items.txt: type of %s must be key or item", item.key.c_str());
        items.push_back(item);
    }
    return items;
}

void BuildDefinitions(const BuildPaths& paths) {
    TextFile f;
    AddLine(&f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    AddLine(&f, "<!-- Items of the demo world; pickups in scene.xml name them by key. -->");
    AddLine(&f, "<defs>");
    for (const ItemSource& item : ReadItems(paths)) {
        if (!ModelWritten(item.model)) Fail("items.txt: model %s of %s is not built", item.model.c_str(), item.key.c_str());
        if (!FileExists(paths.out + "/sounds/" + item.sound))
            Fail("items.txt: sound %s of %s is not built", item.sound.c_str(), item.key.c_str());
        // The lock number is written for keys only; for a plain item it is read but left out, as
        // is the type.
        if (item.type == "key")
            AddLine(&f, "  <item key=\"%s\" name=\"%s\" model=\"%s\" pickup_sound=\"%s\" type=\"key\" lock=\"%d\"/>",
                    item.key.c_str(), item.name.c_str(), item.model.c_str(), item.sound.c_str(), item.lock);
        else
            AddLine(&f, "  <item key=\"%s\" name=\"%s\" model=\"%s\" pickup_sound=\"%s\"/>", item.key.c_str(),
                    item.name.c_str(), item.model.c_str(), item.sound.c_str());
    }
    AddLine(&f, "</defs>");
    WriteTextFile(paths, "defs.xml", f);
}

// Takes only .dlg files directly in the folder and copies them byte for byte.
void BuildDialogues(const BuildPaths& paths) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(paths.data + "/dialogues", error), end;
    if (error) Fail("cannot list %s/dialogues: %s", paths.data.c_str(), error.message().c_str());
    for (; it != end; it.increment(error)) {
        if (error) Fail("cannot list %s/dialogues: %s", paths.data.c_str(), error.message().c_str());
        if (it->path().extension() == ".dlg") names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so sorting makes every run handle the scripts in the same
    // order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string text = ReadSourceFile(paths, "dialogues/" + name);
        // The script reader stops advancing at a NUL byte; keep the scripts free of them.
        if (text.find('\0') != std::string::npos) Fail("%s holds a NUL byte", name.c_str());
        WriteBytes(paths, "dialogues/" + name, text.data(), text.size());
    }
}
