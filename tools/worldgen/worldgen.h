// The world builder's parts: each writes one kind of file into gloamwick_data/.
#pragma once

#include "output.h"

// fonts/: the two bitmap fonts with their atlases, rendered from DejaVu with FreeType.
void BuildFonts(const BuildPaths& paths);
// textures/: every image of the world, drawn procedurally.
void BuildTextures(const BuildPaths& paths);
// sounds/: the built-in sounds and the pickup sounds, synthesized.
void BuildSounds(const BuildPaths& paths);
// models/ and animations/ of props, doors, items and characters.
void BuildProps(const BuildPaths& paths);
void BuildCharacters(const BuildPaths& paths);
// defs.xml from data/items.txt.
void BuildDefinitions(const BuildPaths& paths);
// dialogues/ from data/dialogues/.
void BuildDialogues(const BuildPaths& paths);
// scene.xml, the BSP file and the room models from data/layout.txt.
void BuildScene(const BuildPaths& paths);

// The built world (a gloamwick_data directory) as one .glb level of gloamwick-import.
void ExportGltf(const std::string& dataDir, const std::string& outPath);

// One line of data/items.txt.
struct ItemSource {
    std::string key, name, model, sound, type;
    i32 lock = 0;
};
std::vector<ItemSource> ReadItems(const BuildPaths& paths);

// Whitespace-separated words of a line.
std::vector<std::string> SplitWords(const std::string& line);
// Lines of a source file with comments (# in the first column) and blank lines dropped.
std::vector<std::string> SourceLines(const std::string& text);
