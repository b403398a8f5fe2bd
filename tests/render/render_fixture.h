// Small in-memory worlds for the renderer tests and benchmarks: a screen, procedural
// textures, models built from quads, and the fixture scenes.
#pragma once

#include <string>
#include <vector>

#include "base/pose.h"
#include "base/types.h"
#include "content/resources.h"

// Zero-filled storage for records made by tests, freed by the next UseScreen (the tables
// do not free what their records point to).
void* FixtureAlloc(size_t bytes);

// Makes a width x height Framebuffer (cleared to 0) and DepthBuffer, builds the tables and
// resets every table, the light cache, the occlusion buffer, the fonts and the switches,
// freeing what the fixture allocated for the previous world.
void UseScreen(i32 width, i32 height);

// Puts the settings, the switches, the player's death, the light cache, the message line and
// GameTime back to their defaults, so that later tests in the same process start as usual.
void RestoreDefaults(void);

// Sets every Framebuffer pixel to colour and every DepthBuffer value to 0.
void FillScreen(u16 colour);

// A power-of-two texture filled by fill(x, y); returns its handle.
typedef u16 (*TexelFill)(i32 x, i32 y);
ResourceHandle MakeTexture(i32 width, i32 height, TexelFill fill, u8 flags = 0, u8 translucency = 0,
                           f32 fixedLight = 0.0f);

// Collects quads and finishes them into a Model record.
struct ModelBuilder {
    std::vector<f32> positions, normals, uvs;
    std::vector<i32> triangles;
    std::vector<ModelSubset> subsets;
    std::vector<ModelWeight> weights;
    std::vector<ModelWeightRange> ranges;
    ResourceHandle texture = 0;

    // Starts a subset drawn with the texture.
    void UseTexture(ResourceHandle t);
    // A quad whose front faces along facing; corners in cyclic order with their u, v.
    // Returns the index of its first vertex.
    i32 Quad(const f32 corners[4][3], const f32 uv[4][2], const f32 facing[3]);
    // A wall with its texture repeating every `repeat` world units (u, v from two axes).
    i32 PlanarQuad(const f32 corners[4][3], const f32 facing[3], i32 uAxis, i32 vAxis, f32 repeat);
    // An axis-aligned box with outward faces, u, v from the face's own axes.
    void Box(const f32 lo[3], const f32 hi[3], f32 repeat);
    ResourceHandle Finish();
};

// Adds an entity with the model at the position and yaw (previous = current).
i32 AddEntity(ResourceHandle model, f32 x, f32 y, f32 z, f32 yaw = 0.0f);
// Puts the player (no model) with its feet at the position, eye 1.75 above.
void PlacePlayer(f32 x, f32 y, f32 z, f32 yaw, f32 pitch);
// A static light.
i32 AddLight(f32 x, f32 y, f32 z, f32 radius, f32 intensity, i32 area, i32 directional = 0);
// A portal of area `from` into `to` through corners whose (c1 - c0) x (c2 - c0) faces the
// side it is passed from.
i32 AddPortal(i32 from, i32 to, const f32 corners[4][3], i32 door = -1);

// The two-room scene: room A (area 1) with a doorway into room B (area 2) whose door stands
// open, a translucent pane, a two-sided grate, an environment-mapped block, a fixed-light
// lamp and lights. The player stands in room A looking toward the doorway.
struct RoomScene {
    i32 door;          // Door record
    i32 doorEntity;
    i32 portalAB;      // the doorway seen from room A
    i32 paneEntity;
};
RoomScene BuildRoomScene(void);

// A jointed two-bone column on a floor, animated (a bend over two seconds), in no area.
// Returns the character's entity.
i32 BuildSkinnedScene(void);

// A font whose glyph for code g is a box of width 4 + g % 4 with the code's bits inside,
// line height 12. Stored in the given record (atlas on the heap).
void BuildPatternFont(Font* font);

// Writes the Framebuffer as an 8-bit RGB PNG; 1 on success.
i32 WriteFramebufferPng(const std::string& path);
// Compares the Framebuffer with tests/golden/<name>.png pixel by pixel (the 5-bit channels
// widened as the writer does). With GW_UPDATE_GOLDEN=1 it rewrites the golden instead.
// On a mismatch it writes <name>.actual.png and <name>.diff.png in the working directory
// and returns a description; an empty string means equal.
std::string CompareWithGolden(const std::string& name);
