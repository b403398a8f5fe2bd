// The glTF writer: JSON by hand, every float written so that it reads back as itself,
// the binary chunk holding accessors (4-byte aligned) and the PNG images unchanged.
#include "gltf_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Appends the bytes, then pads with zeros to a multiple of 4. As the buffer starts empty and grows
// only through here, each block begins on a 4-byte boundary: a 5-byte block at offset 0 puts the
// next one at offset 8.
void Append(std::vector<uint8_t>* bin, const void* data, size_t size) {
    const uint8_t* p = (const uint8_t*)data;
    bin->insert(bin->end(), p, p + size);
    while (bin->size() % 4) bin->push_back(0);
}

// The text of the bufferViews array without its brackets, and the number of entries in it, which
// is also the index the next view will get.
struct Views {
    std::string json;
    int32_t count = 0;
};

// The offset has to be taken before Append grows the buffer. The view records the unpadded size,
// so the zeros after it belong to no view. A target of 0 leaves the field out, as is done for
// images. Returns the new view's index.
int32_t AddView(std::vector<uint8_t>* bin, Views* views, const void* data, size_t size, int32_t target) {
    size_t offset = bin->size();
    Append(bin, data, size);
    if (views->count) views->json += ",";
    views->json += "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size);
    if (target) views->json += ",\"target\":" + std::to_string(target);
    views->json += "}";
    return views->count++;
}

// Shortest decimal text that reads back as the same value. 0.1f widened to double is
// 0.10000000149011612, but the float branch accepts "0.1", since strtof turns that into the same
// float.
std::string Double(double v) {
    // A float stays the float's shortest text: a reader's double of it rounds back to it.
    if (std::isfinite(v) && (double)(float)v == v) {
        // Negative zero compares equal to 0 too, so it loses its sign here. Flipping the axes of a
        // model makes such zeros.
        if (v == 0) return "0";
        // Nine significant digits are enough to tell any two floats apart, so a float value
        // returns from this loop.
        for (int p = 1; p <= 9; p++) {
            char t[64];
            snprintf(t, sizeof t, "%.*g", p, v);
            if (strtof(t, nullptr) == (float)v) return t;
        }
    }
    // Doubles that no float can hold come here. Seventeen digits identify any finite double; the
    // loop below looks for a shorter text that does so too.
    char text[64];
    snprintf(text, sizeof text, "%.17g", v);
    // JSON takes exponents, but the shortest exact text is nicer to read.
    for (int p = 1; p <= 17; p++) {
        char t[64];
        snprintf(t, sizeof t, "%.*g", p, v);
        if (strtod(t, nullptr) == v) return t;
    }
    return text;
}

}  // namespace

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // The loop variable must be unsigned: as a signed char, a byte from 0x80 up would be negative
    // and fall into the control character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += (char)c;
        else if (c < 0x20) {
            char t[8];
            snprintf(t, sizeof t, "\\u%04x", c);
            out += t;
        } else out += (char)c;
    }
    return out + "\"";
}

std::string ShortFloat(float v) {
    if (v == 0) return "0";
    for (int decimals = 0; decimals <= 45; decimals++) {
        // The longest text fits: a sign, 39 digits before the point, the point and 45 after it
        // make 86 characters.
        char t[96];
        snprintf(t, sizeof t, "%.*f", decimals, (double)v);
        if (strtof(t, nullptr) == v) return t;
    }
    // Only a NaN gets here, because it never compares equal to what was read back.
    return "0";
}

// Collects the JSON of each array as text while the binary data grows alongside, then joins the
// pieces. Returns 0, with out untouched, if a mesh has no points of its own and shares none, or
// shares those of a mesh that isn't earlier in the list.
int32_t GltfEncodeGlb(const GltfDocument& doc, std::vector<uint8_t>* out) {
    std::vector<uint8_t> bin;
    Views views;
    std::string accessors, meshes;
    int32_t accessorCount = 0;
    // Adds an accessor over a view and returns its index. Accessors are numbered apart from views,
    // because images take views but no accessors. The extra text is pasted in after the type, so
    // it must begin with a comma or be empty.
    auto accessor = [&](int32_t view, int32_t componentType, size_t count, const char* type, const std::string& extra) {
        if (accessorCount) accessors += ",";
        accessors += "{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" + std::to_string(componentType) +
                     ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
        return accessorCount++;
    };
    // Accessor indices for each mesh, with -1 for none. A mesh that shares points copies the
    // numbers, so the points are stored once however many meshes use them.
    std::vector<int32_t> positionOf(doc.meshes.size(), -1), uvOf(doc.meshes.size(), -1);
    for (size_t m = 0; m < doc.meshes.size(); m++) {
        const GltfMeshOut& mesh = doc.meshes[m];
        if (mesh.sharePointsOf >= 0) {
            // The other mesh's accessors must already exist. A chain also works: if mesh 2 shares
            // with 1 and 1 with 0, mesh 1 already holds the numbers of mesh 0.
            if (mesh.sharePointsOf >= (int32_t)m) return 0;
            positionOf[m] = positionOf[mesh.sharePointsOf];
            uvOf[m] = uvOf[mesh.sharePointsOf];
        } else {
            size_t count = mesh.positions.size() / 3;
            if (count == 0) return 0;
            // glTF requires min and max on position accessors. Starting from the infinities lets
            // the first point set both: (0,1,2) and (3,-1,2) give min 0,-1,2 and max 3,1,2.
            float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
            for (size_t i = 0; i < count; i++)
                for (int c = 0; c < 3; c++) {
                    lo[c] = std::fmin(lo[c], mesh.positions[i * 3 + c]);
                    hi[c] = std::fmax(hi[c], mesh.positions[i * 3 + c]);
                }
            // Written through Double so that the bounds read back as exactly the floats stored in
            // the buffer.
            std::string bounds = ",\"min\":[" + Double(lo[0]) + "," + Double(lo[1]) + "," + Double(lo[2]) + "],\"max\":[" +
                                 Double(hi[0]) + "," + Double(hi[1]) + "," + Double(hi[2]) + "]";
            int32_t v = AddView(&bin, &views, mesh.positions.data(), mesh.positions.size() * 4, 34962);
            positionOf[m] = accessor(v, 5126, count, "VEC3", bounds);
            // Texture coordinates are stored only when there is one pair for each point. Otherwise
            // uvOf stays -1 and the primitives get no TEXCOORD_0.
            if (mesh.uvs.size() == count * 2) {
                v = AddView(&bin, &views, mesh.uvs.data(), mesh.uvs.size() * 4, 34962);
                uvOf[m] = accessor(v, 5126, count, "VEC2", "");
            }
        }
        if (m) meshes += ",";
        meshes += "{\"name\":" + JsonString(mesh.name) + ",\"primitives\":[";
        for (size_t p = 0; p < mesh.primitives.size(); p++) {
            const GltfPrimitive& prim = mesh.primitives[p];
            // Each primitive has its own index list, but all of them count into the one set of
            // points of the mesh.
            int32_t v = AddView(&bin, &views, prim.indices.data(), prim.indices.size() * 4, 34963);
            int32_t idx = accessor(v, 5125, prim.indices.size(), "SCALAR", "");
            if (p) meshes += ",";
            meshes += "{\"attributes\":{\"POSITION\":" + std::to_string(positionOf[m]);
            if (uvOf[m] >= 0) meshes += ",\"TEXCOORD_0\":" + std::to_string(uvOf[m]);
            meshes += "},\"indices\":" + std::to_string(idx) + ",\"mode\":4";
            if (prim.material >= 0) meshes += ",\"material\":" + std::to_string(prim.material);
            meshes += "}";
        }
        meshes += "]";
        // Extras are pasted in as they are, here and for materials and nodes, so the caller must
        // supply finished JSON.
        if (!mesh.extras.empty()) meshes += ",\"extras\":" + mesh.extras;
        meshes += "}";
    }
    std::string images, textures, materials;
    for (size_t i = 0; i < doc.images.size(); i++) {
        int32_t v = AddView(&bin, &views, doc.images[i].data(), doc.images[i].size(), 0);
        // Images and textures grow in step, texture i showing image i. That is why a material can
        // use its image number directly as the texture index.
        if (i) images += ",", textures += ",";
        images += "{\"bufferView\":" + std::to_string(v) + ",\"mimeType\":\"image/png\"}";
        textures += "{\"source\":" + std::to_string(i) + ",\"sampler\":0}";
    }
    for (size_t i = 0; i < doc.materials.size(); i++) {
        const GltfMaterialOut& mat = doc.materials[i];
        if (i) materials += ",";
        materials += "{\"name\":" + JsonString(mat.name) + ",\"pbrMetallicRoughness\":{";
        // The comma can be written with the texture because metallicFactor always follows it.
        if (mat.image >= 0) materials += "\"baseColorTexture\":{\"index\":" + std::to_string(mat.image) + "},";
        materials += "\"metallicFactor\":0,\"roughnessFactor\":1}";
        if (mat.doubleSided) materials += ",\"doubleSided\":true";
        if (mat.blend) materials += ",\"alphaMode\":\"BLEND\"";
        if (!mat.extras.empty()) materials += ",\"extras\":" + mat.extras;
        materials += "}";
    }
    std::string nodes;
    for (size_t i = 0; i < doc.nodes.size(); i++) {
        const GltfNodeOut& n = doc.nodes[i];
        if (i) nodes += ",";
        nodes += "{\"name\":" + JsonString(n.name);
        if (n.mesh >= 0) nodes += ",\"mesh\":" + std::to_string(n.mesh);
        // A zero translation and the identity rotation 0,0,0,1 are glTF's defaults, so a node
        // without these fields means the same.
        if (n.translation[0] != 0 || n.translation[1] != 0 || n.translation[2] != 0)
            nodes += ",\"translation\":[" + Double(n.translation[0]) + "," + Double(n.translation[1]) + "," +
                     Double(n.translation[2]) + "]";
        if (n.rotation[0] != 0 || n.rotation[1] != 0 || n.rotation[2] != 0 || n.rotation[3] != 1)
            nodes += ",\"rotation\":[" + Double(n.rotation[0]) + "," + Double(n.rotation[1]) + "," + Double(n.rotation[2]) +
                     "," + Double(n.rotation[3]) + "]";
        if (!n.children.empty()) {
            nodes += ",\"children\":[";
            for (size_t c = 0; c < n.children.size(); c++) nodes += (c ? "," : "") + std::to_string(n.children[c]);
            nodes += "]";
        }
        if (n.light >= 0) nodes += ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":" + std::to_string(n.light) + "}}";
        if (!n.extras.empty()) nodes += ",\"extras\":" + n.extras;
        nodes += "}";
    }
    std::string roots;
    for (size_t i = 0; i < doc.roots.size(); i++) roots += (i ? "," : "") + std::to_string(doc.roots[i]);

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"gw_worldgen\"}";
    // The extension is declared only when there are lights. The light number in a node is an index
    // into this list.
    if (!doc.lights.empty()) {
        json += ",\"extensionsUsed\":[\"KHR_lights_punctual\"],\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[";
        for (size_t i = 0; i < doc.lights.size(); i++)
            json += std::string(i ? "," : "") + "{\"type\":\"point\",\"range\":" + Double(doc.lights[i].range) +
                    ",\"intensity\":" + Double(doc.lights[i].intensity) + "}";
        json += "]}}";
    }
    json += ",\"scene\":0,\"scenes\":[{\"nodes\":[" + roots + "]}]";
    json += ",\"nodes\":[" + nodes + "]";
    // glTF doesn't allow these arrays to be empty, so each one is left out when it has no entries.
    if (!doc.meshes.empty()) json += ",\"meshes\":[" + meshes + "]";
    if (!doc.materials.empty()) json += ",\"materials\":[" + materials + "]";
    if (!doc.images.empty())
        json += ",\"images\":[" + images + "],\"textures\":[" + textures +
                "],\"samplers\":[{\"magFilter\":9728,\"minFilter\":9728,\"wrapS\":10497,\"wrapT\":10497}]";
    if (views.count) json += ",\"bufferViews\":[" + views.json + "]";
    if (accessorCount) json += ",\"accessors\":[" + accessors + "]";
    // A buffer without a uri means the binary chunk of the same file. After this the JSON is
    // padded with spaces, which must happen before its size goes into the header below.
    json += ",\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + "}]}";
    while (json.size() % 4) json += ' ';

    out->clear();
    // Writes the low byte first, as GLB demands, whatever the byte order of the machine: 2 becomes
    // 02 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (8 * i)));
    };
    u32(0x46546C67);  // "glTF"
    u32(2);
    // The file header of 12 bytes, then 8 bytes ahead of each chunk. With 400 bytes of JSON and
    // 100 of binary data the total is 12 + 8 + 400 + 8 + 100 = 528.
    u32((uint32_t)(12 + 8 + json.size() + 8 + bin.size()));
    u32((uint32_t)json.size());
    u32(0x4E4F534A);  // "JSON"
    out->insert(out->end(), json.begin(), json.end());
    u32((uint32_t)bin.size());
    u32(0x004E4942);  // "BIN"
    out->insert(out->end(), bin.begin(), bin.end());
    return 1;
}

// Encodes before opening the file, so a document that can't be encoded leaves an existing file as
// it was.
int32_t GltfWriteGlb(const GltfDocument& doc, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!GltfEncodeGlb(doc, &bytes)) return 0;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may only reach the disk then.
    return fclose(f) == 0 && ok ? 1 : 0;
}

// ---- The game's model file --------------------------------------------------------------

int32_t ReadGameModel(const std::string& path, GameModel* model, std::string* error) {
    *model = GameModel();
    // The format is line by line: seven counts, then the sections in the same order. The model was
    // reset above; after a failure it may be partly filled, and error says why.
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return 0;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Removes the carriage return of Windows line ends, so that a line holding nothing else
        // counts as blank below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    // Index of the next unread line. All sections advance it, so they must be read in file order.
    size_t at = 0;
    auto fail = [&](const char* what) {
        *error = path + ": " + what;
        return 0;
    };
    const char* keys[7] = {"SUBSETS", "COLLIDERS", "OCCLUDERS", "TRIANGLES", "POINTS", "UVS", "WEIGHTS"};
    long counts[7];
    for (int k = 0; k < 7; k++) {
        if (at >= lines.size()) return fail("header ends early");
        std::istringstream s(lines[at++]);
        std::string key;
        // The upper limit also keeps each count within an int32_t, which the casts further down
        // rely on.
        if (!(s >> key >> counts[k]) || key != keys[k] || counts[k] < 0 || counts[k] > 10000000) return fail("bad header");
    }
    // Reads n lines of name, first and end, where end is one past the last triangle: "stone 0 12"
    // covers triangles 0 to 11. The numbers are checked only at the end of ReadGameModel.
    auto ranges = [&](long n, std::vector<GameRange>* out, bool occluder) {
        for (long i = 0; i < n; i++) {
            if (at >= lines.size()) return false;
            std::istringstream s(lines[at++]);
            GameRange r;
            if (!(s >> r.name >> r.first >> r.end)) return false;
            if (occluder && r.name != "Occlusion") return false;
            out->push_back(r);
        }
        return true;
    };
    if (!ranges(counts[0], &model->subsets, false) || !ranges(counts[1], &model->colliders, false) ||
        !ranges(counts[2], &model->occluders, true))
        return fail("bad range line");
    for (long i = 0; i < counts[3]; i++) {
        std::array<int32_t, 3> t;
        if (at >= lines.size() || sscanf(lines[at++].c_str(), "%d %d %d", &t[0], &t[1], &t[2]) != 3)
            return fail("bad triangle line");
        model->triangles.push_back(t);
    }
    for (long i = 0; i < counts[4]; i++) {
        std::array<float, 3> p;
        if (at >= lines.size() || sscanf(lines[at++].c_str(), "%f %f %f", &p[0], &p[1], &p[2]) != 3)
            return fail("bad point line");
        model->points.push_back(p);
    }
    // One pair for each point, zero until set, so that the array matches the points even in a
    // model without coordinates.
    model->uvs.assign(model->points.size(), {0, 0});
    std::vector<std::array<float, 2>> coords;
    for (long i = 0; i < counts[5]; i++) {
        std::array<float, 2> uv;
        if (at >= lines.size() || sscanf(lines[at++].c_str(), "%f %f", &uv[0], &uv[1]) != 2) return fail("bad uv line");
        coords.push_back(uv);
    }
    // The index lines follow the subsets, not the triangle list: one line for each triangle of
    // each subset, in subset order. Triangles outside the subsets have none.
    if (counts[5] > 0)
        for (const GameRange& r : model->subsets)
            for (int32_t t = r.first; t < r.end; t++) {
                int32_t i[3];
                if (at >= lines.size() || sscanf(lines[at++].c_str(), "%d %d %d", &i[0], &i[1], &i[2]) != 3)
                    return fail("bad uv index line");
                // The ranges haven't been checked yet at this point, so the triangle number must
                // be tested before it is used.
                if (t < 0 || t >= (int32_t)model->triangles.size()) return fail("subset past the triangles");
                for (int c = 0; c < 3; c++) {
                    int32_t p = model->triangles[t][c];
                    if (i[c] < 0 || i[c] >= (int32_t)coords.size() || p < 0 || p >= (int32_t)model->points.size())
                        return fail("index out of range");
                    // Moves the coordinate from the corner to its point: if triangle 5 is 10 11 12
                    // and its line says 3 4 5, point 10 gets pair 3. A point used by several
                    // corners keeps the last pair written.
                    model->uvs[p] = coords[i[c]];
                }
            }
    // Only the number of weights is kept; the lines after this are not read.
    model->weights = (int32_t)counts[6];
    // Covers the triangles the loop above didn't visit, such as those used only by colliders, and
    // models without coordinates.
    for (const auto& t : model->triangles)
        for (int c = 0; c < 3; c++)
            if (t[c] < 0 || t[c] >= (int32_t)model->points.size()) return fail("point index out of range");
    // An empty range, with end equal to first, is accepted. GltfAddModelMeshes indexes the
    // triangles by these ranges without testing them again.
    for (const auto* list : {&model->subsets, &model->colliders, &model->occluders})
        for (const GameRange& r : *list)
            if (r.first < 0 || r.end < r.first || r.end > (int32_t)model->triangles.size()) return fail("range out of range");
    return 1;
}

// Adds a model's meshes to the document and notes their indices in cache, from which
// GltfAddModelNode can then make any number of nodes without storing the geometry again.
// materialOf turns a subset's name into a material index. A model without points returns 0 and
// adds nothing.
int32_t GltfAddModelMeshes(GltfDocument* doc, const std::string& name, const GameModel& model,
                           int32_t (*materialOf)(GltfDocument*, const std::string&, void*), void* user,
                           GltfModelCache* cache) {
    *cache = GltfModelCache();
    cache->name = name;
    if (model.points.empty()) return 0;
    GltfMeshOut drawn;
    drawn.name = name;
    // The game's axes to glTF's: the half turn about z, exact in floating point.
    for (const auto& p : model.points) {
        // (1,-2,3) becomes (-1,2,3). Two axes change sign, which is a rotation and not a
        // mirroring, so the triangles keep their winding and the indices can be used unchanged.
        drawn.positions.push_back(-p[0]);
        drawn.positions.push_back(-p[1]);
        drawn.positions.push_back(p[2]);
    }
    for (const auto& uv : model.uvs) {
        drawn.uvs.push_back(uv[0]);
        drawn.uvs.push_back(uv[1]);
    }
    auto indices = [&](const GameRange& r) {
        std::vector<uint32_t> out;
        for (int32_t t = r.first; t < r.end; t++)
            for (int c = 0; c < 3; c++) out.push_back((uint32_t)model.triangles[t][c]);
        return out;
    };
    for (const GameRange& r : model.subsets) {
        // An empty subset gets no primitive, and no material is asked for.
        if (r.end <= r.first) continue;
        GltfPrimitive prim;
        prim.indices = indices(r);
        prim.material = materialOf(doc, r.name, user);
        drawn.primitives.push_back(prim);
    }
    int32_t base = (int32_t)doc->meshes.size();
    // Must go in before the collider and occluder meshes, because GltfEncodeGlb lets a mesh share
    // points only with an earlier one.
    doc->meshes.push_back(drawn);
    // With nothing to draw, -1 keeps the mesh off the model's node, while colliders and occluders
    // still use its points through base.
    cache->mesh = drawn.primitives.empty() ? -1 : base;
    for (const GameRange& r : model.colliders) {
        if (r.end <= r.first) continue;
        GltfMeshOut m;
        m.name = name + "_collider";
        m.sharePointsOf = base;
        GltfPrimitive prim;
        prim.indices = indices(r);
        m.primitives.push_back(prim);
        // Taken before the push, the size is the index this mesh is about to get. The material
        // name goes into a parallel list at the same position.
        cache->colliderMeshes.push_back((int32_t)doc->meshes.size());
        cache->colliderMaterials.push_back(r.name);
        doc->meshes.push_back(m);
    }
    if (!model.occluders.empty()) {
        GltfMeshOut m;
        m.name = name + "_occluder";
        m.sharePointsOf = base;
        GltfPrimitive prim;
        // All occluder ranges merge into one primitive, as nothing is kept for each of them.
        // Colliders stay separate because each has its own material name.
        for (const GameRange& r : model.occluders) {
            std::vector<uint32_t> i = indices(r);
            prim.indices.insert(prim.indices.end(), i.begin(), i.end());
        }
        if (!prim.indices.empty()) {
            m.primitives.push_back(prim);
            cache->occluderMeshes.push_back((int32_t)doc->meshes.size());
            doc->meshes.push_back(m);
        }
    }
    return 1;
}

// Adds one node for the model, with a child for each collider and occluder mesh. The children go
// in first, so the parent is the last node and its index is returned. The caller still has to list
// it among the roots or as another node's child.
int32_t GltfAddModelNode(GltfDocument* doc, const std::string& nodeName, const GltfModelCache& cache) {
    GltfNodeOut node;
    node.name = nodeName;
    node.mesh = cache.mesh;
    std::vector<int32_t> children;
    for (size_t i = 0; i < cache.colliderMeshes.size(); i++) {
        GltfNodeOut c;
        c.name = cache.name + "_collider";
        c.mesh = cache.colliderMeshes[i];
        // The collider's material travels as a name in the node's extras, not as a glTF material.
        c.extras = "{\"material\":" + JsonString(cache.colliderMaterials[i]) + "}";
        children.push_back((int32_t)doc->nodes.size());
        doc->nodes.push_back(c);
    }
    for (int32_t m : cache.occluderMeshes) {
        GltfNodeOut c;
        c.name = cache.name + "_occluder";
        c.mesh = m;
        children.push_back((int32_t)doc->nodes.size());
        doc->nodes.push_back(c);
    }
    node.children = children;
    doc->nodes.push_back(node);
    return (int32_t)doc->nodes.size() - 1;
}
