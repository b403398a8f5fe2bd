// Characters: the bones are the skins' joints (or, in a file without skins, every mesh
// node, each moving rigidly); every point keeps, per bone it follows, its position relative
// to that bone, and every animation is sampled at even steps into absolute bone poses.
//
// glTF skins a point v as sum w_j G_j IBM_j v, G_j the joint's global transform. The game
// skins sum w (R p + t) with a rigid pose (R, t) per bone, in world axes (C: the half turn
// about z, with the scale s). Splitting G_j into a rotation R_j times the scale S_j of its
// columns, p = s C S_j IBM_j v and the pose (C R_j C^-1, s C t_j) give the same point. A
// joint whose scale changes while it plays cannot be shown so; that is warned about.
#include "gltf_skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gltf_internal.h"

namespace gltfimport {

namespace {

// The game's reader takes lines of at most 199 characters; the HIERARCHY line, one parent
// per bone, is what bounds the number of bones.
constexpr size_t kLineLimit = 199;
constexpr double kMaxSeconds = 600.0;
// The game's reader takes at most 2^20 poses (bones x keys) in one animation file; the
// whole character is held to a few times that.
constexpr double kMaxPosesPerFile = 1 << 20;
constexpr double kMaxPosesInAll = 4 << 20;

struct Trs {
    double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    bool isMatrix = false;
    Mat4 matrix{};
};

Mat4 Compose(const Trs& n) {
    if (n.isMatrix) return n.matrix;
    double x = n.r[0], y = n.r[1], z = n.r[2], w = n.r[3];
    double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len > 1e-12) x /= len, y /= len, z /= len, w /= len;
    else x = y = z = 0, w = 1;
    Mat4 m{};
    m[0] = (1 - 2 * (y * y + z * z)) * n.s[0];
    m[1] = (2 * (x * y + z * w)) * n.s[0];
    m[2] = (2 * (x * z - y * w)) * n.s[0];
    m[4] = (2 * (x * y - z * w)) * n.s[1];
    m[5] = (1 - 2 * (x * x + z * z)) * n.s[1];
    m[6] = (2 * (y * z + x * w)) * n.s[1];
    m[8] = (2 * (x * z + y * w)) * n.s[2];
    m[9] = (2 * (y * z - x * w)) * n.s[2];
    m[10] = (1 - 2 * (x * x + y * y)) * n.s[2];
    m[12] = n.t[0], m[13] = n.t[1], m[14] = n.t[2], m[15] = 1;
    return m;
}

// The inverse of an affine transform; the identity when it is singular.
Mat4 AffineInverse(const Mat4& m) {
    double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return Identity();
    double inv[9] = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
                     (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
                     (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    Mat4 r{};
    // inv is row-major: row i, column j at inv[i * 3 + j].
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[j * 4 + i] = inv[i * 3 + j];
    for (int i = 0; i < 3; i++) r[12 + i] = -(r[i] * m[12] + r[4 + i] * m[13] + r[8 + i] * m[14]);
    r[15] = 1;
    return r;
}

std::array<double, 3> Apply(const Mat4& m, const std::array<double, 3>& v) {
    return {m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12], m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13],
            m[2] * v[0] + m[6] * v[1] + m[10] * v[2] + m[14]};
}

// The lengths of a transform's three columns, the first negative when it mirrors.
std::array<double, 3> ColumnScale(const Mat4& m) {
    std::array<double, 3> s;
    for (int c = 0; c < 3; c++) s[c] = std::sqrt(m[c * 4] * m[c * 4] + m[c * 4 + 1] * m[c * 4 + 1] + m[c * 4 + 2] * m[c * 4 + 2]);
    double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
    if (det < 0) s[0] = -s[0];
    return s;
}

// The rotation left when the columns are divided by `scale`, as a unit quaternion x y z w.
std::array<double, 4> RotationOf(const Mat4& m, const std::array<double, 3>& scale) {
    double r[3][3];  // r[row][column]
    for (int c = 0; c < 3; c++)
        for (int row = 0; row < 3; row++) r[row][c] = std::fabs(scale[c]) > 1e-300 ? m[c * 4 + row] / scale[c] : (row == c);
    double q[4], trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        q[3] = 0.25 * s, q[0] = (r[2][1] - r[1][2]) / s, q[1] = (r[0][2] - r[2][0]) / s, q[2] = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        q[3] = (r[2][1] - r[1][2]) / s, q[0] = 0.25 * s, q[1] = (r[0][1] + r[1][0]) / s, q[2] = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        q[3] = (r[0][2] - r[2][0]) / s, q[0] = (r[0][1] + r[1][0]) / s, q[1] = 0.25 * s, q[2] = (r[1][2] + r[2][1]) / s;
    } else {
        double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        q[3] = (r[1][0] - r[0][1]) / s, q[0] = (r[0][2] + r[2][0]) / s, q[1] = (r[1][2] + r[2][1]) / s, q[2] = 0.25 * s;
    }
    double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(len > 1e-12) || !std::isfinite(len)) return {0, 0, 0, 1};
    return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

// Shortest-way spherical interpolation of unit quaternions.
void Slerp(const double* a, const double* b, double f, double* out) {
    double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3], sign = 1;
    if (d < 0) d = -d, sign = -1;
    double wa = 1 - f, wb = f * sign;
    if (d < 0.9995) {
        double theta = std::acos(std::min(d, 1.0)), s = std::sin(theta);
        wa = std::sin(theta * (1 - f)) / s;
        wb = std::sin(theta * f) / s * sign;
    }
    double len = 0;
    for (int i = 0; i < 4; i++) out[i] = wa * a[i] + wb * b[i], len += out[i] * out[i];
    len = std::sqrt(len);
    if (len > 1e-12)
        for (int i = 0; i < 4; i++) out[i] /= len;
}

// One animated property of one node: its key times and values as the sampler holds them.
struct Track {
    i32 node = -1;
    i32 path = 0;   // 0 translation, 1 rotation, 2 scale
    i32 mode = 0;   // 0 linear, 1 step, 2 cubic spline
    i32 width = 3;  // numbers per value
    std::vector<double> times, values;
};

// glTF's sampling rules: held at either end, and between keys by the sampler's own curve.
void SampleTrack(const Track& k, double t, double* out) {
    size_t n = k.times.size(), w = (size_t)k.width;
    auto value = [&](size_t key) { return &k.values[(k.mode == 2 ? key * 3 + 1 : key) * w]; };
    size_t i = (size_t)(std::upper_bound(k.times.begin(), k.times.end(), t) - k.times.begin());
    if (i == 0 || n == 1) return (void)std::copy(value(0), value(0) + w, out);
    if (i >= n) return (void)std::copy(value(n - 1), value(n - 1) + w, out);
    size_t a = i - 1, b = i;
    double dt = k.times[b] - k.times[a], f = dt > 0 ? (t - k.times[a]) / dt : 1;
    if (k.mode == 1) return (void)std::copy(value(a), value(a) + w, out);
    if (k.mode == 2) {
        // Hermite: the value and out-tangent of key a, the in-tangent and value of key b.
        const double *va = value(a), *vb = value(b), *ta = &k.values[(a * 3 + 2) * w], *tb = &k.values[(b * 3) * w];
        double f2 = f * f, f3 = f2 * f;
        double h00 = 2 * f3 - 3 * f2 + 1, h10 = f3 - 2 * f2 + f, h01 = -2 * f3 + 3 * f2, h11 = f3 - f2;
        double len = 0;
        for (size_t c = 0; c < w; c++) {
            out[c] = h00 * va[c] + h10 * dt * ta[c] + h01 * vb[c] + h11 * dt * tb[c];
            len += out[c] * out[c];
        }
        if (k.path == 1 && len > 1e-24)
            for (size_t c = 0; c < w; c++) out[c] /= std::sqrt(len);
        return;
    }
    if (k.path == 1) return Slerp(value(a), value(b), f, out);
    for (size_t c = 0; c < w; c++) out[c] = value(a)[c] + (value(b)[c] - value(a)[c]) * f;
}

struct Character {
    Importer* im;
    i32 root;
    std::vector<i32> parent;        // of every node, -1 for none
    std::vector<Trs> rest;          // every node's own transform
    Mat4 frameInverse = Identity(); // the character's frame (the root node's) undone
    std::vector<i32> bones;         // node per bone; -1 the still bone, which never moves
    std::map<i32, i32> boneOfNode;
    std::vector<i32> boneParent;
    std::vector<Mat4> restGlobal;
    std::vector<std::array<double, 3>> restScale;
    struct Part {
        i32 node;
        Mat4 world;  // in the character's frame
    };
    std::vector<Part> parts;
};

// A node's transform in the character's frame, from the given node transforms.
bool GlobalOf(Character* ch, i32 node, const std::vector<Trs>& locals, Mat4* out) {
    Mat4 m = Identity();
    size_t steps = 0;
    for (i32 n = node; n >= 0; n = ch->parent[n]) {
        if (++steps > ch->parent.size()) return ch->im->Fail(NodeLabel(ch->im->G(), node), "is its own ancestor (the node hierarchy is recursive)");
        m = Multiply(Compose(locals[n]), m);
    }
    *out = Multiply(ch->frameInverse, m);
    return true;
}

// The same for many nodes under one set of node transforms: each node's transform is
// worked out once (`done` marks those in `cache`), so long chains cost their length once.
bool GlobalCached(Character* ch, i32 node, const std::vector<Trs>& locals, std::vector<Mat4>* cache,
                  std::vector<u8>* done, Mat4* out) {
    std::vector<i32> chain;
    i32 n = node;
    while (n >= 0 && !(*done)[n]) {
        if (chain.size() > ch->parent.size()) return ch->im->Fail(NodeLabel(ch->im->G(), node), "is its own ancestor (the node hierarchy is recursive)");
        chain.push_back(n);
        n = ch->parent[n];
    }
    Mat4 m = n >= 0 ? (*cache)[n] : Identity();
    for (size_t i = chain.size(); i-- > 0;) {
        m = Multiply(m, Compose(locals[chain[i]]));
        (*cache)[chain[i]] = m;
        (*done)[chain[i]] = 1;
    }
    *out = Multiply(ch->frameInverse, m);
    return true;
}

// The nearest of `node` and its ancestors that is a bone; -1 when none is.
i32 BoneAbove(const Character& ch, i32 node) {
    size_t steps = 0;
    for (i32 n = node; n >= 0 && steps <= ch.parent.size(); n = ch.parent[n], steps++) {
        auto it = ch.boneOfNode.find(n);
        if (it != ch.boneOfNode.end()) return it->second;
    }
    return -1;
}

bool Walk(Character* ch, i32 index, const Mat4& parentWorld, std::vector<i32>* path) {
    Importer* im = ch->im;
    const tinygltf::Model& m = im->G();
    if (index < 0 || index >= (i32)m.nodes.size())
        return im->Fail(path->empty() ? "scene" : NodeLabel(m, path->back()), Format("names node %d, which does not exist", index));
    if (std::find(path->begin(), path->end(), index) != path->end())
        return im->Fail(NodeLabel(m, index), "is its own ancestor (the node hierarchy is recursive)");
    if (++im->visits > kMaxNodeVisits) return im->Fail(NodeLabel(m, index), "the scene instances too many nodes");
    if (path->size() >= kMaxNodeDepth)
        return im->Fail(NodeLabel(m, index), Format("lies deeper than %zu levels in the node hierarchy", kMaxNodeDepth));
    Mat4 world = Multiply(parentWorld, Compose(ch->rest[index]));
    const tinygltf::Node& node = m.nodes[index];
    if (node.camera >= 0) im->Warn(NodeLabel(m, index), "camera left out");
    if (!node.weights.empty()) im->Warn(NodeLabel(m, index), "morph weights left out");
    if (node.mesh >= 0) {
        if (node.mesh >= (i32)m.meshes.size()) return im->Fail(NodeLabel(m, index), Format("mesh %d does not exist", node.mesh));
        if (node.skin >= (i32)m.skins.size()) return im->Fail(NodeLabel(m, index), Format("skin %d does not exist", node.skin));
        ch->parts.push_back({index, world});
    }
    path->push_back(index);
    for (int child : node.children)
        if (!Walk(ch, child, world, path)) return false;
    path->pop_back();
    return true;
}

// The bones: the joints of every skin the character's meshes use, in skin order, as many
// as the HIERARCHY line holds; or, without skins, the mesh nodes themselves.
bool ChooseBones(Character* ch) {
    Importer* im = ch->im;
    const tinygltf::Model& m = im->G();
    std::vector<i32> wanted;
    std::set<i32> seen;
    bool skinned = false;
    for (const Character::Part& part : ch->parts) {
        i32 skin = m.nodes[part.node].skin;
        if (skin < 0) continue;
        skinned = true;
        for (int joint : m.skins[skin].joints) {
            if (joint < 0 || joint >= (i32)m.nodes.size())
                return im->Fail(Format("skin %d", skin), Format("joint node %d does not exist", joint));
            if (seen.insert(joint).second) wanted.push_back(joint);
        }
    }
    if (!skinned)
        for (const Character::Part& part : ch->parts)
            if (seen.insert(part.node).second) wanted.push_back(part.node);
    // Parents are indices into the kept bones, so each count of kept bones is measured with
    // its own parents; room is kept for the still bone.
    auto lineFor = [&](size_t kept, std::vector<i32>* parents) {
        ch->boneOfNode.clear();
        for (size_t i = 0; i < kept; i++) ch->boneOfNode[wanted[i]] = (i32)i;
        parents->clear();
        size_t length = strlen("HIERARCHY -1");
        for (size_t i = 0; i < kept; i++) {
            i32 p = ch->parent[wanted[i]] >= 0 ? BoneAbove(*ch, ch->parent[wanted[i]]) : -1;
            parents->push_back(p);
            length += Format(" %d", p).size();
        }
        return length;
    };
    size_t kept = std::min(wanted.size(), kLineLimit / 2);
    while (kept > 0 && lineFor(kept, &ch->boneParent) > kLineLimit) kept--;
    if (kept == 0) lineFor(0, &ch->boneParent);
    ch->bones.assign(wanted.begin(), wanted.begin() + kept);
    if (kept < wanted.size())
        im->Warn(NodeLabel(m, wanted[kept]) + Format(" and the %zu bones after it", wanted.size() - kept - 1),
                 Format("left out (the game's animation file takes %zu bones here); their points follow the "
                        "nearest bone above them", kept));
    // Meshes under no bone hang on one more bone that never moves.
    bool still = false;
    for (const Character::Part& part : ch->parts)
        still = still || (m.nodes[part.node].skin < 0 && BoneAbove(*ch, part.node) < 0);
    if (still) {
        ch->bones.push_back(-1);
        ch->boneParent.push_back(-1);
    }
    if (ch->bones.empty()) return im->Fail("scene", "holds no mesh to make a character of");
    for (i32 node : ch->bones) {
        Mat4 g = Identity();
        if (node >= 0 && !GlobalOf(ch, node, ch->rest, &g)) return false;
        ch->restGlobal.push_back(g);
        ch->restScale.push_back(node >= 0 ? ColumnScale(g) : std::array<double, 3>{1, 1, 1});
    }
    return true;
}

// The influences of one point: bone, weight and the point in that bone's rest frame.
struct Influence {
    i32 bone;
    double weight;
    std::array<double, 3> q;
};

// A joint that is not a bone hands its share to the nearest bone above it.
bool InfluenceOfJoint(Character* ch, i32 node, const std::array<double, 3>& q, double weight, Influence* out) {
    auto it = ch->boneOfNode.find(node);
    if (it != ch->boneOfNode.end()) {
        *out = {it->second, weight, q};
        return true;
    }
    i32 bone = ch->parent[node] >= 0 ? BoneAbove(*ch, ch->parent[node]) : -1;
    if (bone < 0) return false;
    Mat4 g;
    if (!GlobalOf(ch, node, ch->rest, &g)) return false;
    *out = {bone, weight, Apply(AffineInverse(ch->restGlobal[bone]), Apply(g, q))};
    return true;
}

bool SkinPart(Character* ch, const Character::Part& part, OutModel* out) {
    Importer* im = ch->im;
    const tinygltf::Model& m = im->G();
    const tinygltf::Node& node = m.nodes[part.node];
    const tinygltf::Mesh& mesh = m.meshes[node.mesh];
    std::vector<double> ibm;
    const tinygltf::Skin* skin = node.skin >= 0 ? &m.skins[node.skin] : nullptr;
    if (skin && skin->inverseBindMatrices >= 0) {
        if (!ReadAccessor(im, skin->inverseBindMatrices, Format("skin %d inverseBindMatrices", node.skin), 16,
                          {TINYGLTF_COMPONENT_TYPE_FLOAT}, &ibm))
            return false;
        if (ibm.size() / 16 < skin->joints.size())
            return im->Fail(Format("skin %d", node.skin), Format("has %zu joints but %zu inverse bind matrices", skin->joints.size(), ibm.size() / 16));
    }
    size_t dropped = 0, unweighted = 0;
    for (i32 p = 0; p < (i32)mesh.primitives.size(); p++) {
        size_t first = out->points.size();
        Role role;
        if (!RoleOf(im, part.node, &role)) return false;
        if (!AddPrimitive(im, part.node, p, skin ? Identity() : part.world, role, out)) return false;
        size_t count = out->points.size() - first;
        out->weights.resize(out->points.size());
        if (count == 0) continue;
        std::vector<std::vector<Influence>> influences(count);
        const tinygltf::Primitive& prim = mesh.primitives[p];
        std::string label = MeshLabel(m, node.mesh) + Format(" primitive %d", p);
        if (skin) {
            for (i32 set = 0;; set++) {
                auto j = prim.attributes.find(Format("JOINTS_%d", set));
                auto w = prim.attributes.find(Format("WEIGHTS_%d", set));
                if (j == prim.attributes.end() || w == prim.attributes.end()) break;
                std::vector<double> joints, weights;
                if (!ReadAccessor(im, j->second, label + Format(" JOINTS_%d", set), 4,
                                  {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}, &joints) ||
                    !ReadAccessor(im, w->second, label + Format(" WEIGHTS_%d", set), 4,
                                  {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                                  &weights))
                    return false;
                if (joints.size() != count * 4 || weights.size() != count * 4)
                    return im->Fail(label, Format("JOINTS_%d and WEIGHTS_%d do not have one element per point (%zu)", set, set, count));
                for (size_t i = 0; i < count; i++)
                    for (int c = 0; c < 4; c++) {
                        double weight = weights[i * 4 + c];
                        if (!(weight > 0)) continue;
                        size_t joint = (size_t)joints[i * 4 + c];
                        if (joint >= skin->joints.size())
                            return im->Fail(label, Format("point %zu names joint %zu of skin %d, which has %zu", i, joint, node.skin, skin->joints.size()));
                        std::array<double, 3> q = out->source[first + i];
                        if (!ibm.empty()) {
                            Mat4 inverse;
                            std::copy(&ibm[joint * 16], &ibm[joint * 16] + 16, inverse.begin());
                            q = Apply(inverse, q);
                        }
                        Influence in;
                        if (InfluenceOfJoint(ch, skin->joints[joint], q, weight, &in)) influences[i].push_back(in);
                        else if (!im->result->error.empty()) return false;
                        else dropped++;
                    }
            }
        } else {
            i32 bone = BoneAbove(*ch, part.node);
            if (bone < 0) bone = (i32)ch->bones.size() - 1;  // the still bone
            Mat4 inverse = AffineInverse(ch->restGlobal[bone]);
            for (size_t i = 0; i < count; i++) influences[i].push_back({bone, 1.0, Apply(inverse, out->source[first + i])});
        }
        f32 s = im->options->scale;
        for (size_t i = 0; i < count; i++) {
            std::vector<Influence>& list = influences[i];
            if (list.empty()) {
                // Follows the first bone where it stands, rather than collapsing to the origin.
                unweighted++;
                list.push_back({0, 1.0, Apply(AffineInverse(ch->restGlobal[0]), out->source[first + i])});
            }
            double total = 0;
            for (const Influence& in : list) total += in.weight;
            std::array<double, 3> rest = {0, 0, 0};
            std::vector<OutWeight>& written = out->weights[first + i];
            for (const Influence& in : list) {
                double w = in.weight / total;
                std::array<double, 3> at = Apply(ch->restGlobal[in.bone], in.q);
                for (int c = 0; c < 3; c++) rest[c] += w * at[c];
                const std::array<double, 3>& sc = ch->restScale[in.bone];
                double p[3] = {sc[0] * in.q[0], sc[1] * in.q[1], sc[2] * in.q[2]};
                written.push_back({in.bone, (f32)w, (f32)(-p[0] * s), (f32)(-p[1] * s), (f32)(p[2] * s)});
            }
            out->points[first + i] = {(f32)(-rest[0] * s), (f32)(-rest[1] * s), (f32)(rest[2] * s)};
        }
    }
    if (dropped) im->Warn(NodeLabel(m, part.node), Format("%zu joint weights left out (joints without a bone above them)", dropped));
    if (unweighted) im->Warn(NodeLabel(m, part.node), Format("%zu points have no weights; they follow bone 0", unweighted));
    return true;
}

std::string AnimationLabel(const tinygltf::Model& m, i32 index) {
    const std::string& n = m.animations[index].name;
    return n.empty() ? Format("animation %d", index) : Format("animation %d \"%s\"", index, n.c_str());
}

// The tracks of one animation; false (with `why`) when it cannot be played.
bool ReadTracks(Character* ch, i32 index, std::vector<Track>* tracks, double* length, std::string* why) {
    Importer* im = ch->im;
    const tinygltf::Model& m = im->G();
    const tinygltf::Animation& a = m.animations[index];
    std::string label = AnimationLabel(m, index);
    *length = 0;
    for (size_t c = 0; c < a.channels.size(); c++) {
        const tinygltf::AnimationChannel& channel = a.channels[c];
        std::string at = Format("channel %zu", c);
        if (channel.target_path == "weights") {
            im->Warn(label, "morph weights left out");
            continue;
        }
        Track k;
        k.path = channel.target_path == "translation" ? 0 : channel.target_path == "rotation" ? 1 : channel.target_path == "scale" ? 2 : -1;
        if (k.path < 0) return *why = at + ": target path \"" + channel.target_path + "\" is not a glTF path", false;
        if (channel.target_node < 0 || channel.target_node >= (i32)m.nodes.size())
            return *why = at + Format(": target node %d does not exist", channel.target_node), false;
        if (ch->rest[channel.target_node].isMatrix) {
            im->Warn(label, at + ": its node is given by a matrix, which glTF does not animate; left out");
            continue;
        }
        if (channel.sampler < 0 || channel.sampler >= (i32)a.samplers.size())
            return *why = at + Format(": sampler %d does not exist", channel.sampler), false;
        const tinygltf::AnimationSampler& sampler = a.samplers[channel.sampler];
        k.node = channel.target_node;
        k.width = k.path == 1 ? 4 : 3;
        k.mode = sampler.interpolation == "STEP" ? 1 : sampler.interpolation == "CUBICSPLINE" ? 2 : 0;
        if (!ReadAccessor(im, sampler.input, label + " " + at + " input", 1, {TINYGLTF_COMPONENT_TYPE_FLOAT}, &k.times) ||
            !ReadAccessor(im, sampler.output, label + " " + at + " output", k.width,
                          {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                           TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                          &k.values)) {
            *why = im->result->error;
            im->result->error.clear();
            return false;
        }
        size_t n = k.times.size();
        if (n == 0) return *why = at + ": has no keys", false;
        if (k.values.size() != n * (size_t)k.width * (k.mode == 2 ? 3 : 1))
            return *why = at + Format(": %zu key times but %zu values", n, k.values.size() / k.width), false;
        for (size_t i = 0; i < n; i++)
            if (k.times[i] < 0 || (i > 0 && k.times[i] < k.times[i - 1]))
                return *why = at + ": key times are not ascending from 0", false;
        *length = std::max(*length, k.times[n - 1]);
        tracks->push_back(std::move(k));
    }
    if (*length > kMaxSeconds) return *why = Format("lasts %.0f seconds, longer than the %.0f imported", *length, kMaxSeconds), false;
    return true;
}

// The animation text: the bones' poses at `keys` even steps over `length` seconds.
bool AnimationText(Character* ch, const std::vector<Track>& tracks, double length, const std::string& title, std::string* text) {
    Importer* im = ch->im;
    i32 steps = std::max(1, (i32)std::ceil(length * kCharacterKeysPerSecond - 1e-6));
    if (!(length > 0)) length = 1.0 / kCharacterKeysPerSecond;  // a pose: held, so the game can loop it
    *text = CommentLine("resampled at " + Format("%g", kCharacterKeysPerSecond) +
                        " keys per second by gloamwick-import; absolute poses, the world's y points down");
    *text += CommentLine(title);
    *text += Format("BONES %zu\nFRAMES %d\nHIERARCHY", ch->bones.size(), steps + 1);
    for (i32 p : ch->boneParent) *text += Format(" %d", p);
    *text += "\n";
    f32 s = im->options->scale;
    bool scaled = false;
    std::vector<Mat4> cache(ch->rest.size());
    std::vector<u8> done(ch->rest.size());
    // Every track sets its property at every key, so the transforms need no resetting.
    std::vector<Trs> locals = ch->rest;
    for (i32 key = 0; key <= steps; key++) {
        double t = length * key / steps;
        std::fill(done.begin(), done.end(), 0);
        for (const Track& k : tracks) {
            double v[4];
            SampleTrack(k, t, v);
            double* into = k.path == 0 ? locals[k.node].t : k.path == 1 ? locals[k.node].r : locals[k.node].s;
            std::copy(v, v + k.width, into);
        }
        *text += Num((f32)t) + "\n";
        for (size_t b = 0; b < ch->bones.size(); b++) {
            Mat4 g = Identity();
            if (ch->bones[b] >= 0 && !GlobalCached(ch, ch->bones[b], locals, &cache, &done, &g)) return false;
            std::array<double, 3> scale = ColumnScale(g);
            for (int c = 0; c < 3; c++)
                scaled = scaled || std::fabs(scale[c] - ch->restScale[b][c]) > 1e-3 * std::max(1.0, std::fabs(ch->restScale[b][c]));
            std::array<double, 4> q = RotationOf(g, scale);
            // The half turn about z: x and y of the translation and of the rotation's axis flip.
            f32 values[7] = {(f32)(-g[12] * s), (f32)(-g[13] * s), (f32)(g[14] * s), (f32)-q[0], (f32)-q[1], (f32)q[2], (f32)q[3]};
            for (int c = 0; c < 7; c++) {
                if (!std::isfinite(values[c]) || std::fabs(values[c]) > 1e9)
                    return im->Fail(title, Format("the pose of bone %zu at %.3f s is not a finite number of reasonable size", b, t));
                *text += (c ? " " : "") + Num(values[c]);
            }
            *text += "\n";
        }
    }
    if (scaled) im->Warn(title, "a joint's scale changes while it plays; the game's poses cannot scale, so that is left out");
    return true;
}

bool WriteAnimations(Character* ch, FileSet* files) {
    Importer* im = ch->im;
    const tinygltf::Model& m = im->G();
    std::string idleName = "animations/" + im->base + "_idle.anm";
    std::string idleText;
    i32 idleRank = 0;  // 2: named idle, 1: the first that plays
    std::set<std::string> taken;
    double posesSoFar = 0;
    for (i32 a = 0; a < (i32)m.animations.size(); a++) {
        std::string label = AnimationLabel(m, a);
        std::vector<Track> tracks;
        double length = 0;
        std::string why;
        if (!ReadTracks(ch, a, &tracks, &length, &why)) {
            if (!im->result->error.empty()) return false;
            im->Warn(label, why + "; left out");
            continue;
        }
        double poses = (std::ceil(length * kCharacterKeysPerSecond - 1e-6) + 1) * (double)ch->bones.size();
        if (poses > kMaxPosesPerFile || poses + posesSoFar > kMaxPosesInAll) {
            im->Warn(label, Format("%.0f bone poses are more than the game's animation file takes; left out", poses));
            continue;
        }
        posesSoFar += poses;
        std::string text;
        if (!AnimationText(ch, tracks, length, im->file + ": " + label, &text)) return false;
        std::string stem = m.animations[a].name.empty() ? Format("animation%d", a) : SafeName(m.animations[a].name);
        std::string name = "animations/" + im->base + "_" + stem;
        for (i32 n = 2; taken.count(name); n++) name = "animations/" + im->base + "_" + stem + Format("_%d", n);
        taken.insert(name);
        (*files)[name + ".anm"] = std::vector<u8>(text.begin(), text.end());
        i32 rank = Lower(m.animations[a].name).find("idle") != std::string::npos ? 2 : 1;
        if (rank > idleRank) idleRank = rank, idleText = text;
    }
    if (idleRank == 0) {
        std::vector<Track> none;
        if (!AnimationText(ch, none, 0, im->file + ": the character standing still", &idleText)) return false;
    }
    if (!files->count(idleName)) (*files)[idleName] = std::vector<u8>(idleText.begin(), idleText.end());
    return true;
}

}  // namespace

bool BuildCharacter(Importer* im, i32 root, FileSet* files) {
    const tinygltf::Model& m = im->G();
    if (!m.lights.empty()) im->Warn("KHR_lights_punctual", "lights left out");
    Character ch;
    ch.im = im;
    ch.root = root;
    ch.parent.assign(m.nodes.size(), -1);
    for (i32 i = 0; i < (i32)m.nodes.size(); i++)
        for (int c : m.nodes[i].children)
            if (c >= 0 && c < (i32)m.nodes.size() && ch.parent[c] < 0 && c != i) ch.parent[c] = i;
    ch.rest.resize(m.nodes.size());
    for (i32 i = 0; i < (i32)m.nodes.size(); i++) {
        Mat4 check;
        if (!LocalMatrix(im, i, &check)) return false;
        const tinygltf::Node& n = m.nodes[i];
        Trs& r = ch.rest[i];
        if (!n.matrix.empty()) {
            r.isMatrix = true;
            r.matrix = check;
        }
        std::copy(n.translation.begin(), n.translation.end(), r.t);
        std::copy(n.rotation.begin(), n.rotation.end(), r.r);
        std::copy(n.scale.begin(), n.scale.end(), r.s);
    }
    std::vector<i32> roots;
    Mat4 start = Identity();
    if (root >= 0) {
        if (root >= (i32)m.nodes.size()) return im->Fail("character", Format("node %d does not exist", root));
        Mat4 frame;
        if (!GlobalOf(&ch, root, ch.rest, &frame)) return false;
        ch.frameInverse = AffineInverse(frame);
        roots.push_back(root);
        if (ch.parent[root] >= 0) {
            Mat4 above;
            if (!GlobalOf(&ch, ch.parent[root], ch.rest, &above)) return false;
            start = Multiply(ch.frameInverse, above);
        }
    } else if (!m.scenes.empty()) {
        i32 scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (scene >= (i32)m.scenes.size()) return im->Fail("scene", Format("scene %d does not exist", scene));
        roots = m.scenes[scene].nodes;
    } else {
        for (i32 i = 0; i < (i32)m.nodes.size(); i++)
            if (ch.parent[i] < 0) roots.push_back(i);
    }
    std::vector<i32> path;
    for (i32 r : roots)
        if (!Walk(&ch, r, start, &path)) return false;
    if (ch.parts.empty()) return im->Fail("scene", "holds no mesh to make a character of");
    if (!ChooseBones(&ch)) return false;
    OutModel* out = ModelNamed(im, im->base);
    for (const Character::Part& part : ch.parts)
        if (!SkinPart(&ch, part, out)) return false;
    // Without a collider of its own a character is as solid as it is drawn, standing at
    // rest, as the demo world's people are.
    if (out->solid.empty())
        for (const auto& kv : out->drawn) {
            std::vector<std::array<i32, 3>>& solid = out->solid["carpet"];
            solid.insert(solid.end(), kv.second.begin(), kv.second.end());
        }
    if (!CollectFiles(im, files)) return false;
    return WriteAnimations(&ch, files);
}

}  // namespace gltfimport

int32_t BuildCharacterFiles(const CharacterRequest& request, std::map<std::string, std::vector<uint8_t>>* files,
                            std::vector<std::string>* warnings, std::string* error) {
    using namespace gltfimport;
    ImportOptions options;
    options.input = request.file;
    options.character = request.name;
    options.scale = request.scale;
    ImportResult result;
    Importer im;
    im.options = &options;
    im.result = &result;
    im.file = request.file;
    im.source = request.gltf;
    im.base = SafeName(request.name);
    FileSet made;
    bool ok = request.gltf && request.scale > 0 && std::isfinite(request.scale) && BuildCharacter(&im, request.root, &made);
    if (!request.gltf || !(request.scale > 0) || !std::isfinite(request.scale)) im.Fail("character", "no file or no valid scale given");
    warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
    if (!ok) {
        *error = result.error;
        return 0;
    }
    for (auto& kv : made) (*files)[kv.first] = std::move(kv.second);
    return 1;
}
