// Characters from glTF: skinned meshes (and meshes hung on their joints) become one model
// of the game with its weights, and each glTF animation an animation file of absolute bone
// poses resampled at kCharacterKeysPerSecond. gloamwick-import --character and the level
// writer's actors both come here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

// Keys per second of every written animation (at least; the keys are spread evenly over
// the animation's length, so that its last key falls on its end).
constexpr double kCharacterKeysPerSecond = 30.0;

struct CharacterRequest {
    const tinygltf::Model* gltf = nullptr;  // the file, already read
    std::string file;                       // its name, for every message
    int32_t root = -1;   // the node whose subtree is the character, in that node's own frame;
                         // -1: every root of the file's scene, in the file's frame
    std::string name;    // NAME: models/NAME.mdl, animations/NAME_*.anm, textures/NAME_*.png
    float scale = 1.0f;  // glTF metres to world units
};

// Reads a .gltf or .glb file as gloamwick-import does: its JSON's types checked first, its
// images decoded by the importer's own decoders (undecodable ones warned about and left
// empty). 1, or 0 with `error` naming file, object and reason.
int32_t ReadGltfForImport(const std::string& path, tinygltf::Model* model, std::vector<std::string>* warnings,
                          std::string* error);

// Writes (into `files`, by path in the data directory) models/NAME.mdl, one
// animations/NAME_ANIMATION.anm per glTF animation and always animations/NAME_idle.anm:
// the animation named idle, else the first, else the character standing still; the
// scene's actor then names model="NAME.mdl" animation="NAME_idle.anm". Objects named
// *_collider (or *_occluder, or so marked in extras) are the character's collider and
// occluder, at rest; without a collider the drawn triangles are also its collider, on
// carpet, as the demo world's people are. 1 with the files,
// or 0 with `error` set (naming file, object and reason); warnings are added either way.
int32_t BuildCharacterFiles(const CharacterRequest& request, std::map<std::string, std::vector<uint8_t>>* files,
                            std::vector<std::string>* warnings, std::string* error);
