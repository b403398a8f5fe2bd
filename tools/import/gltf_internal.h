// What the importer's parts share: the state of one import and the helpers that read a
// glTF file's accessors, transforms and materials and write the game's model text. Only
// the importer's own files include this.
#pragma once

#include <tiny_gltf.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gltf_import.h"

namespace gltfimport {

typedef int32_t i32;
typedef uint8_t u8;
typedef float f32;

typedef std::array<double, 16> Mat4;  // column-major, as glTF stores it

// One bone's share of a skinned point: the point's position relative to that bone.
struct OutWeight {
    i32 bone;
    f32 weight, x, y, z;
};

// The finished triangles of one output model, in world axes.
struct OutModel {
    std::string name;
    std::vector<std::array<f32, 3>> points;
    std::vector<std::array<double, 3>> source;  // each point before the axes turn and scale
    std::vector<std::array<f32, 2>> uvs;
    std::map<i32, std::vector<std::array<i32, 3>>> drawn;      // by material (-1 none)
    std::vector<i32> drawnOrder;  // the materials in the order the file first draws them
    std::map<std::string, std::vector<std::array<i32, 3>>> solid;  // by ground material
    std::vector<std::array<i32, 3>> occluding;
    std::vector<std::vector<OutWeight>> weights;  // one list per point; empty: not skinned
    // Primitives over the same points (accessor and transform) share them, so that the
    // normals are those of the whole surface, as the file has it.
    struct Shared {
        i32 position, uv;
        std::array<double, 16> matrix;
        std::array<double, 6> mapping;
        bool mirrorU, mirrorV;
        i32 first;
    };
    std::vector<Shared> shared;
};

// What the material of a drawn triangle becomes: a texture name and its pixels.
struct OutTexture {
    std::string name;
    i32 width = 0, height = 0;
    std::vector<u8> rgba;
};

typedef std::map<std::string, std::vector<u8>> FileSet;  // path in the data directory -> bytes

struct Importer {
    const ImportOptions* options = nullptr;
    ImportResult* result = nullptr;
    tinygltf::Model own;                   // the file this import read itself
    const tinygltf::Model* source = &own;  // the file converted (another's, for a level)
    std::string file;  // the input's name as given, for every message
    std::string base;
    std::vector<OutModel> models;
    std::map<i32, std::string> textureOfMaterial;  // material index (-1 default) -> name
    std::vector<OutTexture> textures;
    std::set<std::string> warned;
    size_t visits = 0;
    size_t pointTotal = 0;

    const tinygltf::Model& G() const { return *source; }
    bool Fail(const std::string& object, const std::string& reason) {
        if (result->error.empty()) result->error = file + ": " + object + ": " + reason;
        return false;
    }
    void Warn(const std::string& object, const std::string& reason) {
        std::string line = file + ": " + object + ": " + reason;
        if (warned.insert(line).second) result->warnings.push_back(line);
    }
};

// What decides how a node's triangles are used.
struct Role {
    i32 kind = 0;  // 0 drawn, 1 collider, 2 occluder
    std::string material = "stone";
    std::string stem;  // the model the object belongs to
};

constexpr size_t kMaxNodeVisits = 100000;
// Deeper hierarchies are refused rather than walked (the walk recurses).
constexpr size_t kMaxNodeDepth = 1000;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Lower(std::string s);
std::string NodeLabel(const tinygltf::Model& m, i32 index);
std::string MeshLabel(const tinygltf::Model& m, i32 index);

bool ReadAccessor(Importer* im, i32 index, const std::string& use, i32 components,
                  std::initializer_list<int> allowed, std::vector<double>* out);

Mat4 Identity();
Mat4 Multiply(const Mat4& a, const Mat4& b);
bool LocalMatrix(Importer* im, i32 index, Mat4* out);

// The role the naming convention or the extras give a mesh node.
bool RoleOf(Importer* im, i32 nodeIndex, Role* role);
OutModel* ModelNamed(Importer* im, const std::string& name);
// Adds one primitive's triangles to `out`, its points carried by `world` into world axes.
bool AddPrimitive(Importer* im, i32 nodeIndex, i32 primIndex, const Mat4& world, const Role& role, OutModel* out);

// A "# ..." line of a written file: control characters made blanks, and short enough that
// the game's 199-character lines hold it whatever the input's name.
std::string CommentLine(const std::string& text);
// Fixed-point text the game's readers take: no exponent, no "-0".
std::string Num(f32 value);
std::string ModelText(Importer* im, const OutModel& model);
// Every model and texture of the import as files; false (with the refusal) when none.
bool CollectFiles(Importer* im, FileSet* files);

// Images wider or taller than this are left out (their material shows its colour).
constexpr i32 kMaxImageSide = 4096;
// A PNG or JPEG image as 8-bit RGBA rows; false with the reason.
bool DecodeImageRgba(const u8* bytes, size_t size, i32* width, i32* height, std::vector<u8>* rgba, std::string* why);

// The character of node `root`'s subtree (every scene root when negative): one model named
// im->base skinned to the bones, and an animation file per glTF animation.
bool BuildCharacter(Importer* im, i32 root, FileSet* files);

// The glTF JSON's fields have the types the glTF 2.0 schema gives them; false with the
// refusal naming the object and the field.
bool CheckJsonTypes(Importer* im, const char* text, size_t size);

}  // namespace gltfimport
