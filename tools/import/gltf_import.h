// The glTF 2.0 importer's core: reads a .gltf or .glb file and writes its meshes as model
// files (with their base-colour textures as PNGs) into a data directory. The command-line
// tool and the tests share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ImportOptions {
    std::string input;       // the .gltf or .glb file
    std::string dataDir;     // the data directory written into (made when missing)
    std::string name;        // base of every written name; empty: the input's file name
    std::string character;   // not empty: one character of this name (model, animations)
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

// The same import from a file's bytes held in memory (`binary`: a .glb), reading no other
// file (buffers and images must be embedded) and writing nothing: the files it would
// write, by their path in the data directory. 1, or 0 with result->error set.
int32_t ImportGltfFromMemory(const ImportOptions& options, const uint8_t* bytes, size_t size, bool binary,
                             ImportResult* result, std::map<std::string, std::vector<uint8_t>>* files);

// Writes `files` (paths in the data directory -> bytes) into options.dataDir as an import
// does: all or nothing, replacing nothing unless options.overwrite.
int32_t WriteDataFiles(const ImportOptions& options, const std::map<std::string, std::vector<uint8_t>>& files,
                       ImportResult* result);

// Lower-case letters, digits, '_' and '-' kept, anything else made '_'; never empty.
std::string SafeName(const std::string& name);
