// The two characters: box-built bodies skinned to an eleven-bone skeleton, and a looping
// idle animation for each, written as absolute bone poses per keyframe.
#include "mesh.h"
#include "worldgen.h"

namespace {

// Builds two box figures and an idle loop for each, with y growing downwards: the soles are at y =
// 0 and the head at negative y. Character passes boxes to Part, which ties every corner to one
// bone by its offset from that bone's BindPosition. Idle starts from the same joints and turns
// per-bone rotations into absolute poses. Model and animation therefore fit together only when
// both get the same Build and the same Bone numbering.
struct Quat {
    f32 x, y, z, w;
};

// Sine and cosine take half the angle, as a rotation quaternion requires. Normalizing the axis
// gives the unit length that QRotate relies on.
Quat AxisAngle(Vec3 axis, f32 degrees) {
    f32 h = degrees * 0.017453292f * 0.5f, s = std::sin(h);
    axis = Normalize(axis);
    return Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

// Hamilton product: the result turns by b first and then by a, so swapping the arguments changes
// the pose.
Quat QMul(Quat a, Quat b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Computes q v q*. The conjugate equals the inverse only for a unit q; another length would also
// scale the vector.
Vec3 QRotate(Quat q, Vec3 v) {
    Quat p{v.x, v.y, v.z, 0}, c{-q.x, -q.y, -q.z, q.w};
    Quat r = QMul(QMul(q, p), c);
    return V3(r.x, r.y, r.z);
}

// A parent must come before its children, because Idle fills its poses in one pass over this
// order. kBones, being last, is the count, and kParent has to be reordered along with the names.
enum Bone { kPelvis, kChest, kHead, kLUpper, kLFore, kRUpper, kRFore, kLThigh, kLShin, kRThigh, kRShin, kBones };
const i32 kParent[kBones] = {-1, 0, 1, 1, 3, 1, 5, 0, 7, 0, 9};

struct Build {
    f32 height;  // overall scale, 1 = 1.75 tall
    f32 girth;   // width scale of the torso
    bool cap;    // a flat cap; without one, the hair is tied in a bun
};

// Scales x by girth and y by height and leaves z alone, just as the box lambda in Character does,
// so joints and boxes move together. The keeper's left shoulder goes from (-0.21, -1.46) to
// (-0.2352, -1.5184).
Vec3 BindPosition(i32 bone, const Build& b) {
    static const Vec3 joints[kBones] = {
        {0, -0.95f, 0},     {0, -1.25f, 0},     {0, -1.52f, 0},    {-0.21f, -1.46f, 0}, {-0.23f, -1.17f, 0},
        {0.21f, -1.46f, 0}, {0.23f, -1.17f, 0}, {-0.1f, -0.93f, 0}, {-0.1f, -0.5f, 0},  {0.1f, -0.93f, 0},
        {0.1f, -0.5f, 0}};
    Vec3 j = joints[bone];
    return V3(j.x * b.girth, j.y * b.height, j.z);
}

// UV rectangle of one 64 x 64 region of the character atlas.
struct Region {
    f32 u0, v0, u1, v1;
};
// The 0.01 inset keeps samples at an edge out of the neighbouring region: column 1, row 0 covers u
// 0.51 to 0.99 and v 0.01 to 0.49.
Region AtlasRegion(i32 col, i32 row) { return Region{col * 0.5f + 0.01f, row * 0.5f + 0.01f, col * 0.5f + 0.49f, row * 0.5f + 0.49f}; }

// A box part bound rigidly to one bone; front (+z) uses the front region, the rest the other.
void Part(Mesh* m, const Surface& s, Vec3 mn, Vec3 mx, Region front, Region other, i32 bone, Vec3 bind) {
    // A face is a corner o with edge ea along u and edge eb along v.
    struct Face {
        Vec3 o, ea, eb;
        bool front;
    };
    f32 dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
    Face faces[6] = {
        {V3(mn.x, mn.y, mn.z), V3(0, 0, dz), V3(0, dy, 0), false},  {V3(mx.x, mn.y, mx.z), V3(0, 0, -dz), V3(0, dy, 0), false},
        {V3(mn.x, mn.y, mn.z), V3(dx, 0, 0), V3(0, 0, dz), false},  {V3(mn.x, mx.y, mx.z), V3(dx, 0, 0), V3(0, 0, -dz), false},
        {V3(mx.x, mn.y, mn.z), V3(-dx, 0, 0), V3(0, dy, 0), false}, {V3(mx.x, mn.y, mx.z), V3(-dx, 0, 0), V3(0, dy, 0), true}};
    // Face 5 runs along -x so that its u grows to the right of someone facing the character.
    for (const Face& f : faces) {
        Region r = f.front ? front : other;
        i32 p00 = AddPoint(m, f.o, r.u0, r.v0);
        i32 p10 = AddPoint(m, Add(f.o, f.ea), r.u1, r.v0);
        i32 p11 = AddPoint(m, Add(f.o, Add(f.ea, f.eb)), r.u1, r.v1);
        i32 p01 = AddPoint(m, Add(f.o, f.eb), r.u0, r.v1);
        // Pushed in the order of the AddPoint calls, so that weights run parallel to points. The
        // offset is measured from the joint, so an unrotated bone at its bind position puts the
        // corner back where it was modelled.
        for (i32 p : {p00, p10, p11, p01}) m->weights.push_back({BoneWeight{bone, 1.0f, Sub(m->points[p], bind)}});
        // The +z face is written mirrored (ea along -x) so the face reads the right way round
        // to someone looking at the character.
        if (f.front) {
            // With ea along -x, ea x eb points into the box here, unlike on the other five faces,
            // so the last two corners are swapped to keep the winding outward.
            AddTriangle(m, s, p00, p11, p10);
            AddTriangle(m, s, p00, p01, p11);
        } else {
            AddTriangle(m, s, p00, p10, p11);
            AddTriangle(m, s, p00, p11, p01);
        }
    }
}

// Box coordinates are written for a height and girth of 1. Neighbouring boxes overlap at the
// joints, the thigh ending at -0.48 and the shin starting at -0.52, which covers the gap when
// rigid parts turn a little.
void Character(const BuildPaths& paths, const char* name, const char* texture, const Build& b) {
    Mesh m;
    Surface s = MakeSurface(texture, "carpet");
    Region face = AtlasRegion(0, 0), hair = AtlasRegion(1, 0), coat = AtlasRegion(0, 1), legs = AtlasRegion(1, 1);
    // A small patch inside the face region, so neck, nose and hands need no region of their own.
    Region skin = Region{0.02f, 0.3f, 0.1f, 0.35f};
    auto bind = [&](i32 bone) { return BindPosition(bone, b); };
    f32 h = b.height, g = b.girth;
    // Give the smaller value of each axis first: Part takes the corners as minimum and maximum,
    // and one swapped axis would turn the faces inside out.
    auto box = [&](f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1) { return std::make_pair(V3(x0 * g, y0 * h, z0), V3(x1 * g, y1 * h, z1)); };
    auto part = [&](std::pair<Vec3, Vec3> bx, Region front, Region other, i32 bone) {
        Part(&m, s, bx.first, bx.second, front, other, bone, bind(bone));
    };
    part(box(-0.17f, -1.06f, -0.11f, 0.17f, -0.86f, 0.11f), legs, legs, kPelvis);
    part(box(-0.19f, -1.5f, -0.12f, 0.19f, -1.04f, 0.12f), coat, coat, kChest);
    part(box(-0.05f, -1.56f, -0.05f, 0.05f, -1.48f, 0.05f), skin, skin, kHead);
    part(box(-0.11f, -1.8f, -0.12f, 0.11f, -1.54f, 0.12f), face, hair, kHead);
    part(box(-0.018f, -1.69f, 0.12f, 0.018f, -1.635f, 0.155f), skin, skin, kHead);  // nose
    if (b.cap) {
        part(box(-0.125f, -1.86f, -0.13f, 0.125f, -1.79f, 0.13f), coat, coat, kHead);
        part(box(-0.12f, -1.81f, 0.13f, 0.12f, -1.79f, 0.21f), coat, coat, kHead);  // its peak
    } else {
        part(box(-0.06f, -1.78f, -0.17f, 0.06f, -1.67f, -0.12f), hair, hair, kHead);
    }
    part(box(-0.28f, -1.5f, -0.06f, -0.16f, -1.16f, 0.06f), coat, coat, kLUpper);
    part(box(-0.28f, -1.19f, -0.055f, -0.17f, -0.93f, 0.055f), coat, coat, kLFore);
    // The skeleton has no hand bone, so the hand follows the forearm.
    part(box(-0.27f, -0.94f, -0.045f, -0.18f, -0.84f, 0.045f), skin, skin, kLFore);
    part(box(0.16f, -1.5f, -0.06f, 0.28f, -1.16f, 0.06f), coat, coat, kRUpper);
    part(box(0.17f, -1.19f, -0.055f, 0.28f, -0.93f, 0.055f), coat, coat, kRFore);
    part(box(0.18f, -0.94f, -0.045f, 0.27f, -0.84f, 0.045f), skin, skin, kRFore);
    part(box(-0.17f, -0.95f, -0.08f, -0.02f, -0.48f, 0.08f), legs, legs, kLThigh);
    part(box(-0.16f, -0.52f, -0.075f, -0.03f, 0.0f, 0.09f), legs, legs, kLShin);
    part(box(0.02f, -0.95f, -0.08f, 0.17f, -0.48f, 0.08f), legs, legs, kRThigh);
    part(box(0.03f, -0.52f, -0.075f, 0.16f, 0.0f, 0.09f), legs, legs, kRShin);
    WriteModel(paths, std::string(name) + ".mdl", m, "character skinned to eleven bones, facing +z");
}

// Idle: breathing, a slow look around, weight shifting from foot to foot, arms hanging
// loose. Four poses over four seconds; the last key repeats the first so the loop is seamless.
void Idle(const BuildPaths& paths, const char* name, const Build& b, f32 lookAngle, f32 phase) {
    const i32 keys = 5;
    TextFile f;
    AddLine(&f, "# idle loop of %s: %d bones, absolute poses (translation, quaternion x y z w)", name, kBones);
    AddLine(&f, "BONES %d", kBones);
    AddLine(&f, "FRAMES %d", keys);
    std::string hierarchy = "HIERARCHY";
    for (i32 i = 0; i < kBones; i++) hierarchy += " " + std::to_string(kParent[i]);
    AddLine(&f, "%s", hierarchy.c_str());
    for (i32 k = 0; k < keys; k++) {
        // The modulo gives key 4 exactly the t of key 0, so both poses come out as identical
        // numbers.
        f32 t = (f32)(k % (keys - 1)) / (keys - 1);  // 0, .25, .5, .75, then 0 again
        f32 a = 6.2831853f * (t + phase);
        Quat local[kBones];
        for (i32 i = 0; i < kBones; i++) local[i] = Quat{0, 0, 0, 1};
        // sin(a) runs once per loop and cos(2a) twice. At phase 0 the pelvis rolls 0, 2, 0, -2
        // degrees while the chest pitch alternates between 4 and 1.
        local[kPelvis] = AxisAngle(V3(0, 0, 1), 2.0f * std::sin(a));
        local[kChest] = QMul(AxisAngle(V3(1, 0, 0), 2.5f + 1.5f * std::cos(a * 2)), AxisAngle(V3(0, 0, 1), -2.5f * std::sin(a)));
        local[kHead] = QMul(AxisAngle(V3(0, 1, 0), lookAngle * std::sin(a)), AxisAngle(V3(1, 0, 0), -4.0f * std::cos(a)));
        local[kLUpper] = AxisAngle(V3(0, 0, 1), -3.0f + 2.0f * std::cos(a));
        local[kRUpper] = AxisAngle(V3(0, 0, 1), 3.0f + 2.0f * std::cos(a));
        // The opposite signs alternate the arms: when one forearm is bent 12 degrees, the other is
        // at 4.
        local[kLFore] = AxisAngle(V3(1, 0, 0), 8.0f + 4.0f * std::sin(a));
        local[kRFore] = AxisAngle(V3(1, 0, 0), 8.0f - 4.0f * std::sin(a));
        // Cancels the pelvis roll about the same axis, so the legs stay upright while the hips
        // tilt.
        local[kLThigh] = AxisAngle(V3(0, 0, 1), -2.0f * std::sin(a));
        local[kRThigh] = AxisAngle(V3(0, 0, 1), -2.0f * std::sin(a));
        Quat rot[kBones];
        Vec3 pos[kBones];
        for (i32 i = 0; i < kBones; i++) {
            Vec3 bind = BindPosition(i, b);
            if (kParent[i] < 0) {
                rot[i] = local[i];
                pos[i] = Add(bind, V3(0.015f * std::sin(a), 0.008f * std::cos(a * 2), 0));  // breathing bob
            } else {
                i32 p = kParent[i];
                // The local turn is relative to the parent, hence the parent on the left. The
                // joint's place depends on the parent's rotation alone; a bone's own rotation
                // moves only what hangs from it.
                rot[i] = QMul(rot[p], local[i]);
                pos[i] = Add(pos[p], QRotate(rot[p], Sub(bind, BindPosition(p, b))));
            }
        }
        AddLine(&f, "%s", Num((f32)k).c_str());
        for (i32 i = 0; i < kBones; i++)
            AddLine(&f, "%s %s %s %s %s %s %s", Num(pos[i].x).c_str(), Num(pos[i].y).c_str(), Num(pos[i].z).c_str(),
                    Num(rot[i].x).c_str(), Num(rot[i].y).c_str(), Num(rot[i].z).c_str(), Num(rot[i].w).c_str());
    }
    WriteTextFile(paths, std::string("animations/") + name + "_idle.anm", f);
}

}  // namespace

void BuildCharacters(const BuildPaths& paths) {
    Build keeper{1.04f, 1.12f, true}, scholar{0.97f, 0.95f, false};
    Character(paths, "keeper", "keeper.png", keeper);
    Character(paths, "scholar", "scholar.png", scholar);
    Idle(paths, "keeper", keeper, 14.0f, 0.0f);
    // The phase keeps the two out of step. It also moves the samples to 0.35, 0.6, 0.85 and 0.1 of
    // a turn, where the sine reaches only 0.81 in size, so the 22 degree look peaks near 17.8.
    Idle(paths, "scholar", scholar, 22.0f, 0.35f);
}
