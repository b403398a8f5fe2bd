// The level importer: one walk over the scene sorts the nodes by their names into areas,
// portals, entities and lights; the areas' convex volumes become chains of BSP planes;
// everything is moved so that the start lies at the origin facing +z, where the game
// puts the player.
#include "gltf_level.h"
#include "gltf_internal.h"
#include "gltf_skin.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

// Indices are signed throughout, so that -1 can stand for "none" in parents, areas and lights.
typedef int32_t i32;
// Column by column: elements 0-2, 4-6 and 8-10 are the images of the x, y and z axes, and 12-14
// the translation. Multiply(a, b) applies b first.
typedef std::array<double, 16> Mat4;
typedef std::array<double, 3> Vec;

namespace {

const double kPi = 3.14159265358979323846;
const char* const kMaterials[] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};

using gltfimport::Identity;
using gltfimport::Lower;
using gltfimport::Multiply;

// A turn by `yaw` about glTF's +y (the game's yaw: the world's y is glTF's -y, x is -x).
Mat4 YawMatrix(double yaw, const Vec& t) {
    // With yaw a quarter turn, c is 0 and s is 1: the first column becomes (0, 0, -1) and the
    // third (1, 0, 0), so +z turns to +x. YawOf reads the angle back from elements 8 and 0.
    double c = std::cos(yaw), s = std::sin(yaw);
    return Mat4{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, t[0], t[1], t[2], 1};
}

// Writes a number with the fewest decimals that still read back as the same float: 2 gives "2",
// and 0.1 fails as "0" but succeeds as "0.1". There is no exponent form. EntityModel also compares
// numbers by this text, so two values that round to one float count as equal.
std::string Num(double v) {
    float f = (float)v;
    // Catches negative zero as well, which flipped normals and GamePoint produce and which would
    // otherwise print as "-0".
    if (f == 0) return "0";
    // 45 decimals reach down to the smallest float. Large floats are whole numbers and match at
    // zero decimals, so the longest text still fits the buffer.
    for (int decimals = 0; decimals <= 45; decimals++) {
        char t[96];
        snprintf(t, sizeof t, "%.*f", decimals, (double)f);
        if (strtof(t, nullptr) == f) return t;
    }
    // Reached by a NaN, which equals nothing, not even itself.
    return "0";
}

// Walk gives each node one kind, and the later passes go by it. kGroup only carries its transform
// to the nodes below; kPart is a collider or occluder that goes into the model of the entity above
// it.
enum Kind { kGroup, kArea, kPortal, kDoor, kItem, kActor, kObject, kStatic, kLight, kStart, kPart };

// One visit of a glTF node by Walk. A node shared by two parents gets an entry for each, so the
// index in Level::nodes, not the glTF index, identifies it. Parents come before their children in
// that list.
struct LevelNode {
    i32 index = -1;
    i32 parent = -1;  // index into the walk's list
    Kind kind = kGroup;
    std::string name;   // what follows the prefix
    // "door:gate:3" gives the name "gate" and the single field "3".
    std::vector<std::string> fields;  // the name's further ':' fields
    // In glTF axes. ImportLevel multiplies the move to the start into it once, before anything is
    // built from it; `local` stays as the file has it.
    Mat4 world{};
    Mat4 local{};
    // Set for kArea nodes alone, first by BuildArea and again when ImportLevel renumbers the
    // areas. For other nodes AreaOf finds the area.
    i32 area = -1;  // index into areas
    bool character = false;  // an actor with a skin below it: its subtree is one character
};

// A point p is in front when n·p - d is not negative. BuildArea makes n a unit vector, so that
// value is a distance.
struct Plane {
    Vec n;
    double d;
};

// One area's volume and the finished XML elements that lie in it. Areas are numbered as they are
// found, then once more depth-first; indices kept from before the renumbering are stale.
struct AreaInfo {
    std::string name;
    // Index into Level::nodes, not the glTF node number.
    i32 node = -1;
    i32 parentArea = -1;
    std::vector<i32> rooms;
    // Corners of the box round the mesh, in the same axes as the planes and the points GamePoint
    // returns.
    double lo[3], hi[3];
    std::vector<Plane> planes;
    // Number of the first node of the room's chain in world.bsp. The root keeps 0, as its planes
    // are not written.
    i32 bspFirst = 0;
    // RoomXml writes the statics ahead of everything else in the room.
    std::vector<std::string> statics, others;
    i32 depth = 0;
};

// State shared by the passes of one import. Its lists grow in one pass and are read in the next;
// during the build passes `nodes` keeps its size, which is why those functions may hold references
// into it.
struct Level {
    const LevelOptions* options;
    ImportOptions importOptions;
    ImportResult* result;
    GltfSession* session = nullptr;
    std::vector<LevelNode> nodes;
    std::vector<AreaInfo> areas;
    // From the meshes and matrices of an entity's parts to the model file already made of them;
    // EntityModel fills and reads it.
    std::map<std::string, std::string> modelOfSignature;
    std::set<std::string> modelNames;
    std::vector<std::string> defs;
    // Keys that already have a line in defs, so that many pickups of one item define it once.
    std::set<std::string> itemKeys;
    std::set<std::string> needBase;  // files the scene names that the level does not make
    std::map<std::string, std::vector<uint8_t>> characterFiles;  // skinned actors' models and animations
    size_t visits = 0;

    // Returns false so that callers can report and leave in one statement; in ImportLevel that
    // false becomes the result 0.
    bool Fail(const std::string& object, const std::string& reason) {
        GltfFail(session, object, reason);
        return false;
    }
    std::string Label(i32 walkIndex) const { return GltfNodeLabel(session, nodes[walkIndex].index); }
};

// Null means the key is absent. Callers test this beside ExtraNumber or ExtraText to tell a
// missing value, which keeps its default, from one of the wrong type, which is an error.
const tinygltf::Value* Extra(const tinygltf::Node& n, const char* key) {
    if (!n.extras.IsObject() || !n.extras.Has(key)) return nullptr;
    return &n.extras.Get(key);
}

// Leaves *out alone on failure, so a caller can put the default there beforehand.
bool ExtraNumber(const tinygltf::Node& n, const char* key, double* out) {
    const tinygltf::Value* v = Extra(n, key);
    if (!v || !v->IsNumber() || !std::isfinite(v->GetNumberAsDouble())) return false;
    *out = v->GetNumberAsDouble();
    return true;
}

bool ExtraText(const tinygltf::Node& n, const char* key, std::string* out) {
    const tinygltf::Value* v = Extra(n, key);
    if (!v || !v->IsString()) return false;
    *out = v->Get<std::string>();
    return true;
}

// Attribute values go into the XML as they are: the game's reader knows no entities.
bool PlainText(const std::string& s) {
    if (s.empty() || s.size() > 63) return false;
    // Read as unsigned: the bytes of UTF-8 letters are 0x80 and up and pass, while as signed chars
    // they would be below 0x20 and be refused.
    for (unsigned char c : s)
        if (c == '"' || c == '&' || c == '<' || c == '>' || c < 0x20) return false;
    return true;
}

// Stricter than PlainText: letters, digits and a few signs. Quotes and markup fail, so an accepted
// name can stand in an attribute as it is; spaces and slashes fail too.
bool FileName(const std::string& s) {
    if (s.empty() || s.size() > 60) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.' || c == '@'))
            return false;
    return true;
}

// Keeps empty fields: "door:gate:" gives "door", "gate" and "". The result has at least one
// element even for an empty string, so Walk may read parts[0] freely.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else cur += c;
    }
    out.push_back(cur);
    return out;
}

// The kinds that BuildEntity places with a model and a pose. Walk also uses it to decide whether a
// collider below a node belongs to that node.
bool IsEntity(Kind k) { return k == kDoor || k == kItem || k == kActor || k == kObject || k == kStatic; }

// Whether node `index` or a node below it has a skin (a bounded walk: a broken file's
// hierarchy may loop or share nodes).
bool HasSkin(const tinygltf::Model& m, i32 index) {
    std::vector<i32> stack{index};
    for (size_t visits = 0; !stack.empty() && visits < 100000; visits++) {
        i32 at = stack.back();
        stack.pop_back();
        // A child index outside the file is passed over here instead of being reported; this
        // function only answers a question.
        if (at < 0 || at >= (i32)m.nodes.size()) continue;
        if (m.nodes[at].skin >= 0) return true;
        for (int child : m.nodes[at].children) stack.push_back(child);
    }
    return false;
}

// Recurses parent first and appends to lv->nodes on the way down, so a node's whole subtree
// follows it in the list. `path` holds the glTF indices from the root to the current node: a node
// met again on its own path is a loop, while one met on another branch is a legal second instance.
bool Walk(Level* lv, i32 index, i32 parent, const Mat4& parentWorld, std::vector<i32>* path) {
    const tinygltf::Model& m = GltfFile(lv->session);
    if (index < 0 || index >= (i32)m.nodes.size())
        return lv->Fail("scene", "names node " + std::to_string(index) + ", which does not exist");
    if (std::find(path->begin(), path->end(), index) != path->end())
        return lv->Fail(GltfNodeLabel(lv->session, index), "is its own ancestor (the node hierarchy is recursive)");
    // The path test does not bound shared nodes. If each of 17 levels lists the next one twice, 17
    // nodes unfold into 131071 visits, which this stops at 100000.
    if (++lv->visits > 100000) return lv->Fail(GltfNodeLabel(lv->session, index), "the scene instances too many nodes");
    LevelNode n;
    n.index = index;
    n.parent = parent;
    if (!GltfLocalMatrix(lv->session, index, n.local.data())) return false;
    n.world = Multiply(parentWorld, n.local);
    const tinygltf::Node& node = m.nodes[index];
    std::string label = GltfNodeLabel(lv->session, index);
    std::vector<std::string> parts = Split(node.name, ':');
    // Without a colon there is no prefix, so a node named just "area" is not an area. An unknown
    // prefix such as "lamp:" matches nothing below and the node is sorted as if it had none.
    std::string prefix = parts.size() > 1 ? Lower(parts[0]) : "";
    static const std::map<std::string, Kind> kinds = {{"area", kArea},   {"portal", kPortal}, {"door", kDoor},
                                                      {"item", kItem},   {"actor", kActor},   {"object", kObject}};
    auto k = kinds.find(prefix);
    // Counting kPart too lets a collider hang below another collider of the same entity. A plain
    // group in between breaks the link.
    bool parentIsEntity = parent >= 0 && (IsEntity(lv->nodes[parent].kind) || lv->nodes[parent].kind == kPart);
    if (k != kinds.end()) {
        n.kind = k->second;
        n.name = parts[1];
        n.fields.assign(parts.begin() + 2, parts.end());
        if (n.name.empty()) return lv->Fail(label, "has no name after its " + prefix + ": prefix");
    } else if (Lower(node.name) == "start") {
        n.kind = kStart;
    } else if (node.extensions.count("KHR_lights_punctual")) {
        n.kind = kLight;
    } else if (parentIsEntity && GltfNodeIsSolidOrOccluder(lv->session, index)) {
        // Decided before the mesh test below: a collider with a mesh would otherwise become a
        // static of its own beside the door or object it belongs to.
        n.kind = kPart;
    } else if (node.mesh >= 0) {
        n.kind = kStatic;
        n.name = node.name;
    }
    if (node.camera >= 0 && n.kind != kStart) GltfWarn(lv->session, label, "camera left out (only the one named start is used)");
    for (i32 p = parent; p >= 0; p = lv->nodes[p].parent)
        if (lv->nodes[p].character) {
            // Part of a character: the character importer takes the whole subtree.
            lv->nodes.push_back(LevelNode{index, parent, kGroup, "", {}, n.world, n.local, -1, false});
            // Returning here keeps the walk out of the node's children, and as a kGroup the node
            // itself is built by no later pass, so a character's meshes do not turn up a second
            // time as statics.
            return true;
        }
    // An extras.model switches this off: such an actor uses the named file, or its own mesh if it
    // has one, even when skins lie below it.
    n.character = n.kind == kActor && !Extra(node, "model") && HasSkin(m, index);
    if (node.skin >= 0 && !n.character)
        GltfWarn(lv->session, label, "skin left out (the mesh is imported as it stands, without bones; name the node actor:NAME to import it as a character)");
    if (!node.weights.empty()) GltfWarn(lv->session, label, "morph weights left out");
    // An index rather than a pointer, because the recursion below appends to lv->nodes and can
    // move its storage.
    i32 self = (i32)lv->nodes.size();
    lv->nodes.push_back(n);
    path->push_back(index);
    Mat4 world = n.world;
    for (int child : node.children)
        if (!Walk(lv, child, self, world, path)) return false;
    // Off the path again, so that a sibling branch may use the same node.
    path->pop_back();
    return true;
}

Vec Translation(const Mat4& w) { return Vec{w[12], w[13], w[14]}; }

// The game's position of a glTF point: the half turn about z.
Vec GamePoint(const Vec& p) { return Vec{-p[0], -p[1], p[2]}; }

// The turn about the vertical of a world matrix (glTF axes) and whether that turn and the
// translation are all there is.
double YawOf(const Mat4& w, bool* pure) {
    // YawMatrix has the sine in element 8 and the cosine in element 0. An even scale cancels out:
    // a quarter turn at scale 2 has 2 and 0 there and still gives a quarter turn, though `pure`
    // comes out false.
    double yaw = std::atan2(w[8], w[0]);
    Mat4 r = YawMatrix(yaw, Translation(w));
    *pure = true;
    // The translation was copied into r and so agrees; what is really compared is the turn. A
    // scale, a tilt or a mirror shows up as a difference.
    for (int i = 0; i < 16; i++) *pure = *pure && std::fabs(r[i] - w[i]) < 1e-6;
    return yaw;
}

// Four decimals remove the noise of the trigonometry: 45.00004 becomes 450000.4, rounds to 450000
// and is written as 45.
double Degrees(double radians) {
    double d = radians * 180.0 / kPi;
    return std::round(d * 10000.0) / 10000.0;
}

// Starts with a space, so that it can follow the model attribute directly.
std::string PoseAttributes(const Mat4& w, double yaw) {
    Vec p = GamePoint(Translation(w));
    return " x=\"" + Num(p[0]) + "\" y=\"" + Num(p[1]) + "\" z=\"" + Num(p[2]) + "\" yaw=\"" + Num(Degrees(yaw)) + "\"";
}

// Whether a point (game axes) lies in an area's volume.
bool Inside(const AreaInfo& a, const Vec& p) {
    // The box rejects most far points cheaply before the planes are tried. A point exactly on a
    // face counts as inside.
    for (int c = 0; c < 3; c++)
        if (p[c] < a.lo[c] || p[c] > a.hi[c]) return false;
    for (const Plane& pl : a.planes)
        if (pl.n[0] * p[0] + pl.n[1] * p[1] + pl.n[2] * p[2] - pl.d < 0) return false;
    return true;
}

// The area an entity or light is written into. The node hierarchy decides first, wherever the node
// lies; position matters only for nodes with no area above them. It needs the final area numbers
// and depths, so it must not be called before ImportLevel has renumbered the areas.
i32 AreaOf(Level* lv, i32 walkIndex) {
    for (i32 p = lv->nodes[walkIndex].parent; p >= 0; p = lv->nodes[p].parent)
        if (lv->nodes[p].kind == kArea) return lv->nodes[p].area;
    // No area above it: the innermost area holding its origin.
    Vec at = GamePoint(Translation(lv->nodes[walkIndex].world));
    // Area 0 is the root and takes whatever no room holds. A point in a hall of depth 1 and in its
    // alcove of depth 2 goes to the alcove; between rooms of equal depth the later one wins.
    i32 best = 0;
    for (i32 a = 1; a < (i32)lv->areas.size(); a++)
        if (Inside(lv->areas[a], at) && lv->areas[a].depth >= lv->areas[best].depth) best = a;
    return best;
}

// Turns an area node's mesh into a box and a set of inward planes, refuses shapes the planes
// cannot describe, and appends the area. It reads n.world, so the level must already have been
// moved to its start.
bool BuildArea(Level* lv, i32 walkIndex) {
    LevelNode& n = lv->nodes[walkIndex];
    std::string label = lv->Label(walkIndex);
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int32_t, 3>> tris;
    if (!GltfNodeGeometry(lv->session, n.index, n.world.data(), &points, &tris)) return false;
    if (tris.empty()) return lv->Fail(label, "an area needs a mesh (a box or another convex shape) for its volume");
    AreaInfo a;
    a.name = n.name;
    a.node = walkIndex;
    Vec centre{0, 0, 0};
    // An inside-out box, so that the first point sets both corners.
    for (int c = 0; c < 3; c++) a.lo[c] = 1e30, a.hi[c] = -1e30;
    for (const auto& p : points)
        for (int c = 0; c < 3; c++) {
            a.lo[c] = std::min(a.lo[c], (double)p[c]);
            a.hi[c] = std::max(a.hi[c], (double)p[c]);
            // The mean of the vertices. For a convex mesh it lies inside, however often a corner
            // is repeated, and so can tell the inner side of every face.
            centre[c] += p[c] / points.size();
        }
    for (const auto& t : tris) {
        const auto &pa = points[t[0]], &pb = points[t[1]], &pc = points[t[2]];
        Vec e1{pb[0] - (double)pa[0], pb[1] - (double)pa[1], pb[2] - (double)pa[2]};
        Vec e2{pc[0] - (double)pa[0], pc[1] - (double)pa[1], pc[2] - (double)pa[2]};
        Vec nrm{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        // A sliver has no usable direction and is dropped. Written with a negation so that a NaN
        // length is dropped as well.
        if (!(len > 1e-12)) continue;
        for (double& v : nrm) {
            v /= len;
            // Snapping to 0 and 1 keeps walls along the axes exact in world.bsp and free of tiny
            // stray components.
            if (std::fabs(v) < 1e-9) v = 0;
            if (std::fabs(std::fabs(v) - 1) < 1e-9) v = v > 0 ? 1 : -1;
        }
        double d = nrm[0] * pa[0] + nrm[1] * pa[1] + nrm[2] * pa[2];
        // Inside is in front: the plane faces the volume's middle.
        if (nrm[0] * centre[0] + nrm[1] * centre[1] + nrm[2] * centre[2] - d < 0) {
            // For a cube from 0 to 2, the face at y = 2 with normal (0, 1, 0) has d = 2, and the
            // middle gives 1 - 2 = -1. Flipped to (0, -1, 0) and d = -2, the middle gives -1 + 2 =
            // 1, in front. Normal and distance must change sign together to remain the same plane.
            for (double& v : nrm) v = -v;
            d = -d;
        }
        // Triangles of one flat face give one plane: the twelve triangles of a box leave six.
        // Repeats would lengthen the BSP chain and count towards the limit below.
        bool known = false;
        for (const Plane& p : a.planes)
            known = known || (std::fabs(p.n[0] - nrm[0]) < 1e-6 && std::fabs(p.n[1] - nrm[1]) < 1e-6 &&
                              std::fabs(p.n[2] - nrm[2]) < 1e-6 && std::fabs(p.d - d) < 1e-5);
        if (!known) a.planes.push_back(Plane{nrm, d});
    }
    // Four planes, a tetrahedron, are the fewest that can close off a volume.
    if (a.planes.size() < 4) return lv->Fail(label, "the area's mesh encloses no volume");
    if (a.planes.size() > 90) return lv->Fail(label, "the area's mesh has more than 90 faces (split it into rooms)");
    // Convex means that no vertex lies behind a face. The margin of a thousandth allows for
    // rounding in the vertices.
    for (const Plane& p : a.planes)
        for (const auto& q : points)
            if (p.n[0] * q[0] + p.n[1] * q[1] + p.n[2] * q[2] - p.d < -1e-3)
                return lv->Fail(label, "the area's mesh is not convex (split it into rooms joined by portals)");
    // Ignores case because BuildPortal looks areas up that way; two names differing in case alone
    // would leave a portal's end ambiguous.
    for (const AreaInfo& other : lv->areas)
        if (Lower(other.name) == Lower(a.name)) return lv->Fail(label, "a second area named " + a.name);
    // A provisional number, which ImportLevel reads to find each area's parent and then replaces.
    n.area = (i32)lv->areas.size();
    lv->areas.push_back(a);
    return true;
}

// The model of an entity: its own mesh and the colliders and occluders below it, in the
// entity's frame. Entities of the same meshes share one model.
bool EntityModel(Level* lv, i32 walkIndex, const Mat4& modelMatrix, bool pure, std::string* name) {
    const tinygltf::Model& m = GltfFile(lv->session);
    LevelNode& n = lv->nodes[walkIndex];
    struct Part {
        i32 node;
        Mat4 matrix;
    };
    // The entity's own mesh goes first, followed by its parts in walk order, so equal entities
    // give their parts in equal order.
    std::vector<Part> parts;
    if (m.nodes[n.index].mesh >= 0) parts.push_back(Part{n.index, modelMatrix});
    // Parts below: their transforms relative to the entity, exact when it is placed by a
    // turn and a move alone.
    std::vector<std::pair<i32, Mat4>> stack;
    // Everything below the entity comes after it in the walk's list, so the search can start
    // there.
    for (i32 c = walkIndex + 1; c < (i32)lv->nodes.size(); c++) {
        i32 p = lv->nodes[c].parent;
        if (lv->nodes[c].kind != kPart) continue;
        Mat4 rel = lv->nodes[c].local;
        bool under = false;
        // Climbs from the part towards the entity, putting each parent's local matrix on the left,
        // so that rel ends up taking the part's points into the entity's frame.
        for (; p >= 0; p = lv->nodes[p].parent) {
            if (p == walkIndex) {
                under = true;
                break;
            }
            // Another entity lies nearer to the part, and the part belongs to that one's model.
            if (lv->nodes[p].kind != kPart) break;
            rel = Multiply(lv->nodes[p].local, rel);
        }
        // A tilt or scale of the entity has to reach its colliders as well, or they would no
        // longer fit the mesh.
        if (under) parts.push_back(Part{lv->nodes[c].index, pure ? rel : Multiply(modelMatrix, rel)});
    }
    if (parts.empty())
        return lv->Fail(lv->Label(walkIndex), n.kind == kActor ? "has neither a mesh nor an extras.model naming its model"
                                                               : "has no mesh to be its model");
    // The mesh number and matrix of every part, as text. Two crates of mesh 3 placed by turn and
    // move alone both give "3:" and the identity and share a file; one scaled by 2 differs in the
    // matrix and gets its own.
    std::string signature;
    for (const Part& p : parts) {
        signature += std::to_string(p.node >= 0 ? m.nodes[p.node].mesh : -1) + ":";
        for (double v : p.matrix) signature += Num(v) + ",";
        signature += ";";
    }
    auto found = lv->modelOfSignature.find(signature);
    if (found != lv->modelOfSignature.end()) {
        *name = found->second;
        return true;
    }
    const tinygltf::Node& node = m.nodes[n.index];
    // Named after the mesh, else after the entity, else "model".
    std::string stem = node.mesh >= 0 && !m.meshes[node.mesh].name.empty() ? m.meshes[node.mesh].name : n.name;
    stem = SafeName(stem.empty() ? "model" : stem);
    std::string candidate = stem;
    // Different models with the same stem become crate, crate_2, crate_3 and so on.
    for (i32 k = 2; lv->modelNames.count(candidate); k++) candidate = stem + "_" + std::to_string(k);
    lv->modelNames.insert(candidate);
    // The shared name gathers the parts in one model; the session holds it until GltfModelFiles.
    for (const Part& p : parts)
        if (!GltfAddNodeMesh(lv->session, p.node, p.matrix.data(), candidate)) return false;
    *name = candidate + ".mdl";
    lv->modelOfSignature[signature] = *name;
    return true;
}

// Splits an entity's transform into what the scene can say, a position and a yaw, and a remainder
// for the model. It then finds the model file and adds one XML element to the entity's area. Files
// named but not made here are noted in needBase for CopyBase.
bool BuildEntity(Level* lv, i32 walkIndex) {
    const tinygltf::Model& m = GltfFile(lv->session);
    LevelNode& n = lv->nodes[walkIndex];
    const tinygltf::Node& node = m.nodes[n.index];
    std::string label = lv->Label(walkIndex);
    // Done first, since the yaw and the printed position are taken from these numbers.
    for (int i = 0; i < 16; i++)
        if (!std::isfinite(n.world[i]) || std::fabs(n.world[i]) > 1e6)
            return lv->Fail(label, "its transform is not finite or puts it too far away");
    bool pure = false;
    double yaw = YawOf(n.world, &pure);
    Mat4 pose = YawMatrix(yaw, Translation(n.world));
    // What the pose does not carry (a tilt, a scale) goes into the model's points.
    Mat4 inverse = YawMatrix(-yaw, Vec{0, 0, 0});
    Vec t = Translation(n.world);
    Mat4 back = Identity();
    back[12] = -t[0], back[13] = -t[1], back[14] = -t[2];
    // A pure pose gets the exact identity instead of the product, whose rounding noise would give
    // equal entities different signatures and so a model file each.
    Mat4 modelMatrix = pure ? Identity() : Multiply(Multiply(inverse, back), n.world);
    if (!pure) GltfWarn(lv->session, label, "a tilt or scale is baked into its model (entities turn about the vertical only)");
    (void)pose;
    std::string model;
    std::string text;
    std::string given;
    bool hasGiven = ExtraText(node, "model", &given);
    bool skinned = n.character;
    if (skinned) {
        // A skinned actor is a character: its model with the weights, and its animations.
        if (!pure) GltfWarn(lv->session, label, "a character keeps no tilt or scale (only its turn about the vertical)");
        CharacterRequest request;
        request.gltf = &m;
        request.file = lv->options->input;
        request.root = n.index;
        // The same SafeName result names the idle animation further down; the two must stay in
        // step.
        request.name = SafeName(n.name);
        std::string error;
        // The files collect in characterFiles, and ImportLevel appends them to its list once all
        // nodes are built.
        if (!BuildCharacterFiles(request, &lv->characterFiles, &lv->result->warnings, &error)) {
            GltfFail(lv->session, label, error);
            return false;
        }
        model = request.name + ".mdl";
    } else if (hasGiven && node.mesh < 0) {
        // Reached only when the node has no mesh of its own; a mesh takes precedence over
        // extras.model.
        if (!FileName(given)) return lv->Fail(label, "extras.model is not a model file name");
        model = given;
        lv->needBase.insert("models/" + given);
    } else if (!EntityModel(lv, walkIndex, modelMatrix, pure, &model)) {
        return false;
    }
    std::string attrs = " model=\"" + model + "\"" + PoseAttributes(n.world, yaw);
    AreaInfo& area = lv->areas[AreaOf(lv, walkIndex)];
    if (n.kind == kStatic) {
        area.statics.push_back("<static" + attrs + "/>");
    } else if (n.kind == kObject) {
        area.others.push_back("<object" + attrs + "/>");
    } else if (n.kind == kDoor) {
        // Zero unless given. The field in the name is read first and extras.lock replaces it:
        // "door:gate:3" has lock 3, but with an extras.lock of 5 it has 5.
        double lock = 0;
        if (!n.fields.empty()) {
            char* end = nullptr;
            lock = strtol(n.fields[0].c_str(), &end, 10);
            // *end is the first character strtol did not use, so "3a" fails. The empty field of
            // "door:gate:" needs its own test, because there strtol stops at the terminator and
            // would pass as 0.
            if (n.fields[0].empty() || *end) return lv->Fail(label, "the lock after door:NAME: is not a number");
        }
        if (Extra(node, "lock") && !ExtraNumber(node, "lock", &lock)) return lv->Fail(label, "extras.lock is not a number");
        // Checked as a double, so that fractions like 2.5 are noticed and the cast to i32 below
        // stays in range.
        if (lock < 0 || lock > 1e6 || lock != std::floor(lock)) return lv->Fail(label, "the lock is not a whole number from 0");
        area.others.push_back("<door" + attrs + " lock=\"" + std::to_string((i32)lock) + "\"/>");
    } else if (n.kind == kItem) {
        if (!PlainText(n.name)) return lv->Fail(label, "the item's key holds a character scene files cannot hold");
        // The first pickup with a key defines the item. Later ones are placed with their own
        // model, but their extras for name, sound, type and lock are not read.
        if (!lv->itemKeys.count(n.name)) {
            lv->itemKeys.insert(n.name);
            // The key serves as the displayed name when extras.name is absent.
            std::string shown = n.name, sound, type;
            double lock = 0;
            if (Extra(node, "name") && (!ExtraText(node, "name", &shown) || !PlainText(shown)))
                return lv->Fail(label, "extras.name is not a text of 1 to 63 plain characters");
            std::string def = "<item key=\"" + n.name + "\" name=\"" + shown + "\" model=\"" + model + "\"";
            if (ExtraText(node, "sound", &sound)) {
                if (!FileName(sound)) return lv->Fail(label, "extras.sound is not a sound file name");
                lv->needBase.insert("sounds/" + sound);
                def += " pickup_sound=\"" + sound + "\"";
            }
            // A lock matters only to a key. A missing type, or "item", gives a plain item without
            // a type attribute.
            if (ExtraText(node, "type", &type) && Lower(type) == "key") {
                if (Extra(node, "lock") && !ExtraNumber(node, "lock", &lock)) return lv->Fail(label, "extras.lock is not a number");
                if (lock < 0 || lock > 1e6 || lock != std::floor(lock)) return lv->Fail(label, "the lock is not a whole number from 0");
                def += " type=\"key\" lock=\"" + std::to_string((i32)lock) + "\"";
            } else if (!type.empty() && Lower(type) != "item") {
                return lv->Fail(label, "extras.type is neither key nor item");
            }
            lv->defs.push_back(def + "/>");
        }
        area.others.push_back("<pickup" + attrs + " item=\"" + n.name + "\"/>");
    } else if (n.kind == kActor) {
        std::string animation, dialogue;
        std::string e = "<actor" + attrs;
        if (skinned && !Extra(node, "animation")) {
            // Formed from the same name as the character's model file, and not entered in
            // needBase, unlike an animation named in the extras.
            e += " animation=\"" + SafeName(n.name) + "_idle.anm\"";
        } else if (ExtraText(node, "animation", &animation)) {
            if (!FileName(animation)) return lv->Fail(label, "extras.animation is not an animation file name");
            lv->needBase.insert("animations/" + animation);
            e += " animation=\"" + animation + "\"";
        }
        // Without extras.dialogue the file is the actor's name with .dlg. Either way it goes into
        // needBase, so a missing dialogue file ends the import in CopyBase.
        if (!ExtraText(node, "dialogue", &dialogue)) dialogue = SafeName(n.name) + ".dlg";
        if (!FileName(dialogue)) return lv->Fail(label, "extras.dialogue is not a dialogue file name");
        lv->needBase.insert("dialogues/" + dialogue);
        area.others.push_back(e + " dialogue=\"" + dialogue + "\"/>");
    }
    return true;
}

// Reduces a glTF light to a position, a radius and a brightness; colour, intensity and direction
// are not carried over.
bool BuildLight(Level* lv, i32 walkIndex) {
    const tinygltf::Model& m = GltfFile(lv->session);
    LevelNode& n = lv->nodes[walkIndex];
    const tinygltf::Node& node = m.nodes[n.index];
    std::string label = lv->Label(walkIndex);
    const tinygltf::Value& ext = node.extensions.at("KHR_lights_punctual");
    // A missing or non-numeric index becomes -1 and fails the range check with the other bad ones.
    i32 index = ext.Has("light") && ext.Get("light").IsNumber() ? ext.Get("light").GetNumberAsInt() : -1;
    if (index < 0 || index >= (i32)m.lights.size()) return lv->Fail(label, "names a light that does not exist");
    const tinygltf::Light& light = m.lights[index];
    if (light.type != "point") GltfWarn(lv->session, label, light.type + " light drawn as a point light");
    // The radius is extras.radius if given, else the light's range, else 5. With a range of 8 and
    // no extras it is 8, without a warning.
    double radius = light.range > 0 ? light.range : 5, brightness = 0.5;
    if (!ExtraNumber(node, "radius", &radius) && !(light.range > 0))
        GltfWarn(lv->session, label, "light without a range or extras.radius; radius 5");
    if (!ExtraNumber(node, "brightness", &brightness)) GltfWarn(lv->session, label, "light without extras.brightness; 0.5");
    if (!(radius > 0) || radius > 1e5) return lv->Fail(label, "the light's radius is not a positive number");
    if (!(brightness >= 0) || brightness > 1e4) return lv->Fail(label, "the light's brightness is not a number from 0");
    // Only the translation is checked, because a light uses nothing else of its matrix.
    for (int i = 12; i < 15; i++)
        if (!std::isfinite(n.world[i]) || std::fabs(n.world[i]) > 1e6) return lv->Fail(label, "the light lies too far away");
    Vec p = GamePoint(Translation(n.world));
    std::string e = "<light x=\"" + Num(p[0]) + "\" y=\"" + Num(p[1]) + "\" z=\"" + Num(p[2]) + "\" radius=\"" + Num(radius) +
                    "\" brightness=\"" + Num(brightness) + "\"";
    // An absent flag leaves its attribute out, while one given as 0 is written as 0.
    for (const char* flag : {"shadow", "flare", "flicker"}) {
        double v = 0;
        if (Extra(node, flag) && (!ExtraNumber(node, flag, &v) || v < 0 || v > 255 || v != std::floor(v)))
            return lv->Fail(label, std::string("extras.") + flag + " is not a whole number from 0 to 255");
        if (Extra(node, flag)) e += std::string(" ") + flag + "=\"" + std::to_string((i32)v) + "\"";
    }
    lv->areas[AreaOf(lv, walkIndex)].others.push_back(e + "/>");
    return true;
}

// Turns one quad into two portal elements, one in each area it joins, with opposite turning
// senses. It looks areas up by name and treats number 0 as the root, so all areas must be built
// and numbered beforehand.
bool BuildPortal(Level* lv, i32 walkIndex) {
    LevelNode& n = lv->nodes[walkIndex];
    std::string label = lv->Label(walkIndex);
    // "portal:hall:cellar" gives the name "hall" and one field, "cellar".
    if (n.fields.size() != 1) return lv->Fail(label, "a portal is named portal:AREA:AREA");
    i32 ends[2] = {-1, -1};
    for (i32 a = 0; a < (i32)lv->areas.size(); a++) {
        if (Lower(lv->areas[a].name) == Lower(n.name)) ends[0] = a;
        if (Lower(lv->areas[a].name) == Lower(n.fields[0])) ends[1] = a;
    }
    if (ends[0] < 0 || ends[1] < 0) return lv->Fail(label, "names an area that does not exist");
    if (ends[0] == ends[1]) return lv->Fail(label, "joins an area to itself");
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int32_t, 3>> tris;
    if (!GltfNodeGeometry(lv->session, n.index, n.world.data(), &points, &tris)) return false;
    // The two triangles of a quad name six corners; merging equal positions leaves four. The first
    // one stored is the first vertex of the first triangle, which the ordering below relies on.
    std::vector<Vec> corners;
    for (const auto& t : tris)
        for (int c = 0; c < 3; c++) {
            Vec p{points[t[c]][0], points[t[c]][1], points[t[c]][2]};
            bool known = false;
            for (const Vec& q : corners)
                known = known || (std::fabs(q[0] - p[0]) < 1e-6 && std::fabs(q[1] - p[1]) < 1e-6 && std::fabs(q[2] - p[2]) < 1e-6);
            if (!known) corners.push_back(p);
        }
    // Has to come before the first triangle is read.
    if (corners.size() != 4 || tris.empty()) return lv->Fail(label, "a portal's mesh must be one quad (four corners)");
    // Round the middle in the turning sense of the first triangle, from the first corner.
    const auto &a = points[tris[0][0]], &b = points[tris[0][1]], &c = points[tris[0][2]];
    Vec e1{b[0] - (double)a[0], b[1] - (double)a[1], b[2] - (double)a[2]}, e2{c[0] - (double)a[0], c[1] - (double)a[1], c[2] - (double)a[2]};
    Vec nrm{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    Vec mid{0, 0, 0};
    for (const Vec& q : corners)
        for (int k = 0; k < 3; k++) mid[k] += q[k] / 4;
    Vec u{corners[0][0] - mid[0], corners[0][1] - mid[1], corners[0][2] - mid[2]};
    // The normal crossed with u: in the quad's plane and square to u, so angles from u towards v
    // grow in the triangle's turning sense. As nrm is not a unit vector, v may be longer or
    // shorter than u; that stretches the angles but keeps the corners' order round the middle.
    Vec v{nrm[1] * u[2] - nrm[2] * u[1], nrm[2] * u[0] - nrm[0] * u[2], nrm[0] * u[1] - nrm[1] * u[0]};
    std::vector<std::pair<double, i32>> order;
    for (i32 i = 0; i < 4; i++) {
        Vec d{corners[i][0] - mid[0], corners[i][1] - mid[1], corners[i][2] - mid[2]};
        double angle = std::atan2(d[0] * v[0] + d[1] * v[1] + d[2] * v[2], d[0] * u[0] + d[1] * u[1] + d[2] * u[2]);
        // atan2 gives -π to π. A corner at -90 degrees becomes 270 and so comes after those at 90
        // and 180.
        if (angle < 0) angle += 2 * kPi;
        // The first corner lies at angle 0, where rounding could tip it just below zero and,
        // through the line above, to the very end. Any negative number keeps it first.
        if (i == 0) angle = -1;
        order.push_back({angle, i});
    }
    std::sort(order.begin(), order.end());
    Vec q[4];
    for (i32 i = 0; i < 4; i++) q[i] = corners[order[i].second];
    Vec qn{(q[1][1] - q[0][1]) * (q[2][2] - q[0][2]) - (q[1][2] - q[0][2]) * (q[2][1] - q[0][1]),
           (q[1][2] - q[0][2]) * (q[2][0] - q[0][0]) - (q[1][0] - q[0][0]) * (q[2][2] - q[0][2]),
           (q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) - (q[1][1] - q[0][1]) * (q[2][0] - q[0][0])};
    // The squared length is compared, so the limit for the normal itself is a millionth. Without a
    // normal the facing test below would have nothing to go by.
    if (!(qn[0] * qn[0] + qn[1] * qn[1] + qn[2] * qn[2] > 1e-12)) return lv->Fail(label, "the portal's quad has no area");
    // Open unless extras.closed is true or a number other than 0; values of other types leave it
    // open.
    bool closed = false;
    const tinygltf::Node& node = GltfFile(lv->session).nodes[n.index];
    if (const tinygltf::Value* cv = Extra(node, "closed")) closed = (cv->IsBool() && cv->Get<bool>()) || (cv->IsNumber() && cv->GetNumberAsDouble() != 0);
    // Each face lies in its area and faces into it: a room by the middle of its volume,
    // the root area by being the other side of its room.
    auto facing = [&](i32 area, i32 other) {
        // For a quad at x = 4 with its normal along +x and a room from x = 4 to 10, the room's
        // middle is at 7 and side is positive, so the room takes the quad as it is. The root
        // borrows the same room, wants a negative side, and gets the quad reversed. Its own middle
        // would not do, since the root may surround the room.
        const AreaInfo& r = area == 0 ? lv->areas[other] : lv->areas[area];
        double side = 0;
        for (int k = 0; k < 3; k++) side += qn[k] * ((r.lo[k] + r.hi[k]) * 0.5 - mid[k]);
        return area == 0 ? side < 0 : side > 0;
    };
    for (i32 e = 0; e < 2; e++) {
        i32 area = ends[e], other = ends[1 - e];
        Vec c4[4] = {q[0], q[1], q[2], q[3]};
        // Swapping the second and fourth corners reverses the turning sense and keeps the first
        // corner in place.
        if (!facing(area, other)) c4[1] = q[3], c4[3] = q[1];
        std::string s = "<portal points=\"";
        for (i32 i = 0; i < 4; i++) s += (i ? " " : "") + Num(c4[i][0]) + "," + Num(c4[i][1]) + "," + Num(c4[i][2]);
        s += closed ? "\" closed=\"1\"/>" : "\"/>";
        lv->areas[area].others.push_back(s);
    }
    return true;
}

// Fails only when the file cannot be opened; an empty file gives no bytes and succeeds.
bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes what is inside area a and then its rooms, each nested in its parent. The element of a
// itself is the caller's: ImportLevel writes the scene element round the root.
void RoomXml(const Level* lv, i32 a, const std::string& indent, std::string* out) {
    const AreaInfo& r = lv->areas[a];
    for (const std::string& s : r.statics) *out += indent + s + "\n";
    for (const std::string& s : r.others) *out += indent + s + "\n";
    // The rooms are in ascending order, so the recursion meets them in the depth-first order in
    // which they are numbered.
    for (i32 child : r.rooms) {
        const AreaInfo& c = lv->areas[child];
        *out += indent + "<!-- " + c.name + " -->\n";
        *out += indent + "<room box=\"" + Num(c.lo[0]) + "," + Num(c.lo[1]) + "," + Num(c.lo[2]) + " " + Num(c.hi[0]) + "," +
                Num(c.hi[1]) + "," + Num(c.hi[2]) + "\" bsp_node=\"" + std::to_string(c.bspFirst) + "\">\n";
        RoomXml(lv, child, indent + "  ", out);
        *out += indent + "</room>\n";
    }
}

// Paths relative to the data directory, each with its content; gathered in memory and handed over
// for writing together.
typedef std::vector<std::pair<std::string, std::vector<uint8_t>>> FileList;

bool AddText(FileList* files, const std::string& name, const std::string& text) {
    files->push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    return true;
}

// Files the level names but does not hold, and what every start needs, from --base.
bool CopyBase(Level* lv, FileList* files) {
    // Files made from the level itself. CopyBase therefore has to run after those have been added
    // to the list.
    std::set<std::string> written;
    for (const auto& f : *files) written.insert(f.first);
    std::set<std::string> copy = lv->needBase;
    // A level that names no outside file can do without a base; one that does fails with the first
    // such name.
    if (lv->options->base.empty()) {
        if (!copy.empty()) return lv->Fail(*copy.begin(), "is named by the level but not in it (give --base DIR to take it from there)");
        GltfWarn(lv->session, "--base", "not given: the data directory has no fonts, sky or built-in sounds of its own");
        return true;
    }
    fs::path base(lv->options->base);
    // Passing this makes the filesystem calls report trouble here instead of throwing.
    std::error_code error;
    if (!fs::is_directory(base, error)) return lv->Fail(base.string(), "is not a directory");
    for (const char* dir : {"fonts", "sounds", "dialogues", "animations"}) {
        if (!fs::is_directory(base / dir, error)) continue;
        // Files directly in the folder; subfolders are not entered.
        for (const auto& entry : fs::directory_iterator(base / dir, error))
            if (entry.is_regular_file(error)) copy.insert(std::string(dir) + "/" + entry.path().filename().string());
    }
    // Not in needBase, so a base lacking one of these causes a warning and not a failure.
    for (const char* tex : {"sky_night01.png", "sky_night02.png", "sky_night03.png", "sky_night04.png", "sky_night05.png",
                            "sky_night06.png", "corona@a.png"})
        copy.insert(std::string("textures/") + tex);
    // The textures of the models taken from the base.
    for (const std::string& name : std::set<std::string>(copy)) {
        // The loop runs over a snapshot of the set, because texture names are inserted into the
        // set itself further down.
        if (name.compare(0, 7, "models/") != 0) continue;
        std::ifstream in(base / name);
        std::string line;
        // -1 until the SUBSETS line has been read, then the number of subset lines still to come.
        long subsets = -1;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (subsets < 0) {
                // The first line that is neither empty nor a comment has to be the subset count;
                // otherwise no textures are taken from this model.
                if (sscanf(line.c_str(), "SUBSETS %ld", &subsets) != 1) break;
                continue;
            }
            if (line.compare(0, 10, "COLLIDERS ") == 0 || line.compare(0, 10, "OCCLUDERS ") == 0 || line.compare(0, 10, "TRIANGLES ") == 0 ||
                line.compare(0, 7, "POINTS ") == 0 || line.compare(0, 4, "UVS ") == 0 || line.compare(0, 8, "WEIGHTS ") == 0)
                continue;
            // After "SUBSETS 2" the next two subset lines give a texture each and the third ends
            // the reading. The section lines skipped above do not count.
            if (subsets-- <= 0) break;
            // The texture is the first word; a line without a space is taken whole.
            std::string texture = line.substr(0, line.find(' '));
            if (FileName(texture) && Lower(texture) != "missing") copy.insert("textures/" + texture);
        }
    }
    for (const std::string& name : copy) {
        if (written.count(name)) continue;  // the level's own file wins
        std::vector<uint8_t> bytes;
        if (!ReadFile(base / name, &bytes)) {
            // A file the level names must exist. One that came along with the base's folders, the
            // sky or a model's textures only causes a warning.
            if (lv->needBase.count(name)) return lv->Fail(name, "is named by the level but is neither in it nor in " + base.string());
            GltfWarn(lv->session, (base / name).string(), "missing; the game needs it");
            continue;
        }
        files->push_back({name, bytes});
    }
    return true;
}

}  // namespace

// Returns 1 when the files were written and 0 after a reported failure. The steps depend on their
// order: walk, move to the start, build and number the areas, write the BSP chains, build
// entities, lights and portals, then gather the files and write them.
int32_t ImportLevel(const LevelOptions& options, ImportResult* result) {
    Level lv;
    lv.options = &options;
    lv.result = result;
    lv.importOptions.input = options.input;
    lv.importOptions.dataDir = options.dataDir;
    lv.importOptions.overwrite = options.overwrite;
    lv.importOptions.name = "level";
    lv.session = GltfOpen(lv.importOptions, result);
    if (!lv.session) return 0;
    // Closes the session on every way out from here, the many early returns included.
    struct Closer {
        GltfSession* s;
        ~Closer() { GltfClose(s); }
    } closer{lv.session};
    const tinygltf::Model& m = GltfFile(lv.session);

    std::vector<i32> roots;
    if (!m.scenes.empty()) {
        // The file's default scene, or the first if it names none.
        i32 scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (scene >= (i32)m.scenes.size()) return lv.Fail("scene", "scene " + std::to_string(scene) + " does not exist");
        roots = m.scenes[scene].nodes;
    } else {
        // Without scenes the roots are the nodes that no other node lists as a child. If all nodes
        // form loops there are none, and the import ends below for want of an area.
        std::vector<bool> child(m.nodes.size(), false);
        for (const tinygltf::Node& n : m.nodes)
            for (int c : n.children)
                if (c >= 0 && c < (i32)child.size()) child[c] = true;
        for (i32 i = 0; i < (i32)m.nodes.size(); i++)
            if (!child[i]) roots.push_back(i);
    }
    // Empty again after each successful root, as Walk removes what it adds.
    std::vector<i32> path;
    for (i32 r : roots)
        if (!Walk(&lv, r, -1, Identity(), &path)) return 0;

    // The player starts at the origin facing +z: the whole level moves so the start is there.
    i32 start = -1;
    for (i32 i = 0; i < (i32)lv.nodes.size(); i++)
        if (lv.nodes[i].kind == kStart) {
            if (start >= 0) return lv.Fail(lv.Label(i), "a second start");
            start = i;
        }
    if (start < 0) {
        GltfWarn(lv.session, "start", "no node or camera named start; the player starts at the file's origin");
    } else {
        bool pure = false;
        // Only the turn about the vertical counts; a tilted start does not tilt the level. An
        // unturned camera has yaw 0 here and a half turn after the next step, so what it saw along
        // -z ends up along +z.
        double yaw = YawOf(lv.nodes[start].world, &pure);
        // A camera looks along its -z; the player along +z.
        if (m.nodes[lv.nodes[start].index].camera >= 0) yaw += kPi;
        Vec t = Translation(lv.nodes[start].world);
        // A start already in place leaves the matrices untouched, without rounding from a needless
        // product.
        bool moved = t[0] != 0 || t[1] != 0 || t[2] != 0 || std::fabs(yaw) > 1e-12;
        if (moved) {
            Mat4 back = Identity();
            back[12] = -t[0], back[13] = -t[1], back[14] = -t[2];
            // First the move, then the turn. The other way round the level would turn about the
            // file's origin, and the start would miss the new one unless it lay there already.
            Mat4 level = Multiply(YawMatrix(-yaw, Vec{0, 0, 0}), back);
            for (LevelNode& n : lv.nodes) n.world = Multiply(level, n.world);
        }
    }

    // Areas first (everything else is placed in them), the first without an area above it
    // the root; the others nest in the area above them, else in the root.
    for (i32 i = 0; i < (i32)lv.nodes.size(); i++)
        if (lv.nodes[i].kind == kArea && !BuildArea(&lv, i)) return 0;
    if (lv.areas.empty()) return lv.Fail("scene", "has no area (a node named area:NAME with a mesh for its volume)");
    // Depth-first numbering, as the scene file numbers its rooms: the root first.
    {
        // In the provisional numbers that BuildArea gave out; -1 means no area above.
        std::vector<i32> parentOf(lv.areas.size(), -1);
        i32 root = -1;
        for (i32 a = 0; a < (i32)lv.areas.size(); a++) {
            for (i32 p = lv.nodes[lv.areas[a].node].parent; p >= 0; p = lv.nodes[p].parent)
                if (lv.nodes[p].kind == kArea) {
                    parentOf[a] = lv.nodes[p].area;
                    break;
                }
            // Walk lists ancestors first, so the first area in the list can have no area above it,
            // and a root is found.
            if (parentOf[a] < 0 && root < 0) root = a;
        }
        for (i32 a = 0; a < (i32)lv.areas.size(); a++)
            if (a != root && parentOf[a] < 0) parentOf[a] = root;
        std::vector<i32> order;
        std::vector<i32> stack{root};
        while (!stack.empty()) {
            i32 a = stack.back();
            stack.pop_back();
            order.push_back(a);
            // The children go onto the stack in reverse, so that the first is popped first and its
            // whole subtree is numbered before the next child.
            std::vector<i32> kids;
            for (i32 b = 0; b < (i32)lv.areas.size(); b++)
                if (parentOf[b] == a) kids.push_back(b);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
        // The inverse of `order`: from a provisional number to the final one.
        std::vector<i32> newIndex(lv.areas.size());
        for (i32 k = 0; k < (i32)order.size(); k++) newIndex[order[k]] = k;
        std::vector<AreaInfo> sorted;
        for (i32 a : order) sorted.push_back(lv.areas[a]);
        for (i32 k = 0; k < (i32)sorted.size(); k++) {
            i32 old = order[k];
            sorted[k].parentArea = parentOf[old] < 0 ? -1 : newIndex[parentOf[old]];
            // Going through k in rising order keeps each list of rooms sorted, as RoomXml needs.
            if (sorted[k].parentArea >= 0) sorted[sorted[k].parentArea].rooms.push_back(k);
            // AreaOf reads this number, and a stale one would put entities into the wrong room.
            lv.nodes[sorted[k].node].area = k;
        }
        lv.areas = sorted;
        // Parents have the smaller numbers, so a parent's depth is known by the time its rooms ask
        // for it.
        for (AreaInfo& a : lv.areas) a.depth = a.parentArea < 0 ? 0 : lv.areas[a.parentArea].depth + 1;
    }
    // The BSP tree: one chain of planes per room; in front of every one is inside.
    std::string bsp = "# imported from " + fs::path(options.input).filename().string() +
                      " by gloamwick-import --level: one chain of planes per room (the root area is never walked)\n";
    std::string planes, nodes;
    i32 count = 0;
    // Starts after the root, whose planes are left out. Plane numbers run on from room to room.
    for (i32 a = 1; a < (i32)lv.areas.size(); a++) {
        AreaInfo& r = lv.areas[a];
        r.bspFirst = count;
        for (size_t i = 0; i < r.planes.size(); i++) {
            const Plane& p = r.planes[i];
            planes += Num(p.n[0]) + " " + Num(p.n[1]) + " " + Num(p.n[2]) + " " + Num(p.d) + "\n";
            // The node's number, which is also its plane's, then the next node of the chain or 0
            // at its end, then 0. A first room of six planes gives "0 1 0" to "5 0 0", and the
            // second begins with "6 7 0" if it has more than one plane.
            nodes += std::to_string(count) + " " + std::to_string(i + 1 < r.planes.size() ? count + 1 : 0) + " 0\n";
            count++;
        }
    }
    bsp += "PLANES " + std::to_string(count) + "\nNODES " + std::to_string(count) + "\n" + planes + nodes;

    // Groups, areas, parts and the start are passed over: the areas are done, and the parts are
    // picked up by their entities.
    for (i32 i = 0; i < (i32)lv.nodes.size(); i++) {
        Kind k = lv.nodes[i].kind;
        bool ok = true;
        if (IsEntity(k)) ok = BuildEntity(&lv, i);
        else if (k == kLight) ok = BuildLight(&lv, i);
        else if (k == kPortal) ok = BuildPortal(&lv, i);
        if (!ok) return 0;
    }
    // Animations reach the game through skinned actors; with none, they are left out.
    if (!m.animations.empty() && lv.characterFiles.empty())
        GltfWarn(lv.session, "animations",
                 std::to_string(m.animations.size()) + " left out (no actor has a skin; actors name their animation files)");

    // Has to follow the loop above, in which EntityModel adds the meshes to the session.
    FileList files;
    if (!GltfModelFiles(lv.session, &files)) return 0;
    const AreaInfo& root = lv.areas[0];
    std::string scene = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- imported from " +
                        fs::path(options.input).filename().string() + " by gloamwick-import --level -->\n";
    // The root area becomes the scene element itself, with a box but no bsp_node.
    scene += "<scene bsp=\"world.bsp\" box=\"" + Num(root.lo[0]) + "," + Num(root.lo[1]) + "," + Num(root.lo[2]) + " " +
             Num(root.hi[0]) + "," + Num(root.hi[1]) + "," + Num(root.hi[2]) + "\">\n";
    RoomXml(&lv, 0, "  ", &scene);
    scene += "</scene>\n";
    std::string defs = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- the items of " +
                       fs::path(options.input).filename().string() + ", imported by gloamwick-import --level -->\n<defs>\n";
    for (const std::string& d : lv.defs) defs += "  " + d + "\n";
    defs += "</defs>\n";
    AddText(&files, "scene.xml", scene);
    AddText(&files, "world.bsp", bsp);
    AddText(&files, "defs.xml", defs);
    for (const auto& [path, bytes] : lv.characterFiles) files.push_back({path, bytes});
    // Last of the additions, so that a file already in the list is not replaced by the base's.
    if (!CopyBase(&lv, &files)) return 0;
    fs::path target(options.dataDir);
    std::error_code error;
    // Only scene.xml is looked for as the sign of an earlier level in the target directory.
    if (fs::exists(target / "scene.xml", error) && !options.overwrite)
        return lv.Fail((target / "scene.xml").string(), "already exists (--overwrite replaces it)");
    // Writing is left to the end, so the failures above are met before this list of files is
    // handed over.
    return GltfWriteFiles(lv.session, files) ? 1 : 0;
}
