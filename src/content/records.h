// The records of loaded content: textures, models, animations, the BSP tree, fonts and
// sounds. Every record is zero-filled when created; arrays are separate heap blocks owned
// by the record.
#pragma once

#include "base/types.h"

// Texture flags, carried in the file name (see ParseTextureFlags).
enum : u8 {
    kTextureBlendMap = 1,     // suffix letter 'a': blend map from alpha
    kTextureTwoSided = 2,     // 'd': drawn without back-face culling
    kTextureEnvironment = 4,  // name starts with "env_": coordinates from the view
    kTextureTranslucent = 8,  // 't' + digit
    kTextureFixedLight = 16,  // 'e' + digit
};

struct Texture {
    i32 width;        // power of two
    i32 height;       // power of two
    u16* pixels;      // width x height, rows top-down; bit 15 opaque, then 5-5-5 RGB
    u8* blendMap;     // width x height values 0..63, or null (flag kTextureBlendMap only)
    f32 widthF;
    f32 heightF;
    i32 widthMask;    // width - 1
    i32 heightMask;   // height - 1
    i32 widthShift;   // log2(width)
    u8 flags;
    u8 translucency;  // 2 + 6 d for 't' digit d, else 0
    f32 fixedLight;   // darkness 1.0 - 0.1 d for 'e' digit d, else 0
};

// Ground materials of colliders (footsteps, landings, fall damage).
enum : i32 {
    kMaterialStone = 0,
    kMaterialGround = 1,
    kMaterialWood = 2,
    kMaterialMetal = 3,
    kMaterialCarpet = 4,
    kMaterialCeramic = 5,
};

struct ModelSubset {
    i32 firstTriangle;
    i32 endTriangle;  // exclusive
    ResourceHandle texture;
};

struct ModelWeight {
    i32 bone;
    f32 weight;
    f32 x, y, z;  // the point's position relative to the bone
};

struct ModelWeightRange {
    i32 firstWeight;
    i32 weightCount;
};

struct ModelCollider {
    i32 firstTriangle;
    i32 endTriangle;  // exclusive
    i32 material;
    f32 boxMin[3];
    f32 boxMax[3];
};

struct ModelOccluder {
    i32 firstTriangle;
    i32 endTriangle;  // exclusive
};

struct Model {
    i32 pointCount;
    f32* positions;           // pointCount x 3, model space (y down)
    i32 triangleCount;
    i32* triangles;           // triangleCount x 3 point indices
    i32 subsetCount;
    ModelSubset* subsets;
    f32* normals;             // pointCount x 3, unit or zero
    f32* uvs;                 // pointCount x 2; (0, 0) where the file gives none
    f32 boxMin[3];
    f32 boxMax[3];
    i32 weightCount;
    ModelWeight* weights;
    ModelWeightRange* weightRanges;  // pointCount entries, only when weightCount > 0
    i32 colliderCount;
    ModelCollider* colliders;
    i32 occluderCount;
    ModelOccluder* occluders;
    // 1 + the highest bone index the weights use (0 without weights): an animation drawn
    // with this model must have at least this many bones.
    i32 skinBoneCount;
};

// A bone's absolute model-space transform: translation and unit quaternion.
struct BonePose {
    f32 tx, ty, tz;
    f32 qx, qy, qz, qw;
};

struct Animation {
    i32 boneCount;
    i32 keyCount;
    i32* parents;       // boneCount, as the file gives them
    f32* keyTimes;      // keyCount, ascending; the last is the length
    BonePose* keys;     // keyCount x boneCount, keyframe-major
    // Set at load when the keys cannot be sampled (fewer than two, or a last time of 0):
    // drawing then treats the animation as absent.
    i32 unsampleable;
};

struct BspNode {
    f32 normal[3];
    f32 offset;      // front side: normal . p - offset >= 0
    i32 frontChild;  // 0: the walk ends inside
    i32 backChild;   // 0: the walk ends outside
};

struct BspTree {
    i32 nodeCount;
    BspNode* nodes;
};

struct FontGlyph {
    u16 atlasX;
    u16 atlasY;
    u8 width;
    u8 height;
    u8 xOffset;
    u8 yOffset;
    i32 advance;
};

struct Font {
    i32 lineHeight;  // SIZE
    // The glyph atlas, laid out as the first fields of a Texture (decoded with a blend map).
    i32 width;
    i32 height;
    u16* pixels;
    u8* blendMap;
    f32 widthF;
    f32 heightF;
    i32 widthMask;
    i32 heightMask;
    i32 widthShift;
    FontGlyph glyphs[256];
};

struct Sound {
    i32 bitsPerSample;  // 8 (unsigned) or 16 (signed little-endian)
    i32 channels;       // 1 or 2, interleaved
    i32 sampleRate;
    u64 dataSize;       // bytes
    u8* data;
};
