// A small glTF 2.0 writer (one .glb: the JSON and one binary buffer holding every
// accessor and image), and the game's model file read back and put into it. The demo
// world's export and the importer's round-trip test share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One draw call of a mesh: triangles over the mesh's shared points.
struct GltfPrimitive {
    std::vector<uint32_t> indices;
    int32_t material = -1;
};

struct GltfMeshOut {
    std::string name;
    std::vector<float> positions;  // three per point, glTF axes
    std::vector<float> uvs;        // two per point, or empty
    std::vector<GltfPrimitive> primitives;
    std::string extras;  // a JSON object, or empty
    int32_t sharePointsOf = -1;  // >= 0: the points and uvs are those of that mesh
};

struct GltfNodeOut {
    std::string name;
    int32_t mesh = -1;
    int32_t light = -1;  // KHR_lights_punctual
    double translation[3] = {0, 0, 0};
    double rotation[4] = {0, 0, 0, 1};  // x, y, z, w
    std::vector<int32_t> children;
    std::string extras;
};

struct GltfMaterialOut {
    std::string name;
    int32_t image = -1;
    bool doubleSided = false;
    bool blend = false;
    std::string extras;
};

struct GltfLightOut {
    double range = 0;
    double intensity = 1;
};

struct GltfDocument {
    std::vector<GltfMeshOut> meshes;
    std::vector<GltfNodeOut> nodes;
    std::vector<int32_t> roots;
    std::vector<GltfMaterialOut> materials;
    std::vector<std::vector<uint8_t>> images;  // PNG files as they are
    std::vector<GltfLightOut> lights;
};

// The whole document as .glb bytes; 1 on success.
int32_t GltfEncodeGlb(const GltfDocument& doc, std::vector<uint8_t>* out);
int32_t GltfWriteGlb(const GltfDocument& doc, const std::string& path);

// JSON text of a string, quoted and escaped.
std::string JsonString(const std::string& s);
// Shortest decimal text that reads back as the same float; no exponent.
std::string ShortFloat(float v);

// The parts of a model file (the game's own text format) the export needs.
struct GameRange {
    std::string name;  // texture or ground material
    int32_t first = 0, end = 0;
};
struct GameModel {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> uvs;  // one per point, (0, 0) where the file gives none
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<GameRange> subsets, colliders, occluders;
    int32_t weights = 0;
};
// 1 when the file is a model file the game would read; the reason in *error otherwise.
int32_t ReadGameModel(const std::string& path, GameModel* model, std::string* error);

// Adds the model as a node named `name` (its subsets a mesh of that name, one primitive per
// subset, materials by texture name found or added through `materialOf`) with a child
// node per collider (NAME_collider, extras.material) and one for the occluders
// (NAME_occluder). Points turn by the half turn about z into glTF axes. Returns the node.
// `materialOf(texture)` gives the material index of a texture name.
struct GltfModelCache {
    std::string name;
    int32_t mesh = -1;
    std::vector<int32_t> colliderMeshes, occluderMeshes;
    std::vector<std::string> colliderMaterials;
};
int32_t GltfAddModelMeshes(GltfDocument* doc, const std::string& name, const GameModel& model,
                           int32_t (*materialOf)(GltfDocument*, const std::string&, void*), void* user,
                           GltfModelCache* cache);
int32_t GltfAddModelNode(GltfDocument* doc, const std::string& nodeName, const GltfModelCache& cache);
