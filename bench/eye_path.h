// The benchmarks' camera paths: bench/paths/*.txt, one eye pose a line ("x y z yaw pitch",
// '#' starts a comment), and putting the player's eye at a pose.
#pragma once

#include <cstdio>
#include <vector>

#include "base/types.h"
#include "content/resources.h"
#include "game/player.h"

struct EyePose {
    f32 x, y, z, yaw, pitch;
};

inline bool ReadPath(const char* file, std::vector<EyePose>* poses) {
    FILE* f = fopen(file, "r");
    if (!f) return false;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r' || line[0] == 0) continue;
        EyePose p;
        if (sscanf(line, "%f %f %f %f %f", &p.x, &p.y, &p.z, &p.yaw, &p.pitch) == 5) poses->push_back(p);
    }
    fclose(f);
    return !poses->empty();
}

inline void PlaceEye(const EyePose& p) {
    Entity* player = &Entities.records[Player.entity];
    player->position[0] = player->previousPosition[0] = p.x;
    player->position[1] = player->previousPosition[1] = p.y;
    player->position[2] = player->previousPosition[2] = p.z;
    player->yaw = player->previousYaw = p.yaw;
    player->pitch = player->previousPitch = p.pitch;
    // The pose is the eye itself.
    Player.cameraHeight = Player.previousCameraHeight = 0.0f;
}
