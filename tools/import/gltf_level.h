// A whole level from one glTF file: areas, portals, doors, pickups, characters, lights
// and the player's start found by the names of its nodes, written as scene.xml, the BSP
// file, defs.xml and the models and textures, so that the game starts in it.
#pragma once

#include <string>

#include "gltf_import.h"

struct LevelOptions {
    std::string input;    // the .gltf or .glb file
    std::string dataDir;  // the data directory written (made; an existing one needs overwrite)
    std::string base;     // a data directory whose fonts, sounds, dialogues and the like are copied
    bool overwrite = false;
};

// 1 when the whole data directory was written, 0 with result->error set and nothing written.
int32_t ImportLevel(const LevelOptions& options, ImportResult* result);
