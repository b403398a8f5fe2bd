// Model building: triangles tagged with a texture, a collider material and an occluder
// flag, gathered into the ranges of the model file, and the writer of that file.
#pragma once

#include <set>

#include "output.h"

struct MeshTriangle {
    i32 a, b, c;
    i32 texture;   // index into Mesh::textures
    i32 material;  // index into Mesh::materials, -1 when the triangle is not solid
    i32 occluder;  // 1 when it hides what lies behind it
};

// One influence on a skinned point: the bone, its weight and the point's position
// relative to that bone in the bind pose.
struct BoneWeight {
    i32 bone;
    f32 weight;
    Vec3 local;
};

struct Mesh {
    std::vector<Vec3> points;
    std::vector<f32> uvs;  // two per point
    std::vector<std::vector<BoneWeight>> weights;  // per point; empty for unskinned models
    std::vector<MeshTriangle> triangles;
    std::vector<std::string> textures;
    std::vector<std::string> materials;
};

// What the next faces are made of: texture name, collider material ("" for none) and
// whether they occlude.
struct Surface {
    std::string texture;
    std::string material;
    bool occluder = false;
    f32 texelScale = 1.0f;   // world units per texture repeat along u
    f32 texelScaleV = 0.0f;  // the same along v (negative flips it); 0 means as along u
    // Occluding rectangles keep their cells within this distance of a hole (and, with
    // insetBorder, of their top, left and right edges) out of the occluders: the coarse
    // occlusion raster reaches a little past a triangle's true edge, and where sky shows
    // beyond that edge it would otherwise be left undrawn.
    f32 occluderInset = 0.0f;
    bool insetBorder = false;
};
inline f32 ScaleV(const Surface& s) { return s.texelScaleV != 0 ? s.texelScaleV : s.texelScale; }
Surface MakeSurface(const std::string& texture, const std::string& material = "", bool occluder = false,
                    f32 texelScale = 1.0f);

i32 AddPoint(Mesh* mesh, Vec3 p, f32 u, f32 v);
// A triangle whose front (the side drawn and collided with) is where
// (b - a) x (c - a) points.
void AddTriangle(Mesh* mesh, const Surface& surface, i32 a, i32 b, i32 c);

// Flat rectangle from corner o along edges ea and eb, split into cells of at most
// cellSize, facing ea x eb. Texture coordinates: u along ea, v along eb, in texture
// repeats of surface.texelScale, starting at (u0, v0).
void AddRect(Mesh* mesh, const Surface& surface, Vec3 o, Vec3 ea, Vec3 eb, f32 cellSize, f32 u0 = 0, f32 v0 = 0);

// Rectangle with rectangular holes, in a plane given by corner o and unit directions
// da, db (facing da x db): the rectangle spans [0, lenA] x [0, lenB], holes are
// (a0, a1, b0, b1) in the same coordinates. Texture coordinates are planar: u = (a +
// uOffset) / scale, v = (b + vOffset) / scale.
struct Hole {
    f32 a0, a1, b0, b1;
};
void AddRectWithHoles(Mesh* mesh, const Surface& surface, Vec3 o, Vec3 da, Vec3 db, f32 lenA, f32 lenB,
                      const std::vector<Hole>& holes, f32 cellSize, f32 uOffset, f32 vOffset);

// Axis-aligned box from min to max with its six faces outward; faces listed in skip
// (0 -x, 1 +x, 2 -y (top), 3 +y (bottom), 4 -z, 5 +z) are left out.
void AddBox(Mesh* mesh, const Surface& surface, Vec3 min, Vec3 max, f32 cellSize = 10.0f,
            const std::set<i32>& skip = {});
// Upright cylinder (axis along y) from y0 to y1 (y1 < y0 is up), outward, with caps.
void AddCylinder(Mesh* mesh, const Surface& side, const Surface& cap, Vec3 base, f32 radius, f32 height,
                 i32 segments, bool caps = true);

// Moves and turns (about y, by the model convention: +z toward (-sin w, 0, cos w)) every
// point added from index first on.
void TransformPoints(Mesh* mesh, i32 first, Vec3 offset, f32 yawDegrees);

// Writes models/NAME and remembers the name; models named in the scene must be written.
void WriteModel(const BuildPaths& paths, const std::string& name, const Mesh& mesh, const char* comment);
bool ModelWritten(const std::string& name);
// The box of a written model (min, max), for placing things on it.
void ModelBox(const std::string& name, Vec3* min, Vec3* max);
