// The glTF 2.0 importer's core: reads a .gltf or .glb file and writes its meshes as model
// files (with their base-colour textures as PNGs) into a data directory. The command-line
// tool and the tests share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImportOptions {
    std::string input;       // the .gltf or .glb file
    std::string dataDir;     // the data directory written into (made when missing)
    std::string name;        // base of every written name; empty: the input's file name
    bool merge = false;      // one model of the whole scene instead of one per object
    bool overwrite = false;  // replace files of the same names instead of refusing
    float scale = 1.0f;      // glTF metres to world units
};

struct ImportResult {
    std::vector<std::string> warnings;  // what was left out or changed, one line each
    std::string error;                  // the refusal; empty when the import succeeded
    std::vector<std::string> written;   // paths written, relative to the data directory
};

// 1 when every file was written, 0 with result->error set and nothing written.
int32_t ImportGltf(const ImportOptions& options, ImportResult* result);

// Lower-case letters, digits, '_' and '-' kept, anything else made '_'; never empty.
std::string SafeName(const std::string& name);
