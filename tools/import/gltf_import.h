// The glTF 2.0 importer's core: reads a .gltf or .glb file and writes its meshes as model
// files (with their base-colour textures as PNGs) into a data directory. The command-line
// tool and the tests share it.
#pragma once

#include <array>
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

// ---- The pieces the level importer builds on ----------------------------------------

namespace tinygltf {
class Model;
}
struct GltfSession;  // a loaded file with the models and textures made from it so far

// Loads options.input (options must outlive the session); null with result->error set
// when the file cannot be read.
GltfSession* GltfOpen(const ImportOptions& options, ImportResult* result);
void GltfClose(GltfSession* session);
const tinygltf::Model& GltfFile(const GltfSession* session);
// Node `node`'s own transform as a column-major matrix; 0 (with the refusal set) when
// it holds numbers that are not finite or has the wrong size.
int32_t GltfLocalMatrix(GltfSession* session, int32_t node, double matrix[16]);
// Adds every primitive of node `node`'s mesh to the model `model` (made when new), its
// points carried by `matrix` (glTF axes) and then turned into the world's; drawn,
// collider or occluder by the node's name and extras as for models.
int32_t GltfAddNodeMesh(GltfSession* session, int32_t node, const double matrix[16], const std::string& model);
// Whether a node (or its mesh) is named or marked a collider or an occluder.
int32_t GltfNodeIsSolidOrOccluder(GltfSession* session, int32_t node);
void GltfWarn(GltfSession* session, const std::string& object, const std::string& reason);
int32_t GltfFail(GltfSession* session, const std::string& object, const std::string& reason);
// The models and their textures as files (models/NAME.mdl, textures/...), added to `files`.
int32_t GltfModelFiles(GltfSession* session, std::vector<std::pair<std::string, std::vector<uint8_t>>>* files);
// Writes `files` (paths relative to options.dataDir) all at once, as ImportGltf does.
int32_t GltfWriteFiles(GltfSession* session, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);
// The label of a node in messages: node 3 "name".
std::string GltfNodeLabel(const GltfSession* session, int32_t node);
// The triangles of node `node`'s mesh in world axes (carried by `matrix` first), made
// into no model: the volumes and quads a level is built of.
int32_t GltfNodeGeometry(GltfSession* session, int32_t node, const double matrix[16],
                         std::vector<std::array<float, 3>>* points, std::vector<std::array<int32_t, 3>>* triangles);
