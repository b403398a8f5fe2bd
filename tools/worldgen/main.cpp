// gw_worldgen: writes the whole demo world (gloamwick_data/) from the sources in data/.
// Usage: gw_worldgen DATA_DIR FONT_DIR OUTPUT_DIR. Every file is the same on every run.
// gw_worldgen --export-gltf GLOAMWICK_DATA OUT.glb writes the built world as a glTF level.
#include <filesystem>

#include "worldgen.h"

int main(int argc, char** argv) {
    // The other mode: the built world as one glTF level for gloamwick-import --level.
    if (argc == 4 && std::string(argv[1]) == "--export-gltf") {
        ExportGltf(argv[2], argv[3]);
        return 0;
    }
    if (argc != 4) Fail("usage: gw_worldgen DATA_DIR FONT_DIR OUTPUT_DIR | --export-gltf GLOAMWICK_DATA OUT.glb");
    BuildPaths paths{argv[1], argv[2], argv[3]};
    // Start from nothing so that files no longer built do not linger.
    if (std::filesystem::path(paths.out).filename() != "gloamwick_data") Fail("output must be a gloamwick_data directory");
    std::error_code error;
    std::filesystem::remove_all(paths.out, error);
    if (!error) std::filesystem::create_directories(paths.out, error);
    if (error) Fail("cannot empty %s: %s", paths.out.c_str(), error.message().c_str());
    BuildFonts(paths);
    BuildTextures(paths);
    BuildSounds(paths);
    BuildProps(paths);
    BuildCharacters(paths);
    BuildDefinitions(paths);
    BuildDialogues(paths);
    BuildScene(paths);
    return 0;
}
