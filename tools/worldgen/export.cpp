// The demo world as one glTF level: the built data directory (scene.xml, defs.xml, the
// models and textures) read back and written by the level naming convention of
// gloamwick-import --level, so that importing the file gives the world again.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "gltf_writer.h"
#include "worldgen.h"

namespace {

// Reads a data directory's XML back and builds one glTF document from it in memory, written out at
// the very end. Tags flattens the XML into a list of elements, and ExportGltf walks that list with
// a stack of open areas, hanging each entity under the innermost one. Exporter carries the
// document through the helpers together with caches, so that a texture or model used many times is
// converted once. Portals are only collected during the walk and paired after it, because the
// second face may belong to an area not read yet. Failures go to Fail, and the code after such a
// call relies on it not returning.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string comment;  // the comment just before it
    bool closing = false, empty = false;
};

// The scene files the builder writes: one tag after another, attributes in double
// quotes, comments between them.
std::vector<Element> Tags(const std::string& text) {
    std::vector<Element> out;
    std::string comment;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        // Comments are taken out first, up to their own end mark, because their text may hold a >
        // that would otherwise end a tag. Of several comments in a row, the last one is kept.
        if (text.compare(at, 4, "<!--") == 0) {
            size_t end = text.find("-->", at);
            if (end == std::string::npos) break;
            comment = text.substr(at + 4, end - at - 4);
            at = end + 3;
            continue;
        }
        // The first > ends the tag, so attribute values must not contain one. Entities are not
        // decoded either; values come back as they stand in the file.
        size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        std::string tag = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag[0] == '?') continue;
        Element e;
        if (tag[0] == '/') {
            e.closing = true;
            tag = tag.substr(1);
        }
        // The slash is dropped before the name is read, or a tag without attributes would keep it
        // as part of its name.
        if (!tag.empty() && tag.back() == '/') {
            e.empty = true;
            tag.pop_back();
        }
        size_t p = 0;
        while (p < tag.size() && !isspace((unsigned char)tag[p])) p++;
        e.name = tag.substr(0, p);
        while (p < tag.size()) {
            while (p < tag.size() && isspace((unsigned char)tag[p])) p++;
            size_t eq = tag.find('=', p);
            if (eq == std::string::npos) break;
            // When no opening quote is found, q1 takes npos directly: npos + 1 would wrap to 0 and
            // search from the start of the tag. The single test of q1 below therefore covers both
            // quotes.
            size_t q0 = tag.find('"', eq), q1 = q0 == std::string::npos ? q0 : tag.find('"', q0 + 1);
            if (q1 == std::string::npos) break;
            // The key is everything from p up to the equals sign, so a blank before that sign
            // would become part of the key. A repeated attribute overwrites the earlier one.
            e.attributes[tag.substr(p, eq - p)] = tag.substr(q0 + 1, q1 - q0 - 1);
            p = q1 + 1;
        }
        // Strip the blanks round a comment's text: it names the room that follows.
        size_t b = comment.find_first_not_of(' '), l = comment.find_last_not_of(' ');
        e.comment = b == std::string::npos ? "" : comment.substr(b, l - b + 1);
        // Cleared so that a comment belongs to the next element only, even if that is a closing
        // tag.
        comment.clear();
        out.push_back(e);
    }
    return out;
}

// A missing attribute gives the fallback, but one that is present must be a number to its last
// character: "1.5" passes, "1.5m" and an empty value fail.
float Float(const Element& e, const char* key, float fallback = 0) {
    auto it = e.attributes.find(key);
    if (it == e.attributes.end()) return fallback;
    char* end = nullptr;
    float v = strtof(it->second.c_str(), &end);
    if (it->second.empty() || *end) Fail("export: bad number %s=\"%s\" in <%s>", key, it->second.c_str(), e.name.c_str());
    return v;
}

// A missing attribute and an empty one look the same here; where the difference matters, as for a
// light's flags, the callers ask the attributes map itself.
std::string Text(const Element& e, const char* key) {
    auto it = e.attributes.find(key);
    return it == e.attributes.end() ? "" : it->second;
}

// Opened as binary because texture images are read through here too, and their bytes must come
// through unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("export: cannot read %s", path.c_str());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Exporter {
    std::string dir;
    GltfDocument doc;
    // Texture file name to index in doc.materials.
    std::map<std::string, int32_t> materials;
    std::map<std::string, GltfModelCache> models;
};

// Called back by GltfAddModelMeshes for a model's textures, with the Exporter passed through user.
// The first request for a texture embeds its file and adds a material; later ones return the
// stored index, so the image is not embedded twice.
int32_t MaterialOf(GltfDocument* doc, const std::string& texture, void* user) {
    Exporter* ex = (Exporter*)user;
    auto it = ex->materials.find(texture);
    if (it != ex->materials.end()) return it->second;
    std::string bytes = ReadAll(ex->dir + "/textures/" + texture);
    doc->images.push_back(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    GltfMaterialOut m;
    // The name stops at the first dot or @, so textures that differ only in their flags get the
    // same material name. The extras below keep the full file name, which tells them apart.
    m.name = texture.substr(0, texture.find_first_of(".@"));
    m.image = (int32_t)doc->images.size() - 1;
    size_t at = texture.find('@');
    std::string flags = at == std::string::npos ? "" : texture.substr(at, texture.find('.', at) - at);
    m.doubleSided = flags.find('d') != std::string::npos;
    m.blend = flags.find('a') != std::string::npos || flags.find('t') != std::string::npos;
    m.extras = "{\"texture\":" + JsonString(texture) + "}";
    doc->materials.push_back(m);
    return ex->materials[texture] = (int32_t)doc->materials.size() - 1;
}

// Converts a model file on its first use and answers from the cache afterwards. The returned
// reference stays valid while more models are added, because a std::map does not move its entries.
const GltfModelCache& Model(Exporter* ex, const std::string& file) {
    auto it = ex->models.find(file);
    if (it != ex->models.end()) return it->second;
    GameModel model;
    std::string error;
    if (!ReadGameModel(ex->dir + "/models/" + file, &model, &error)) Fail("export: %s", error.c_str());
    if (model.weights) Fail("export: %s is skinned; characters are named, not exported", file.c_str());
    GltfModelCache cache;
    std::string stem = file.substr(0, file.rfind('.'));
    if (!GltfAddModelMeshes(&ex->doc, stem, model, MaterialOf, ex, &cache)) Fail("export: %s has no points", file.c_str());
    // The assignment yields the entry inside the map, so the reference returned is not to the
    // local cache.
    return ex->models[file] = cache;
}

// A node placed as the scene places an entity: the game's (x, y, z) is glTF's (-x, -y, z)
// and its yaw a turn about glTF's +y.
void Place(GltfNodeOut* node, const Element& e) {
    // Negating two axes is a half turn about z, not a mirroring, so triangles keep their winding.
    // BoxMesh, the lights and the portals turn their coordinates in the same way and must stay in
    // step with this.
    node->translation[0] = -(double)Float(e, "x");
    node->translation[1] = -(double)Float(e, "y");
    node->translation[2] = (double)Float(e, "z");
    double yaw = (double)Float(e, "yaw") * 3.14159265358979323846 / 180.0;
    // A quaternion about y holds the sine and cosine of half the angle: a yaw of 90 degrees gives
    // about 0.7071 for both. With a yaw of 0 the node keeps its default rotation.
    if (yaw != 0) {
        node->rotation[1] = std::sin(yaw / 2);
        node->rotation[3] = std::cos(yaw / 2);
    }
}

// Callers keep the index rather than a reference, since a later push_back may move all the nodes.
int32_t AddNode(GltfDocument* doc, const GltfNodeOut& node) {
    doc->nodes.push_back(node);
    return (int32_t)doc->nodes.size() - 1;
}

// Adds the box as a mesh and returns its index. The text is two corners, low then high, as in
// "0,0,0 4,3,5"; anything with fewer than six numbers fails.
int32_t BoxMesh(GltfDocument* doc, const std::string& name, const std::string& box) {
    float v[6];
    if (sscanf(box.c_str(), "%f,%f,%f %f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        Fail("export: bad box \"%s\"", box.c_str());
    GltfMeshOut mesh;
    mesh.name = name;
    // The bits of k choose the corner: bit 0 is high x, bit 1 high y and bit 2 high z. Corner 5 is
    // thus high x, low y, high z. The face table below depends on this numbering.
    for (int k = 0; k < 8; k++) {
        mesh.positions.push_back(-(k & 1 ? v[3] : v[0]));
        mesh.positions.push_back(-(k & 2 ? v[4] : v[1]));
        mesh.positions.push_back(k & 4 ? v[5] : v[2]);
    }
    // The faces in the order of the builder's planes: x low, x high, y low, y high, z low, z high.
    const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    // Each face is cut along the diagonal from its first corner to its third: {0, 2, 6, 4} becomes
    // 0, 2, 6 and 0, 6, 4. Six faces make 36 indices over the eight shared corners.
    GltfPrimitive prim;
    for (const auto& f : faces)
        for (uint32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) prim.indices.push_back(i);
    mesh.primitives.push_back(prim);
    doc->meshes.push_back(mesh);
    return (int32_t)doc->meshes.size() - 1;
}

struct PortalSource {
    // A position in areaNodes and areaNames, not a node index.
    int32_t area;
    float c[4][3];
    bool closed;
    bool used = false;
};

// Filled by position from defs.xml in ExportGltf, so the order of the fields must match the order
// of the values there. lock stays text until a pickup writes it as a number.
struct ItemSource2 {
    std::string name, model, sound, type, lock;
};

}  // namespace

void ExportGltf(const std::string& dataDir, const std::string& outPath) {
    Exporter ex;
    ex.dir = dataDir;
    // Read before the scene, because a pickup there gives only an item's key and the rest is
    // looked up here.
    std::map<std::string, ItemSource2> items;
    for (const Element& e : Tags(ReadAll(dataDir + "/defs.xml")))
        if (e.name == "item" && !e.closing)
            items[Text(e, "key")] = ItemSource2{Text(e, "name"), Text(e, "model"), Text(e, "pickup_sound"), Text(e, "type"), Text(e, "lock")};

    std::vector<int32_t> areaNodes;   // node of each area, in scene order
    std::vector<std::string> areaNames;
    std::vector<int32_t> stack;       // areas open at this point
    std::vector<PortalSource> portals;
    int32_t doors = 0, lights = 0;
    // The parent is looked up afresh on each call, after the argument's own node has been added,
    // so growth of the node list does no harm. An area must be open.
    auto child = [&](int32_t node) { ex.doc.nodes[areaNodes[stack.back()]].children.push_back(node); };
    for (const Element& e : Tags(ReadAll(dataDir + "/scene.xml"))) {
        if (e.closing) {
            // Only the end of a room closes an area. The scene's own area stays on the stack to
            // the end of the list.
            if (e.name == "room" && !stack.empty()) stack.pop_back();
            continue;
        }
        if (e.name == "scene" || e.name == "room") {
            std::string name = e.name == "scene" ? "courtyard" : e.comment;
            // A colon separates the parts of node names such as portal:A:B, so an area name must
            // not hold one. A second area commented "Great hall" contains a blank and becomes
            // "room1".
            if (name.empty() || name.find_first_of(" :") != std::string::npos) name = "room" + std::to_string(areaNodes.size());
            GltfNodeOut n;
            n.name = "area:" + name;
            n.mesh = BoxMesh(&ex.doc, "volume_" + name, Text(e, "box"));
            int32_t index = AddNode(&ex.doc, n);
            // Linked before it is pushed, since child takes the top of the stack as the parent;
            // the other way round the area would become its own child.
            if (stack.empty()) ex.doc.roots.push_back(index);
            else child(index);
            stack.push_back((int32_t)areaNodes.size());
            areaNodes.push_back(index);
            areaNames.push_back(name);
            continue;
        }
        if (stack.empty()) continue;
        if (e.name == "static" || e.name == "object" || e.name == "door" || e.name == "pickup") {
            std::string file = Text(e, "model");
            int32_t index = GltfAddModelNode(&ex.doc, file.substr(0, file.rfind('.')), Model(&ex, file));
            // This reference holds only until another node is added. Nothing below adds one before
            // the block ends, and child needs just the index.
            GltfNodeOut& n = ex.doc.nodes[index];
            Place(&n, e);
            if (e.name == "object") n.name = "object:" + n.name;
            if (e.name == "door") {
                n.name = "door:door" + std::to_string(++doors);
                // Going through atoi makes the value a plain JSON number; a door without a lock
                // gets 0.
                n.extras = "{\"lock\":" + std::to_string(atoi(Text(e, "lock").c_str())) + "}";
            }
            if (e.name == "pickup") {
                std::string key = Text(e, "item");
                auto it = items.find(key);
                if (it == items.end()) Fail("export: pickup of unknown item %s", key.c_str());
                n.name = "item:" + key;
                n.extras = "{\"name\":" + JsonString(it->second.name);
                if (!it->second.sound.empty()) n.extras += ",\"sound\":" + JsonString(it->second.sound);
                if (it->second.type == "key") n.extras += ",\"type\":\"key\",\"lock\":" + std::to_string(atoi(it->second.lock.c_str()));
                n.extras += "}";
                // The node carries the pickup's mesh and its extras name no model, so a different
                // model in defs.xml would be lost without notice.
                if (it->second.model != file) Fail("export: item %s shows another model than its pickup", key.c_str());
            }
            child(index);
        } else if (e.name == "actor") {
            GltfNodeOut n;
            std::string model = Text(e, "model");
            n.name = "actor:" + model.substr(0, model.rfind('.'));
            Place(&n, e);
            // An actor gets no mesh, only the names of its files. The animation is left out when
            // empty, while the dialogue is written even then.
            n.extras = "{\"model\":" + JsonString(model);
            if (!Text(e, "animation").empty()) n.extras += ",\"animation\":" + JsonString(Text(e, "animation"));
            n.extras += ",\"dialogue\":" + JsonString(Text(e, "dialogue")) + "}";
            child(AddNode(&ex.doc, n));
        } else if (e.name == "light") {
            GltfLightOut light;
            light.range = Float(e, "radius");
            light.intensity = Float(e, "brightness");
            ex.doc.lights.push_back(light);
            GltfNodeOut n;
            n.name = "light" + std::to_string(++lights);
            n.light = (int32_t)ex.doc.lights.size() - 1;
            n.translation[0] = -(double)Float(e, "x");
            n.translation[1] = -(double)Float(e, "y");
            n.translation[2] = (double)Float(e, "z");
            // The numbers are copied as text, so the extras keep the very digits of scene.xml.
            n.extras = "{\"radius\":" + Text(e, "radius") + ",\"brightness\":" + Text(e, "brightness");
            for (const char* flag : {"shadow", "flare", "flicker"})
                if (e.attributes.count(flag)) n.extras += std::string(",\"") + flag + "\":" + Text(e, flag);
            n.extras += "}";
            child(AddNode(&ex.doc, n));
        } else if (e.name == "portal") {
            PortalSource p;
            p.area = stack.back();
            // The attribute's presence alone decides; its value is not read.
            p.closed = e.attributes.count("closed") != 0;
            std::string s = Text(e, "points");
            if (sscanf(s.c_str(), "%f,%f,%f %f,%f,%f %f,%f,%f %f,%f,%f", &p.c[0][0], &p.c[0][1], &p.c[0][2], &p.c[1][0],
                       &p.c[1][1], &p.c[1][2], &p.c[2][0], &p.c[2][1], &p.c[2][2], &p.c[3][0], &p.c[3][1], &p.c[3][2]) != 12)
                Fail("export: bad portal \"%s\"", s.c_str());
            portals.push_back(p);
        }
    }
    if (areaNodes.empty()) Fail("export: %s/scene.xml has no scene", dataDir.c_str());
    // Every opening's two faces are one quad: the face of the area met first, named with
    // both areas; its partner is the face whose corners it shares.
    for (size_t i = 0; i < portals.size(); i++) {
        PortalSource& p = portals[i];
        if (p.used) continue;
        int32_t partner = -1;
        // Searching forward is enough: an earlier portal has either been paired already or ended
        // the export.
        for (size_t j = i + 1; j < portals.size() && partner < 0; j++) {
            PortalSource& q = portals[j];
            if (q.used || q.area == p.area) continue;
            bool all = true;
            for (int a = 0; a < 4 && all; a++) {
                bool found = false;
                for (int b = 0; b < 4; b++) {
                    float dx = p.c[a][0] - q.c[b][0], dy = p.c[a][1] - q.c[b][1], dz = p.c[a][2] - q.c[b][2];
                    // The bound is on the squared distance, so corners match within 0.01 units.
                    // Each corner of p is compared with all four of q, which lets the partner list
                    // them from another start or in the opposite direction.
                    found = found || dx * dx + dy * dy + dz * dz < 1e-4f;
                }
                all = found;
            }
            if (all) partner = (int32_t)j;
        }
        if (partner < 0) Fail("export: a portal of area %s has no other face", areaNames[p.area].c_str());
        // Only the partner needs the mark, as the outer loop does not come back to p.
        portals[partner].used = true;
        GltfMeshOut mesh;
        mesh.name = "portal" + std::to_string(i);
        for (const auto& c : p.c) {
            mesh.positions.push_back(-c[0]);
            mesh.positions.push_back(-c[1]);
            mesh.positions.push_back(c[2]);
        }
        GltfPrimitive prim;
        prim.indices = {0, 1, 2, 0, 2, 3};
        mesh.primitives.push_back(prim);
        ex.doc.meshes.push_back(mesh);
        GltfNodeOut n;
        n.name = "portal:" + areaNames[p.area] + ":" + areaNames[portals[partner].area];
        n.mesh = (int32_t)ex.doc.meshes.size() - 1;
        if (p.closed) n.extras = "{\"closed\":true}";
        ex.doc.nodes[areaNodes[0]].children.push_back(AddNode(&ex.doc, n));
    }
    // The start goes beside the areas as a root of its own, with the default position and
    // rotation.
    GltfNodeOut start;
    start.name = "start";
    ex.doc.roots.push_back(AddNode(&ex.doc, start));
    // The output path is not touched before this point, so a failure further up leaves an existing
    // file as it was.
    if (!GltfWriteGlb(ex.doc, outPath)) Fail("export: cannot write %s", outPath.c_str());
}
