// In-memory worlds, PNG output and golden comparison for the renderer tests and benchmarks.
#include "game/messages.h"
#include "render_fixture.h"

#ifdef _WIN32
#include "../support/png_file.h"
#else
#include <png.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "render/draw2d.h"
#include "render/models.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render/tables.h"
#include "render/visibility.h"

namespace {

// Backing storage for Framebuffer and DepthBuffer, row by row. UseScreen resizes both vectors and
// takes their data pointers again, so a pointer kept from an earlier screen must not be used after
// it.
std::vector<u16> ScreenPixels;
std::vector<f32> ScreenDepth;
// Everything the fixture puts into records: kept reachable here (the tables forget it on
// reset) and freed when the next screen is made. A plain block, so that it outlives the
// static destructors and the leak check at exit still sees it.
void** Owned;
// Entries in use and entries allocated in Owned. UseScreen sets the count back to zero but keeps
// the block and its capacity for reuse.
size_t OwnedCount;
size_t OwnedCapacity;

// Radians per degree: yaw, pitch and the field of view are all given in radians.
constexpr f32 kDegree = 0.017453292f;

// The renderer's frame description and built-in textures as the process starts (both are
// constant-initialized, so these copies are taken after them).
const FrameDescription StartFrame = CurrentFrame;
// UseScreen copies this back, while StartFrame is copied back by RestoreDefaults and so also
// between tests that keep their screen.
const RenderAssets StartAssets = Assets;

// Channels must lie in 0..31, as nothing is masked: a blue of 32 would set the lowest green bit.
// Bit 15 marks the texel as opaque, so Rgb(0, 0, 0) is black, whereas a plain 0 is a hole.
inline u16 Rgb(i32 r, i32 g, i32 b) { return (u16)(0x8000 | r << 10 | g << 5 | b); }

}  // namespace

// Returns zeroed memory that belongs to the fixture: callers must not free it, and it stays valid
// until the next UseScreen. A request for zero bytes still gets a block of one byte.
void* FixtureAlloc(size_t bytes) {
    void* p = calloc(bytes > 0 ? bytes : 1, 1);
    if (OwnedCount == OwnedCapacity) {
        // Owned starts out null, which realloc treats as a plain allocation, so the first call
        // needs no special case.
        OwnedCapacity += 256;
        Owned = (void**)realloc(Owned, sizeof(void*) * OwnedCapacity);
    }
    Owned[OwnedCount++] = p;
    return p;
}

// Starts a test from an empty world: frees what the previous screen owned, points the renderer at
// new buffers, resets tables and globals, then fills the fallback slots. It has to run before any
// Make, Add or Build function here, since whatever they made earlier is freed or forgotten.
void UseScreen(i32 width, i32 height) {
    for (size_t i = 0; i < OwnedCount; i++) free(Owned[i]);
    OwnedCount = 0;
    // A font made by BuildPatternFont keeps its pixels in a block that has just been freed, so
    // both font records are emptied.
    DialogueFont = {};
    SystemFont = {};
    ScreenPixels.assign((size_t)width * (size_t)height, 0);
    ScreenDepth.assign((size_t)width * (size_t)height, 0.0f);
    // Taken after both assigns, because assign may move a vector's storage.
    Framebuffer = ScreenPixels.data();
    DepthBuffer = ScreenDepth.data();
    FramebufferWidth = width;
    FramebufferHeight = height;
    BuildLightTables();
    ResetTables();
    DrawList.count = 0;
    InitOcclusion();
    RestoreDefaults();
    // Has to follow RestoreDefaults, which turns the debug text on. A later call of
    // RestoreDefaults turns it on again.
    ShowDebugInfo = 0;
    CurrentFov = 90.0f * kDegree;
    GameTime = 0.0f, WallClock = 0.0, RenderAlpha = 0.0f, TickLength = 0.025f;
    ShowMessage("");  // no message line left over from an earlier test
    MouseCaptured = 0, MouseDeltaX = 0.0f, MouseDeltaY = 0.0f;
    // -1 stands for no texture here; 0 would name the fallback texture.
    for (i32 i = 0; i < 6; i++) SkyTextures[i] = -1;
    CoronaTexture = -1;
    Assets = StartAssets;
    // Slot 0 of the texture, model and animation tables is the fallback / empty record.
    FallbackTexture = MakeTexture(64, 64, [](i32 x, i32 y) -> u16 {
        // Squares of 8 texels, magenta and black: (0, 0) gives 0 and is black, (8, 0) gives 1 and
        // is magenta.
        return ((x / 8 + y / 8) & 1) ? (u16)0xF81F : (u16)0x8000;
    }, kTextureFixedLight);
    AllocateModel();
    AllocateAnimation();
    CreatePlayer();
}

// Resets settings, debug switches, frame description, light cache, message and game time. The
// screen buffers, the records in the tables and CurrentFov stay as they are, so a test can call it
// without losing its scene.
void RestoreDefaults(void) {
    Settings = DefaultSettings();
    ShowDebugInfo = 1, Wireframe = 0, ShowColliders = 0, ShowAreasAndPortals = 0;
    LightingEnabled = 1, ShowOcclusionBuffer = 0, ShowLuts = 0, VisibilityUpdate = 1;
    CurrentFrame = StartFrame;
    Player.dead = 0;
    ResetLightCache();
    ShowMessage("");
    GameTime = 0.0f;
}

// Depth is stored as 1/z, so 0 is infinitely far and any surface in front of the camera passes
// against it. The loop runs over the size of ScreenPixels but writes through the global pointers,
// which must therefore still be those set by UseScreen.
void FillScreen(u16 colour) {
    for (size_t i = 0; i < ScreenPixels.size(); i++) Framebuffer[i] = colour, DepthBuffer[i] = 0.0f;
}

// Both sizes must be powers of two for the masks and the shift to be right. The result is a handle
// rather than a pointer, because a later allocation may move the table. The fill function is
// called once per texel, row by row.
ResourceHandle MakeTexture(i32 width, i32 height, TexelFill fill, u8 flags, u8 translucency, f32 fixedLight) {
    ResourceHandle h = AllocateTexture();
    Texture* t = &Textures.records[h];
    t->width = width;
    t->height = height;
    t->pixels = (u16*)FixtureAlloc(sizeof(u16) * (size_t)width * (size_t)height);
    for (i32 y = 0; y < height; y++)
        for (i32 x = 0; x < width; x++) t->pixels[y * width + x] = fill(x, y);
    t->widthF = (f32)width;
    t->heightF = (f32)height;
    // With a power of two, masking wraps a coordinate, negative ones included: for a width of 64
    // the mask is 63, and -16 & 63 is 48.
    t->widthMask = width - 1;
    t->heightMask = height - 1;
    // Ends as the base-two logarithm of the width: 64 gives 6, and a width of 1 leaves 0.
    t->widthShift = 0;
    while ((1 << t->widthShift) < width) t->widthShift++;
    t->flags = flags;
    t->translucency = translucency;
    t->fixedLight = fixedLight;
    return h;
}

// Opens a subset at the current end of the triangle list; each quad added afterwards falls into it
// until the next call. A subset is one consecutive run of triangles, so geometry has to be added
// while its texture is the current one.
void ModelBuilder::UseTexture(ResourceHandle t) {
    i32 first = (i32)(triangles.size() / 3);
    // A subset that got no triangles is replaced.
    if (!subsets.empty() && subsets.back().firstTriangle == first) subsets.pop_back();
    // The end is exclusive and equals the start for now; Quad moves it forward.
    subsets.push_back({first, first, t});
    texture = t;
}

// Adds four vertices and two triangles and returns the index of the first vertex. The corners must
// run around the outline, in either direction, since facing decides the winding. It need not be of
// unit length but must not be zero, as the normals are divided by its length.
i32 ModelBuilder::Quad(const f32 corners[4][3], const f32 uv[4][2], const f32 facing[3]) {
    // Without an earlier UseTexture there is no subset whose end could be moved, so one is opened
    // with the builder's current texture.
    if (subsets.empty()) UseTexture(texture);
    f32 e1[3], e2[3];
    for (i32 k = 0; k < 3; k++) e1[k] = corners[1][k] - corners[0][k], e2[k] = corners[2][k] - corners[0][k];
    f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    i32 order[4] = {0, 1, 2, 3};
    // The cross product points away from facing, so corners 1 and 3 trade places, which reverses
    // the winding. For the pane of BuildRoomScene the product is (0, 0, 4) and facing is (0, 0,
    // -1): the dot product is -4 and the order becomes 0, 3, 2, 1.
    if (n[0] * facing[0] + n[1] * facing[1] + n[2] * facing[2] < 0.0f) order[1] = 3, order[3] = 1;
    f32 len = sqrtf(facing[0] * facing[0] + facing[1] * facing[1] + facing[2] * facing[2]);
    i32 base = (i32)(positions.size() / 3);
    // Vertices are not shared between quads, so neighbouring faces keep their own normals and
    // texture coordinates. The coordinates are looked up by corner and follow it when the order is
    // reversed.
    for (i32 i = 0; i < 4; i++) {
        i32 c = order[i];
        for (i32 k = 0; k < 3; k++) positions.push_back(corners[c][k]), normals.push_back(facing[k] / len);
        uvs.push_back(uv[c][0]);
        uvs.push_back(uv[c][1]);
    }
    for (i32 t : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + t);
    subsets.back().endTriangle = (i32)(triangles.size() / 3);
    return base;
}

// Texture coordinates come from the positions themselves, one repeat of the texture per `repeat`
// units. Quads lying side by side in one plane therefore continue each other's pattern: with a
// repeat of 2, x = 4 gives u = 2 on both sides of a seam.
i32 ModelBuilder::PlanarQuad(const f32 corners[4][3], const f32 facing[3], i32 uAxis, i32 vAxis, f32 repeat) {
    f32 uv[4][2];
    for (i32 i = 0; i < 4; i++) uv[i][0] = corners[i][uAxis] / repeat, uv[i][1] = corners[i][vAxis] / repeat;
    return Quad(corners, uv, facing);
}

void ModelBuilder::Box(const f32 lo[3], const f32 hi[3], f32 repeat) {
    for (i32 axis = 0; axis < 3; axis++) {
        for (i32 side = 0; side < 2; side++) {
            // The two axes spanning the face, taken cyclically: for axis 1 they are 2 and 0. The
            // winding this produces differs between the two sides, which Quad evens out from the
            // outward facing.
            i32 a = (axis + 1) % 3, b = (axis + 2) % 3;
            f32 corners[4][3];
            const i32 pattern[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (i32 i = 0; i < 4; i++) {
                corners[i][axis] = side ? hi[axis] : lo[axis];
                corners[i][a] = pattern[i][0] ? hi[a] : lo[a];
                corners[i][b] = pattern[i][1] ? hi[b] : lo[b];
            }
            f32 facing[3] = {0, 0, 0};
            facing[axis] = side ? 1.0f : -1.0f;
            // The upright faces take v from y, so a pattern stands the same way on all four; the
            // top and bottom take u from x and v from z.
            PlanarQuad(corners, facing, axis == 0 ? 2 : 0, axis == 1 ? 2 : 1, repeat);
        }
    }
}

// Copies the builder's vectors into fixture memory, so the builder may go out of scope right
// after. The model lives until the next UseScreen.
ResourceHandle ModelBuilder::Finish() {
    ResourceHandle h = AllocateModel();
    Model* m = &Models.records[h];
    auto copy = [](const auto& v) {
        using T = typename std::decay_t<decltype(v)>::value_type;
        T* p = (T*)FixtureAlloc(sizeof(T) * v.size());
        if (!v.empty()) memcpy((void*)p, v.data(), sizeof(T) * v.size());
        return p;
    };
    m->pointCount = (i32)(positions.size() / 3);
    m->positions = copy(positions);
    m->normals = copy(normals);
    m->uvs = copy(uvs);
    m->triangleCount = (i32)(triangles.size() / 3);
    m->triangles = copy(triangles);
    m->subsetCount = (i32)subsets.size();
    m->subsets = copy(subsets);
    // A rigid model skips this. A weighted one must have one range for each vertex, in vertex
    // order, as BuildSkinnedScene pushes them.
    if (!weights.empty()) {
        m->weightCount = (i32)weights.size();
        m->weights = copy(weights);
        m->weightRanges = copy(ranges);
    }
    // The box starts inside out, so the first vertex sets both ends. It covers the positions as
    // built, without the entity's placement or any bone movement; a model with no vertices keeps
    // the inverted box.
    for (i32 k = 0; k < 3; k++) m->boxMin[k] = 1e30f, m->boxMax[k] = -1e30f;
    for (size_t i = 0; i < positions.size(); i++) {
        i32 k = (i32)(i % 3);
        if (positions[i] < m->boxMin[k]) m->boxMin[k] = positions[i];
        if (positions[i] > m->boxMax[k]) m->boxMax[k] = positions[i];
    }
    return h;
}

// Current and previous placement are set alike, so interpolating between them gives the same spot
// at any fraction and the picture does not depend on RenderAlpha.
i32 AddEntity(ResourceHandle model, f32 x, f32 y, f32 z, f32 yaw) {
    i32 e = AllocateEntity();
    Entity* entity = &Entities.records[e];
    entity->model = model;
    entity->position[0] = entity->previousPosition[0] = x;
    entity->position[1] = entity->previousPosition[1] = y;
    entity->position[2] = entity->previousPosition[2] = z;
    entity->yaw = entity->previousYaw = yaw;
    return e;
}

// Moves the player's entity without leaving any motion to interpolate. UseScreen must have created
// the player first.
void PlacePlayer(f32 x, f32 y, f32 z, f32 yaw, f32 pitch) {
    Entity* p = &Entities.records[Player.entity];
    p->position[0] = p->previousPosition[0] = x;
    p->position[1] = p->previousPosition[1] = y;
    p->position[2] = p->previousPosition[2] = z;
    p->yaw = p->previousYaw = yaw;
    p->pitch = p->previousPitch = pitch;
}

// Previous position and intensity match the current ones, so nothing moves or fades between ticks.
// An area of -1 is passed by BuildSkinnedScene, which makes no areas.
i32 AddLight(f32 x, f32 y, f32 z, f32 radius, f32 intensity, i32 area, i32 directional) {
    i32 i = AddStaticLight();
    Light* l = &StaticLights.records[i];
    l->position[0] = l->previousPosition[0] = x;
    l->position[1] = l->previousPosition[1] = y;
    l->position[2] = l->previousPosition[2] = z;
    l->radius = radius;
    l->intensity = l->previousIntensity = intensity;
    l->area = area;
    l->directional = directional;
    return i;
}

// An area stores its first portal and a count, so portals leaving one area must be added one after
// another; adding one for a different area in between would break the run. The corners must be
// planar and in order, because their direction decides which way the normal points.
i32 AddPortal(i32 from, i32 to, const f32 corners[4][3], i32 door) {
    i32 i = AllocatePortal();
    Portal* p = &Portals.records[i];
    p->targetArea = to;
    p->door = door;
    f32 e1[3], e2[3];
    for (i32 c = 0; c < 4; c++)
        for (i32 k = 0; k < 3; k++) p->corners[c][k] = corners[c][k];
    for (i32 k = 0; k < 3; k++) {
        e1[k] = corners[1][k] - corners[0][k];
        e2[k] = corners[2][k] - corners[0][k];
        p->centre[k] = (corners[0][k] + corners[1][k] + corners[2][k] + corners[3][k]) * 0.25f;
    }
    // For fromA in BuildRoomScene the edges are (0, 3, 0) and (2, 3, 0), which gives (0, 0, -6)
    // and the unit normal (0, 0, -1), pointing back into room A.
    f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    f32 len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (i32 k = 0; k < 3; k++) p->normal[k] = n[k] / len;
    // Makes normal · p + planeOffset zero on the portal's plane. For fromA the offset is 10, so a
    // point at z = 4 gives 6, positive on the side the portal is seen from.
    p->planeOffset = -(p->normal[0] * p->centre[0] + p->normal[1] * p->centre[1] + p->normal[2] * p->centre[2]);
    Area* a = &Areas.records[from];
    if (a->portalCount == 0) a->firstPortal = i;
    a->portalCount++;
    return i;
}

namespace {

// Bricks of 16 by 8 texels including a mortar line, odd rows shifted by half a brick: joints fall
// at x = 15 in row 0 and at x = 7 in row 1. The shade depends on the brick's column and row, so
// each brick has a single tone.
u16 Brick(i32 x, i32 y) {
    i32 row = y / 8, offset = (row & 1) ? 8 : 0;
    if (y % 8 == 7 || (x + offset) % 16 == 15) return Rgb(6, 6, 5);
    i32 shade = ((x + offset) / 16 * 7 + row * 3) % 5;
    return Rgb(20 + shade, 10 + shade, 6);
}
u16 FloorTiles(i32 x, i32 y) { return ((x / 16 + y / 16) & 1) ? Rgb(18, 16, 12) : Rgb(10, 9, 8); }
// Stays within five bits at the 32 by 32 size it is used with; a height of 97 or more would push
// green past 31.
u16 BlueWall(i32 x, i32 y) { return Rgb(4 + (x ^ y) % 6, 8 + y / 4, 22 + x / 8); }
u16 Wood(i32 x, i32 y) { return Rgb(18 + ((x * 3 + y / 8) % 7), 11 + (x % 3), 5); }
// The frame is two texels wide on a 32 by 32 texture: the limit of 29 leaves columns and rows 30
// and 31 for the far edges.
u16 Pane(i32 x, i32 y) { return (x < 2 || y < 2 || x > 29 || y > 29) ? Rgb(4, 4, 4) : Rgb(6, 28, 12); }
// Bars two texels wide every eight; the texels between them are 0 and therefore holes.
u16 Grate(i32 x, i32 y) { return (x % 8 < 2 || y % 8 < 2) ? Rgb(24, 24, 26) : (u16)0; }
// At 64 by 64 each channel just spans 0..31: the largest green is (63 + 63) / 4 = 31.
u16 Environment(i32 x, i32 y) { return Rgb(x / 2, (x + y) / 4, 31 - y / 2); }
u16 Lamp(i32 x, i32 y) { return Rgb(31, 28 - (x + y) % 4, 16); }
u16 Cloth(i32 x, i32 y) { return ((x / 4 + y / 4) & 1) ? Rgb(26, 6, 6) : Rgb(31, 24, 4); }

// The y axis points down: floors lie at y = 0, ceilings at negative y, and a floor faces (0, -1,
// 0).
constexpr f32 kUp[3] = {0, -1, 0}, kDown[3] = {0, 1, 0};
constexpr f32 kPlusX[3] = {1, 0, 0}, kMinusX[3] = {-1, 0, 0};
constexpr f32 kPlusZ[3] = {0, 0, 1}, kMinusZ[3] = {0, 0, -1};

void Wall(ModelBuilder* b, f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1, const f32 facing[3]) {
    // An axis-aligned rectangle: one of the three extents is flat.
    f32 c[4][3];
    // Exact comparison is enough, as callers pass the same value for both ends of the flat extent.
    // A rectangle flat in neither x nor y is taken as flat in z, and z1 is then ignored.
    if (x0 == x1) {
        f32 q[4][3] = {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}};
        memcpy(c, q, sizeof(c));
        b->PlanarQuad(c, facing, 2, 1, 2.0f);
    } else if (y0 == y1) {
        f32 q[4][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
        memcpy(c, q, sizeof(c));
        b->PlanarQuad(c, facing, 0, 2, 2.0f);
    } else {
        f32 q[4][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}};
        memcpy(c, q, sizeof(c));
        b->PlanarQuad(c, facing, 0, 1, 2.0f);
    }
}

// A room x 0..10, y -4..0, z z0..z0 + 10 seen from inside, with a doorway x 4..6, y -3..0 in
// the wall at z = 10.
ResourceHandle RoomModel(f32 z0, ResourceHandle walls, ResourceHandle floor) {
    ModelBuilder b;
    f32 z1 = z0 + 10.0f;
    b.UseTexture(floor);
    Wall(&b, 0, 0, z0, 10, 0, z1, kUp);
    b.UseTexture(walls);
    Wall(&b, 0, -4, z0, 10, -4, z1, kDown);
    Wall(&b, 0, -4, z0, 0, 0, z1, kPlusX);
    Wall(&b, 10, -4, z0, 10, 0, z1, kMinusX);
    // The doorway wall is the far end of the room that starts at z = 0 and the near end of the one
    // that starts at z = 10, so its facing and the place of the solid wall swap. For z0 = 0 the
    // solid wall is at 0 facing +z; for z0 = 10 it is at 20 facing -z.
    const f32* doorFacing = z0 < 10.0f ? kMinusZ : kPlusZ;
    const f32* backFacing = z0 < 10.0f ? kPlusZ : kMinusZ;
    f32 back = z0 < 10.0f ? z0 : z1;
    Wall(&b, 0, -4, back, 10, 0, back, backFacing);
    // Three pieces leave the opening free: one to either side and a lintel from y = -4 to -3 above
    // it.
    Wall(&b, 0, -4, 10, 4, 0, 10, doorFacing);
    Wall(&b, 6, -4, 10, 10, 0, 10, doorFacing);
    Wall(&b, 4, -4, 10, 6, -3, 10, doorFacing);
    return b.Finish();
}

}  // namespace

// Builds two rooms joined by a doorway with a half-open door, covering translucent, two-sided,
// environment-mapped and fixed-light textures. Needs a fresh UseScreen, as the rooms are expected
// in area records 1 and 2. The returned scene holds the entity, door and portal indices a test may
// want to change.
RoomScene BuildRoomScene(void) {
    RoomScene scene = {};
    ResourceHandle brick = MakeTexture(64, 64, Brick);
    ResourceHandle tiles = MakeTexture(32, 32, FloorTiles);
    ResourceHandle blue = MakeTexture(32, 32, BlueWall);
    ResourceHandle wood = MakeTexture(32, 32, Wood);
    ResourceHandle pane = MakeTexture(32, 32, Pane, kTextureTranslucent, 32);
    ResourceHandle grate = MakeTexture(32, 32, Grate, kTextureTwoSided);
    ResourceHandle env = MakeTexture(64, 64, Environment, kTextureEnvironment);
    ResourceHandle lamp = MakeTexture(16, 16, Lamp, kTextureFixedLight, 0, 0.1f);

    for (i32 i = 0; i < 3; i++) AllocateArea();
    // One BSP node per room: room A is z <= 10, room B is z >= 10.
    Bsp.nodeCount = 2;
    // Allocated outside FixtureAlloc, so the nodes are not in Owned and the loop in UseScreen does
    // not free them.
    Bsp.nodes = (BspNode*)calloc(2, sizeof(BspNode));
    // A point is inside where normal · p is at least the second value: at z = 4, node 0 compares
    // -4 with -10 and holds, while node 1 compares 4 with 10 and does not. The sign is the
    // opposite of a portal's planeOffset.
    Bsp.nodes[0] = {{0, 0, -1}, -10, 0, 0};
    Bsp.nodes[1] = {{0, 0, 1}, 10, 0, 0};
    const f32 boxes[2][6] = {{0, -4, 0, 10, 0, 10}, {0, -4, 10, 10, 0, 20}};
    for (i32 a = 1; a <= 2; a++) {
        Area* area = &Areas.records[a];
        for (i32 k = 0; k < 3; k++) area->boxMin[k] = boxes[a - 1][k], area->boxMax[k] = boxes[a - 1][k + 3];
        area->bspRoot = a - 1;
    }

    // Room A's objects, contiguous in the entity table.
    Areas.records[1].firstObject = Entities.count;
    AddEntity(RoomModel(0.0f, brick, tiles), 0, 0, 0);
    {
        ModelBuilder b;
        b.UseTexture(pane);
        f32 c[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        b.Quad(c, uv, kMinusZ);
        scene.paneEntity = AddEntity(b.Finish(), 3.2f, -1.6f, 6.0f, 0.35f);
    }
    {
        ModelBuilder b;
        b.UseTexture(grate);
        f32 c[4][3] = {{0, -2.2f, 0}, {1.6f, -2.2f, 0}, {1.6f, 0, 0}, {0, 0, 0}};
        f32 uv[4][2] = {{0, 0}, {1.5f, 0}, {1.5f, 2}, {0, 2}};
        // Facing away from the camera: only a two-sided texture shows it.
        b.Quad(c, uv, kPlusZ);
        AddEntity(b.Finish(), 7.4f, 0, 4.5f, -0.5f);
    }
    {
        ModelBuilder b;
        b.UseTexture(env);
        f32 lo[3] = {-0.6f, -1.2f, -0.6f}, hi[3] = {0.6f, 0, 0.6f};
        b.Box(lo, hi, 1.2f);
        AddEntity(b.Finish(), 6.8f, 0, 7.0f, 0.6f);
    }
    {
        ModelBuilder b;
        b.UseTexture(lamp);
        f32 lo[3] = {-0.25f, -0.25f, -0.25f}, hi[3] = {0.25f, 0.25f, 0.25f};
        b.Box(lo, hi, 0.5f);
        AddEntity(b.Finish(), 2.0f, -3.2f, 5.0f, 0.7f);
    }
    // Whatever was added since firstObject was noted counts as room A's, so entities of other
    // rooms must not be added in between.
    Areas.records[1].objectCount = Entities.count - Areas.records[1].firstObject;

    Areas.records[2].firstObject = Entities.count;
    AddEntity(RoomModel(10.0f, blue, tiles), 0, 0, 0);
    Areas.records[2].objectCount = Entities.count - Areas.records[2].firstObject;

    // The door, hinged at x = 4, swung 70 degrees into room B.
    {
        ModelBuilder b;
        b.UseTexture(wood);
        // The box starts at x = 0, so the entity's origin lies on the hinge edge and its yaw
        // swings the door around it.
        f32 lo[3] = {0, -3, -0.05f}, hi[3] = {2, 0, 0.05f};
        b.Box(lo, hi, 1.0f);
        scene.doorEntity = AddEntity(b.Finish(), 4.0f, 0, 10.0f, -70.0f * kDegree);
        // The door reaches into both rooms, so it is added after the two object ranges are closed
        // and belongs to neither.
        AddUnassignedObject(scene.doorEntity);
        scene.door = AllocateDoor();
        Doors.records[scene.door].entity = scene.doorEntity;
        // The entity's yaw of -70 degrees differs from this, which is what makes the door stand
        // open.
        Doors.records[scene.door].closedYaw = 0.0f;
    }

    // The same four corners in opposite orders, so that each portal's normal points into the room
    // it is seen from.
    const f32 fromA[4][3] = {{4, -3, 10}, {4, 0, 10}, {6, 0, 10}, {6, -3, 10}};
    const f32 fromB[4][3] = {{4, -3, 10}, {6, -3, 10}, {6, 0, 10}, {4, 0, 10}};
    scene.portalAB = AddPortal(1, 2, fromA, scene.door);
    AddPortal(2, 1, fromB, scene.door);

    // The first light sits at the centre of the lamp box above.
    AddLight(2.0f, -3.2f, 5.0f, 9.0f, 0.9f, 1);
    AddLight(8.5f, -2.0f, 2.0f, 6.0f, 0.5f, 1, 1);
    AddLight(5.0f, -2.0f, 16.0f, 9.0f, 1.0f, 2);
    PlacePlayer(4.2f, 0.0f, 1.2f, 0.12f, 0.05f);
    return scene;
}

// Builds a floor, a back wall and a two-bone column that bends, all as unassigned objects without
// areas, and returns the column's entity. The animation has keys at 0, 1 and 2 and is straight at
// both ends, so a picture of the bend needs a time in between.
i32 BuildSkinnedScene(void) {
    ResourceHandle tiles = MakeTexture(32, 32, FloorTiles);
    ResourceHandle blue = MakeTexture(32, 32, BlueWall);
    ResourceHandle cloth = MakeTexture(16, 16, Cloth);
    {
        ModelBuilder b;
        b.UseTexture(tiles);
        Wall(&b, -4, 0, -2, 4, 0, 6, kUp);
        b.UseTexture(blue);
        Wall(&b, -4, -5, 6, 4, 0, 6, kMinusZ);
        AddUnassignedObject(AddEntity(b.Finish(), 0, 0, 0));
    }

    // Two bones: the lower at the origin, the upper at its top (y = -1); three rings of
    // four vertices per side, the middle ring shared half and half.
    ModelBuilder b;
    b.UseTexture(cloth);
    const f32 half = 0.3f;
    const f32 sides[4][2][2] = {{{-half, -half}, {half, -half}},
                                {{half, -half}, {half, half}},
                                {{half, half}, {-half, half}},
                                {{-half, half}, {-half, -half}}};
    for (i32 level = 0; level < 2; level++) {
        f32 y0 = -(f32)level, y1 = -(f32)level - 1.0f;
        for (i32 s = 0; s < 4; s++) {
            f32 c[4][3] = {{sides[s][0][0], y0, sides[s][0][1]}, {sides[s][1][0], y0, sides[s][1][1]},
                           {sides[s][1][0], y1, sides[s][1][1]}, {sides[s][0][0], y1, sides[s][0][1]}};
            // v runs on from 0 to 2 over the two levels, so the cloth pattern continues across the
            // middle ring.
            f32 uv[4][2] = {{0, (f32)level}, {1, (f32)level}, {1, (f32)level + 1}, {0, (f32)level + 1}};
            // The middle of the side, taken horizontally from the column's axis, serves as the
            // outward direction: (0, 0, -0.3) for the first side. Quad brings it to unit length.
            f32 mid[3] = {(c[0][0] + c[1][0]) * 0.5f, 0, (c[0][2] + c[1][2]) * 0.5f};
            i32 base = b.Quad(c, uv, mid);
            for (i32 v = base; v < base + 4; v++) {
                // Positions are read back from the builder, so the weights match the vertices in
                // whatever corner order Quad stored them.
                f32 p[3] = {b.positions[v * 3], b.positions[v * 3 + 1], b.positions[v * 3 + 2]};
                // The ring number follows from the height: y = 0, -1 and -2 give 0, 1 and 2.
                i32 ring = (i32)lroundf(-p[1]);
                ModelWeightRange range = {(i32)b.weights.size(), 0};
                // Weights of one vertex add up to 1: rings 0 and 2 follow a single bone, ring 1
                // has 0.5 from each. Each entry holds the vertex relative to its bone, so the
                // upper bone, resting at y = -1, gets y + 1: ring 2 is stored at -1, and -1 + -1
                // puts it back at -2.
                if (ring < 2) b.weights.push_back({0, ring == 1 ? 0.5f : 1.0f, p[0], p[1], p[2]}), range.weightCount++;
                if (ring > 0)
                    b.weights.push_back({1, ring == 1 ? 0.5f : 1.0f, p[0], p[1] + 1.0f, p[2]}), range.weightCount++;
                b.ranges.push_back(range);
            }
        }
    }
    ResourceHandle model = b.Finish();
    i32 character = AddEntity(model, 0, 0, 2.5f, 0.5f);
    AddUnassignedObject(character);

    ResourceHandle h = AllocateAnimation();
    Animation* a = &Animations.records[h];
    a->boneCount = 2;
    a->keyCount = 3;
    a->keyTimes = (f32*)FixtureAlloc(sizeof(f32) * 3);
    // Three keys of two bones each, stored key by key: bone b of key k is at k * 2 + b.
    a->keys = (BonePose*)FixtureAlloc(sizeof(BonePose) * 6);
    const f32 times[3] = {0.0f, 1.0f, 2.0f};
    const f32 bends[3] = {0.0f, 1.2f, 0.0f};
    for (i32 k = 0; k < 3; k++) {
        a->keyTimes[k] = times[k];
        a->keys[k * 2 + 0] = {0, 0, 0, 0, 0, 0, 1};
        // A position followed by a quaternion with w last. The turn is about z and takes half the
        // angle: the middle key's 1.2 radians give sin 0.6 and cos 0.6.
        a->keys[k * 2 + 1] = {0, -1, 0, 0, 0, sinf(bends[k] * 0.5f), cosf(bends[k] * 0.5f)};
    }
    Entities.records[character].animation = h;
    AddLight(-1.5f, -3.0f, 0.5f, 8.0f, 1.0f, -1);
    PlacePlayer(0.0f, 0.0f, -1.5f, 0.0f, 0.15f);
    return character;
}

// Fills an atlas of 16 by 16 cells, each 8 by 10 texels, with glyphs that can be told apart. Code
// 65 lands in column 1, row 4, at (8, 40), with width 5, yOffset 2 and advance 6. Code 0 keeps its
// zeroed record.
void BuildPatternFont(Font* font) {
    memset(font, 0, sizeof(*font));
    font->lineHeight = 12;
    font->width = 128;
    font->height = 160;
    font->pixels = (u16*)FixtureAlloc(sizeof(u16) * (size_t)font->width * (size_t)font->height);
    for (i32 g = 1; g < 256; g++) {
        FontGlyph* glyph = &font->glyphs[g];
        // Widths run from 4 to 7 and the height is 9, so at least one empty column and row
        // separate neighbouring cells.
        i32 w = 4 + g % 4, h = 9;
        glyph->atlasX = (u16)((g % 16) * 8);
        glyph->atlasY = (u16)((g / 16) * 10);
        glyph->width = (u8)w;
        glyph->height = (u8)h;
        glyph->yOffset = (u8)(1 + (g & 1));
        glyph->advance = w + 1;
        // The space keeps its size and advance but gets no pixels.
        if (g == ' ') continue;
        for (i32 y = 0; y < h; y++) {
            for (i32 x = 0; x < w; x++) {
                i32 edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                // Inside the frame, the eight bits of the code, high bit at the top.
                i32 bit = y >= 1 && y <= 8 && x >= 1 && x < w - 1 ? (g >> (8 - y)) & 1 : 0;
                if (edge || bit) font->pixels[(glyph->atlasY + y) * font->width + glyph->atlasX + x] = 0x8000;
            }
        }
    }
}

namespace {

// Repeats the top bits in the low ones, so the full range is reached: 31 becomes 255, 16 becomes
// 132 and 0 stays 0.
inline u8 Widen5(u32 c) { return (u8)(c << 3 | c >> 2); }

#ifdef _WIN32
// No libpng on Windows: our own writer, and the game's own decoder for reading.
i32 WriteRgbPng(const std::string& path, const std::vector<u8>& rgb, i32 width, i32 height) {
    return WritePngFile(path, width, height, 3, rgb.data());
}

i32 ReadRgbPng(const std::string& path, std::vector<u8>* rgb, i32* width, i32* height) {
    int w = 0, h = 0;
    // The outputs for width and height are written on success alone.
    if (!ReadPngRgb(path, rgb, &w, &h)) return 0;
    *width = w;
    *height = h;
    return 1;
}
#else
i32 WriteRgbPng(const std::string& path, const std::vector<u8>& rgb, i32 width, i32 height) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any of the calls below releases
    // the structures, closes the file and returns 0. A partly written file may remain on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (i32 y = 0; y < height; y++) png_write_row(png, (png_const_bytep)&rgb[(size_t)y * (size_t)width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return 1;
}

i32 ReadRgbPng(const std::string& path, std::vector<u8>* rgb, i32* width, i32* height) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
    image.format = PNG_FORMAT_RGB;
    // The format must be set first, because the size is computed from it; libpng then converts
    // whatever the file holds to 8-bit RGB.
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return 0;
    *width = (i32)image.width;
    *height = (i32)image.height;
    return 1;
}
#endif

// Converts the 16-bit pixels to tightly packed RGB bytes, first row first. Bit 15 is dropped, so
// an untouched 0 and an opaque black look the same in the images.
std::vector<u8> FramebufferRgb(void) {
    std::vector<u8> rgb((size_t)FramebufferWidth * (size_t)FramebufferHeight * 3);
    for (size_t i = 0; i < (size_t)FramebufferWidth * (size_t)FramebufferHeight; i++) {
        u16 p = Framebuffer[i];
        rgb[i * 3 + 0] = Widen5((p >> 10) & 31);
        rgb[i * 3 + 1] = Widen5((p >> 5) & 31);
        rgb[i * 3 + 2] = Widen5(p & 31);
    }
    return rgb;
}

}  // namespace

i32 WriteFramebufferPng(const std::string& path) {
    return WriteRgbPng(path, FramebufferRgb(), FramebufferWidth, FramebufferHeight);
}

// Returns an empty string on a match and otherwise a message for the test to print. The match is
// exact, without tolerance. With GW_UPDATE_GOLDEN set to 1 the golden image is rewritten from the
// current picture and nothing is compared. The actual and diff images go to the working directory,
// not beside the golden one.
std::string CompareWithGolden(const std::string& name) {
    std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    std::vector<u8> actual = FramebufferRgb();
    const char* update = getenv("GW_UPDATE_GOLDEN");
    if (update && strcmp(update, "1") == 0) {
        if (!WriteRgbPng(golden, actual, FramebufferWidth, FramebufferHeight)) return "cannot write " + golden;
        return "";
    }
    std::vector<u8> expected;
    i32 w = 0, h = 0;
    if (!ReadRgbPng(golden, &expected, &w, &h)) {
        WriteRgbPng(name + ".actual.png", actual, FramebufferWidth, FramebufferHeight);
        return "cannot read " + golden + " (actual written to " + name + ".actual.png)";
    }
    // Must come before the loop, which indexes both images with the same offset.
    if (w != FramebufferWidth || h != FramebufferHeight) return "size differs from " + golden;
    std::vector<u8> diff(actual.size(), 0);
    i32 differing = 0;
    for (size_t i = 0; i < actual.size(); i += 3) {
        if (actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2]) {
            differing++;
            // Differing pixels are pure red; matching ones get a quarter of their green value in
            // green and blue, so the scene stays faintly visible behind the red: 200 becomes 50.
            diff[i] = 255;
        } else {
            diff[i + 1] = diff[i + 2] = (u8)(actual[i + 1] / 4);
        }
    }
    if (differing == 0) return "";
    WriteRgbPng(name + ".actual.png", actual, w, h);
    WriteRgbPng(name + ".diff.png", diff, w, h);
    return std::to_string(differing) + " pixels differ from " + golden + "; wrote " + name + ".actual.png and " +
           name + ".diff.png";
}
