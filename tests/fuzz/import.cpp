// Fuzz target: the glTF importer's own code (its JSON type check, the accessors, the
// skins and animation samplers, the images) on the input read from memory, as a .glb when
// it begins as one and as .gltf text otherwise, both as models and as a character. Nothing
// is read from or written to a file.
#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "gltf_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool binary = size >= 4 && memcmp(data, "glTF", 4) == 0;
    for (int character = 0; character < 2; character++) {
        ImportOptions options;
        options.input = binary ? "fuzz.glb" : "fuzz.gltf";
        options.dataDir = "unused";
        if (character) options.character = "fuzz";
        ImportResult result;
        std::map<std::string, std::vector<uint8_t>> files;
        int32_t ok = ImportGltfFromMemory(options, data, size, binary, &result, &files);
        // A refusal always says why and leaves no files; an import always has some.
        if (ok ? files.empty() || !result.error.empty() : !files.empty() || result.error.empty()) __builtin_trap();
    }
    return 0;
}
