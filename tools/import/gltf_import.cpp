// The glTF reader behind gloamwick-import: walks the scene, turns every primitive into
// triangles in world axes, bakes each material's base colour into a power-of-two PNG and
// writes the model files, all into a temporary directory that is moved in at the end.
#include "gltf_import.h"
#include "gltf_internal.h"
#include "gltf_skin.h"

#include <png.h>
#include <tiny_gltf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace gltfimport {

// A whole scene may instance nodes many times over (a node listed as the child of several
// others); past kMaxNodeVisits the file is taken for a bomb rather than a model.
constexpr size_t kMaxPoints = 4000000;

// The names extras.material may hold on a collider, in lower case because RoleOf lowers the given
// text before comparing. The error message in RoleOf spells out the same list and has to change
// with it.
const char* const kMaterials[] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};

// Declared apart from its definition to carry the printf attribute, which lets the compiler check
// the arguments against the format. The fixed buffer cuts the text at 1023 characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The cast matters: tolower is undefined for a negative char, which is what bytes of UTF-8 text
// are where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Only `s` is lowered, so `tail` must be given in lower case: "Table_Collider" ends with
// "_collider", but no name ends with "_Collider".
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

// The object name put in warnings and errors: node 3 "Lamp", or just node 3 when it has no name.
// The index is not checked here, so it must name an existing node.
std::string NodeLabel(const tinygltf::Model& m, i32 index) {
    const std::string& n = m.nodes[index].name;
    return n.empty() ? Format("node %d", index) : Format("node %d \"%s\"", index, n.c_str());
}

std::string MeshLabel(const tinygltf::Model& m, i32 index) {
    const std::string& n = m.meshes[index].name;
    return n.empty() ? Format("mesh %d", index) : Format("mesh %d \"%s\"", index, n.c_str());
}

std::string MaterialLabel(const tinygltf::Model& m, i32 index) {
    const std::string& n = m.materials[index].name;
    return n.empty() ? Format("material %d", index) : Format("material %d \"%s\"", index, n.c_str());
}

bool Finite(double v) { return std::isfinite(v); }

// ---- Accessors -----------------------------------------------------------------------

i32 ComponentCount(int type) {
    // A type not listed, such as MAT3, counts as 0, and the width comparison in ReadAccessor then
    // refuses it.
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// Bytes per component, 0 for a type not listed. ReadAccessor asks only after it has found the type
// in the caller's `allowed` list.
i32 ComponentSize(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Reads accessor `index` as doubles, checking every byte it names lies inside its buffer
// view and buffer, its element type is `components` wide and its component type one of
// `allowed`; integers are normalised to 0..1 / -1..1 when the accessor says so.
bool ReadAccessor(Importer* im, i32 index, const std::string& use, i32 components,
                  std::initializer_list<int> allowed, std::vector<double>* out) {
    const tinygltf::Model& m = im->G();
    std::string label = Format("accessor %d (%s)", index, use.c_str());
    if (index < 0 || index >= (i32)m.accessors.size()) return im->Fail(label, "no such accessor");
    const tinygltf::Accessor& a = m.accessors[index];
    if (a.sparse.isSparse) return im->Fail(label, "sparse accessors are not imported");
    // Width and component type are settled before any size is computed, since the element size and
    // the bounds below are derived from them.
    if (ComponentCount(a.type) != components)
        return im->Fail(label, Format("has %d components per element, %d expected", ComponentCount(a.type), components));
    if (std::find(allowed.begin(), allowed.end(), a.componentType) == allowed.end())
        return im->Fail(label, Format("component type %d is not allowed here", a.componentType));
    if (a.bufferView < 0 || a.bufferView >= (i32)m.bufferViews.size())
        return im->Fail(label, Format("buffer view %d does not exist", a.bufferView));
    const tinygltf::BufferView& view = m.bufferViews[a.bufferView];
    if (view.buffer < 0 || view.buffer >= (i32)m.buffers.size())
        return im->Fail(label, Format("buffer %d does not exist", view.buffer));
    const std::vector<unsigned char>& data = m.buffers[view.buffer].data;
    size_t size = (size_t)ComponentSize(a.componentType);
    size_t element = size * (size_t)components;
    // A stride of 0 means tightly packed elements. Otherwise the elements may be interleaved with
    // other data, and the stride is the distance from one start to the next.
    size_t stride = view.byteStride ? view.byteStride : element;
    if (stride < element) return im->Fail(label, "byte stride is smaller than an element");
    // Offset first, then length against what remains: adding the two could overflow and let a huge
    // view pass.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        return im->Fail(label, Format("buffer view %d runs past the end of buffer %d", a.bufferView, view.buffer));
    if (a.count > 0) {
        // The last element needs only its own bytes, not a full stride. With 12-byte elements, a
        // stride of 16 and 60 bytes of room, (60 - 12) / 16 = 3, so a count of 4 fits and 5 does
        // not. An empty accessor skips the test because count - 1 would wrap.
        if (a.byteOffset > view.byteLength) return im->Fail(label, "byte offset lies past its buffer view");
        size_t room = view.byteLength - a.byteOffset;
        if (room < element || (room - element) / stride < a.count - 1)
            return im->Fail(label, Format("%zu elements do not fit in buffer view %d", a.count, a.bufferView));
    }
    // Room for three indices per point at the point limit, 12,000,000 elements. It is tested
    // before the resize below, because a large count over a small stride could still ask for a
    // great deal of memory.
    if (a.count > kMaxPoints * 3) return im->Fail(label, "too many elements");
    const unsigned char* base = data.data() + view.byteOffset + a.byteOffset;
    out->resize(a.count * (size_t)components);
    for (size_t i = 0; i < a.count; i++)
        for (i32 c = 0; c < components; c++) {
            // The components are copied out with memcpy below because nothing here guarantees that
            // `p` is aligned for its type.
            const unsigned char* p = base + i * stride + (size_t)c * size;
            double v = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    int8_t x; memcpy(&x, p, 1);
                    // Signed bytes reach -128, and -128 / 127 is about -1.008, so the result is
                    // held at -1. Shorts are treated likewise.
                    v = a.normalized ? std::max(x / 127.0, -1.0) : x;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = a.normalized ? p[0] / 255.0 : p[0]; break;
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t x; memcpy(&x, p, 2);
                    v = a.normalized ? std::max(x / 32767.0, -1.0) : x;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t x; memcpy(&x, p, 2);
                    v = a.normalized ? x / 65535.0 : x;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    uint32_t x; memcpy(&x, p, 4);
                    v = x;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                    float x; memcpy(&x, p, 4);
                    // NaN and infinity stop here, so the code that uses these values does not have
                    // to test its input for them again.
                    if (!std::isfinite(x)) return im->Fail(label, Format("element %zu is not a finite number", i));
                    v = x;
                    break;
                }
            }
            (*out)[i * components + c] = v;
        }
    return true;
}

// ---- Transforms ----------------------------------------------------------------------

Mat4 Identity() { return Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The product of column-major matrices, element (row, col) at [col * 4 + row]. The result applies
// `b` first and then `a`, which is why VisitNode passes the parent on the left.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            double s = 0;
            for (int k = 0; k < 4; k++) s += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = s;
        }
    return r;
}

// The node's transform relative to its parent, column-major. An explicit matrix wins over
// translation, rotation and scale. False means the error has been reported and *out is not to be
// used.
bool LocalMatrix(Importer* im, i32 index, Mat4* out) {
    const tinygltf::Node& n = im->G().nodes[index];
    std::string label = NodeLabel(im->G(), index);
    if (!n.matrix.empty()) {
        if (n.matrix.size() != 16) return im->Fail(label, "matrix does not have 16 numbers");
        for (double v : n.matrix)
            if (!Finite(v)) return im->Fail(label, "matrix holds a number that is not finite");
        std::copy(n.matrix.begin(), n.matrix.end(), out->begin());
        return true;
    }
    // The values of a node that leaves a part out: no movement, the identity quaternion (x, y, z,
    // w) and unit scale. The size checks below also keep the copies within these arrays.
    double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    if (!n.translation.empty() && n.translation.size() != 3) return im->Fail(label, "translation does not have 3 numbers");
    if (!n.rotation.empty() && n.rotation.size() != 4) return im->Fail(label, "rotation does not have 4 numbers");
    if (!n.scale.empty() && n.scale.size() != 3) return im->Fail(label, "scale does not have 3 numbers");
    for (size_t i = 0; i < n.translation.size(); i++) t[i] = n.translation[i];
    for (size_t i = 0; i < n.rotation.size(); i++) r[i] = n.rotation[i];
    for (size_t i = 0; i < n.scale.size(); i++) s[i] = n.scale[i];
    for (double v : t) if (!Finite(v)) return im->Fail(label, "translation is not finite");
    for (double v : r) if (!Finite(v)) return im->Fail(label, "rotation is not finite");
    for (double v : s) if (!Finite(v)) return im->Fail(label, "scale is not finite");
    // The quaternion is normalised first, because the matrix formulas hold only for unit length.
    // One of near zero length has no direction to keep and would divide by almost nothing.
    double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
    if (len < 1e-12) return im->Fail(label, "rotation is a zero quaternion");
    double x = r[0] / len, y = r[1] / len, z = r[2] / len, w = r[3] / len;
    Mat4 m{};
    // Each rotation column is multiplied by its own scale factor, which amounts to translation x
    // rotation x scale: a point is scaled first, then turned, then moved. Elements 3, 7 and 11
    // stay 0 from the initialiser.
    m[0] = (1 - 2 * (y * y + z * z)) * s[0];
    m[1] = (2 * (x * y + z * w)) * s[0];
    m[2] = (2 * (x * z - y * w)) * s[0];
    m[4] = (2 * (x * y - z * w)) * s[1];
    m[5] = (1 - 2 * (x * x + z * z)) * s[1];
    m[6] = (2 * (y * z + x * w)) * s[1];
    m[8] = (2 * (x * z + y * w)) * s[2];
    m[9] = (2 * (y * z - x * w)) * s[2];
    m[10] = (1 - 2 * (x * x + y * y)) * s[2];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    *out = m;
    return true;
}

// Determinant of the upper 3x3 part. AddPrimitive uses its sign: negative means the transform
// mirrors, as a scale of (-1, 1, 1) does. The turn into the world's axes negates both x and y, so
// it leaves the sign alone.
double Determinant3(const Mat4& m) {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// ---- Extras and names ----------------------------------------------------------------

bool ExtrasFlag(const tinygltf::Value& extras, const char* key) {
    // A flag is set by true or by a number other than zero. Text does not count, not even "true",
    // and extras that are not an object hold no flags.
    if (!extras.IsObject() || !extras.Has(key)) return false;
    const tinygltf::Value& v = extras.Get(key);
    return (v.IsBool() && v.Get<bool>()) || (v.IsNumber() && v.GetNumberAsDouble() != 0);
}

// Decides from names and extras what a mesh node is for. Kind 1 is a collider and 2 an occluder;
// anything else keeps the kind the role came with. `stem` is the name without its ending, so
// "Chair" and "Chair_collider" end up in one model. The node's mesh index must be valid.
bool RoleOf(Importer* im, i32 nodeIndex, Role* role) {
    const tinygltf::Node& node = im->G().nodes[nodeIndex];
    const tinygltf::Mesh& mesh = im->G().meshes[node.mesh];
    // The node's own name comes first, then the mesh's, then one made from the mesh index.
    std::string name = !node.name.empty() ? node.name : !mesh.name.empty() ? mesh.name : Format("mesh%d", node.mesh);
    const tinygltf::Value* extrasList[2] = {&node.extras, &mesh.extras};
    role->stem = name;
    // The mesh's name counts as well as the node's, so nodes that share a mesh named as a collider
    // are all colliders.
    bool collider = EndsWith(name, "_collider") || EndsWith(mesh.name, "_collider");
    bool occluder = EndsWith(name, "_occluder") || EndsWith(mesh.name, "_occluder");
    for (const tinygltf::Value* e : extrasList) {
        collider = collider || ExtrasFlag(*e, "collider");
        occluder = occluder || ExtrasFlag(*e, "occluder");
    }
    std::string label = NodeLabel(im->G(), nodeIndex);
    if (collider && occluder) return im->Fail(label, "is named or marked both a collider and an occluder");
    if (collider) {
        role->kind = 1;
        // Nine characters is the length of "_collider", and of "_occluder" below. The ending is
        // cut only when `name` itself has it; a collider marked by extras or by its mesh's name
        // keeps its name whole.
        if (EndsWith(name, "_collider")) role->stem = name.substr(0, name.size() - 9);
        for (const tinygltf::Value* e : extrasList) {
            // The node's extras come before the mesh's, and the first of them to hold a material
            // decides. A value that is not text becomes "" and is refused like an unknown name.
            if (!e->IsObject() || !e->Has("material")) continue;
            const tinygltf::Value& v = e->Get("material");
            std::string material = v.IsString() ? Lower(v.Get<std::string>()) : "";
            bool known = false;
            for (const char* k : kMaterials) known = known || material == k;
            if (!known)
                return im->Fail(label, "extras.material is not one of stone, ground, wood, metal, carpet, ceramic");
            role->material = material;
            break;
        }
    } else if (occluder) {
        role->kind = 2;
        if (EndsWith(name, "_occluder")) role->stem = name.substr(0, name.size() - 9);
    }
    // A node named just "_collider" has nothing left after the cut.
    if (role->stem.empty()) role->stem = Format("mesh%d", node.mesh);
    return true;
}

// ---- Materials and textures ----------------------------------------------------------

i32 NextPowerOfTwo(i32 v) {
    // Doubling stops at 16384, so the loop ends for any input. A side of 300 gives 512 and one of
    // 256 stays 256.
    i32 p = 1;
    while (p < v && p < (1 << 14)) p <<= 1;
    return p;
}

// The sampler of a material's base-colour texture, or null.
const tinygltf::Sampler* SamplerOf(const tinygltf::Model& m, i32 material) {
    // Null stands for glTF's default sampler, which repeats in both directions. Each index is
    // tested because a file may name a texture or sampler it does not have.
    if (material < 0) return nullptr;
    i32 t = m.materials[material].pbrMetallicRoughness.baseColorTexture.index;
    if (t < 0 || t >= (i32)m.textures.size()) return nullptr;
    i32 s = m.textures[t].sampler;
    return s >= 0 && s < (i32)m.samplers.size() ? &m.samplers[s] : nullptr;
}

// The texture coordinate set and transform a material's base colour uses.
struct UvMapping {
    i32 set = 0;
    bool mirrorU = false, mirrorV = false;  // the texture holds the mirrored copy too
    double m[6] = {1, 0, 0, 0, 1, 0};  // u' = m0 u + m1 v + m2, v' = m3 u + m4 v + m5
};

// Works out how AddPrimitive turns the file's texture coordinates into the game's. Without a
// material or a base-colour texture it is the identity on set 0. The order is transform first,
// then halving for mirrored axes, which AddPrimitive does.
UvMapping MappingOf(Importer* im, i32 material) {
    UvMapping map;
    if (material < 0) return map;
    const tinygltf::TextureInfo& info = im->G().materials[material].pbrMetallicRoughness.baseColorTexture;
    if (info.index < 0) return map;
    map.set = info.texCoord;
    // These flags come from the same sampler test by which TextureFor doubles the image. The two
    // must agree, or the coordinates would be halved over a texture that was not widened.
    if (const tinygltf::Sampler* sampler = SamplerOf(im->G(), material)) {
        map.mirrorU = sampler->wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT;
        map.mirrorV = sampler->wrapT == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT;
    }
    auto it = info.extensions.find("KHR_texture_transform");
    if (it == info.extensions.end() || !it->second.IsObject()) return map;
    const tinygltf::Value& t = it->second;
    double offset[2] = {0, 0}, scale[2] = {1, 1}, rotation = 0;
    if (t.Has("offset") && t.Get("offset").ArrayLen() == 2)
        for (int i = 0; i < 2; i++) offset[i] = t.Get("offset").Get(i).GetNumberAsDouble();
    if (t.Has("scale") && t.Get("scale").ArrayLen() == 2)
        for (int i = 0; i < 2; i++) scale[i] = t.Get("scale").Get(i).GetNumberAsDouble();
    if (t.Has("rotation") && t.Get("rotation").IsNumber()) rotation = t.Get("rotation").GetNumberAsDouble();
    // A set named inside the transform replaces the one named by the texture reference.
    if (t.Has("texCoord") && t.Get("texCoord").IsNumber()) map.set = t.Get("texCoord").GetNumberAsInt();
    if (!Finite(offset[0]) || !Finite(offset[1]) || !Finite(scale[0]) || !Finite(scale[1]) || !Finite(rotation)) {
        im->Warn(MaterialLabel(im->G(), material), "KHR_texture_transform holds numbers that are not finite; left out");
        return map;
    }
    // Translation x rotation x scale, the rotation turning counter-clockwise in uv.
    double c = std::cos(rotation), s = std::sin(rotation);
    // With no scale or offset and a quarter turn, c = 0 and s = 1, so u' = v and v' = -u: the
    // point (1, 0) goes to (0, -1).
    map.m[0] = c * scale[0];
    map.m[1] = s * scale[1];
    map.m[2] = offset[0];
    map.m[3] = -s * scale[0];
    map.m[4] = c * scale[1];
    map.m[5] = offset[1];
    return map;
}

// Bilinear resampling to the power-of-two size, wrapping at the edges as the game does.
std::vector<u8> Resample(const std::vector<u8>& src, i32 w, i32 h, i32 nw, i32 nh) {
    std::vector<u8> out((size_t)nw * nh * 4);
    for (i32 y = 0; y < nh; y++)
        for (i32 x = 0; x < nw; x++) {
            // Pixel centres are matched rather than corners. Going from 3 to 4 columns, x = 0
            // gives fx = 0.5 * 3 / 4 - 0.5 = -0.125, which blends the column at -1 with weight
            // 0.125 and column 0 with weight 0.875.
            double fx = (x + 0.5) * w / nw - 0.5, fy = (y + 0.5) * h / nh - 0.5;
            i32 x0 = (i32)std::floor(fx), y0 = (i32)std::floor(fy);
            double tx = fx - x0, ty = fy - y0;
            for (i32 c = 0; c < 4; c++) {
                double sum = 0;
                for (i32 j = 0; j < 2; j++)
                    for (i32 i = 0; i < 2; i++) {
                        // The remainder is taken twice because % keeps the sign: -1 % 3 is -1, and
                        // adding 3 makes it 2, the last column.
                        i32 sx = ((x0 + i) % w + w) % w, sy = ((y0 + j) % h + h) % h;
                        double wgt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
                        sum += wgt * src[((size_t)sy * w + sx) * 4 + c];
                    }
                out[((size_t)y * nw + x) * 4 + c] = (u8)std::clamp((i32)std::lround(sum), 0, 255);
            }
        }
    return out;
}

// The texture name of a material, baking it on first use.
std::string TextureFor(Importer* im, i32 material) {
    // Keyed by material index, with -1 for primitives that have none. A material is therefore
    // baked, and warned about here, once per import however many primitives use it.
    auto found = im->textureOfMaterial.find(material);
    if (found != im->textureOfMaterial.end()) return found->second;
    const tinygltf::Model& m = im->G();
    OutTexture tex;
    double factor[4] = {1, 1, 1, 1};
    std::string suffix;
    std::string stem = "default";
    if (material >= 0) {
        const tinygltf::Material& mat = m.materials[material];
        std::string label = MaterialLabel(m, material);
        stem = mat.name.empty() ? Format("material%d", material) : SafeName(mat.name);
        const std::vector<double>& f = mat.pbrMetallicRoughness.baseColorFactor;
        // Held to 0..1, so that the multiplication further down cannot leave the range of a byte.
        // A factor that is not finite counts as 1.
        if (f.size() == 4)
            for (int i = 0; i < 4; i++) factor[i] = Finite(f[i]) ? std::clamp(f[i], 0.0, 1.0) : 1.0;
        if (mat.pbrMetallicRoughness.metallicRoughnessTexture.index >= 0)
            im->Warn(label, "metallic-roughness texture left out (only the base colour is drawn)");
        if (mat.normalTexture.index >= 0) im->Warn(label, "normal texture left out");
        if (mat.occlusionTexture.index >= 0) im->Warn(label, "occlusion texture left out");
        if (mat.emissiveTexture.index >= 0) im->Warn(label, "emissive texture left out");
        else if (mat.emissiveFactor.size() == 3 &&
                 (mat.emissiveFactor[0] > 0 || mat.emissiveFactor[1] > 0 || mat.emissiveFactor[2] > 0))
            im->Warn(label, "emissive colour left out");
        for (const auto& e : mat.extensions) im->Warn(label, "extension " + e.first + " left out");
        // These letters go after an @ in the file name, "d" for double-sided and "a" for blended:
        // a material with both gets a name ending in @da.png.
        if (mat.doubleSided) suffix += "d";
        if (mat.alphaMode == "BLEND") suffix += "a";
        i32 texIndex = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (texIndex >= 0) {
            // Both steps can fail, the texture and the image it names. A missing image is not an
            // error; `tex` stays empty and the plain square below stands in for it.
            i32 source = texIndex < (i32)m.textures.size() ? m.textures[texIndex].source : -1;
            if (source < 0 || source >= (i32)m.images.size()) {
                im->Warn(label, Format("base-colour texture %d has no image; its colour is used alone", texIndex));
            } else {
                const tinygltf::Image& img = m.images[source];
                // LoadImageLenient delivers four channels of 8 bits. The loop below also takes one
                // to four channels of 8 or 16 bits, keeping one byte of each 16-bit sample.
                i32 comp = img.component, bytes = img.bits == 16 ? 2 : 1;
                // An image that failed to decode has a width of -1 and is caught here. The size
                // test keeps the loop inside the pixel data whatever the other fields claim.
                if (img.width <= 0 || img.height <= 0 || comp < 1 || comp > 4 || (img.bits != 8 && img.bits != 16) ||
                    img.image.size() < (size_t)img.width * img.height * comp * bytes) {
                    im->Warn(Format("image %d", source), "could not be decoded; the material's colour is used alone");
                } else {
                    tex.width = img.width;
                    tex.height = img.height;
                    tex.rgba.resize((size_t)img.width * img.height * 4);
                    for (size_t p = 0; p < (size_t)img.width * img.height; p++) {
                        // Alpha starts opaque, which is what a three-channel image keeps.
                        u8 ch[4] = {0, 0, 0, 255};
                        for (i32 c = 0; c < comp; c++)
                            ch[c] = img.image[(p * comp + c) * bytes + (bytes == 2 ? 1 : 0)];
                        if (comp == 1 || comp == 2) {  // grey, grey + alpha
                            // Alpha has to be taken from the second channel before the next line
                            // overwrites that channel with grey.
                            ch[3] = comp == 2 ? ch[1] : 255;
                            ch[1] = ch[2] = ch[0];
                        }
                        memcpy(&tex.rgba[p * 4], ch, 4);
                    }
                    i32 tw = tex.width, th = tex.height;
                    // Each side is rounded up on its own, so 300 x 256 becomes 512 x 256. This
                    // comes before the mirroring, which doubles a side and so keeps it a power of
                    // two.
                    i32 nw = NextPowerOfTwo(tw), nh = NextPowerOfTwo(th);
                    if (nw != tw || nh != th) {
                        tex.rgba = Resample(tex.rgba, tw, th, nw, nh);
                        tex.width = nw;
                        tex.height = nh;
                        im->Warn(Format("image %d", source),
                                 Format("%d x %d resampled to %d x %d (texture sides must be powers of two)", tw, th, nw, nh));
                    }
                    // The game only repeats: a mirrored repeat becomes a texture holding the
                    // image and its mirror side by side, with the coordinates halved.
                    if (const tinygltf::Sampler* s = SamplerOf(m, material)) {
                        if (s->wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE || s->wrapT == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE)
                            im->Warn(Format("sampler %d", m.textures[texIndex].sampler),
                                     "clamp-to-edge wrapping is drawn as repeat");
                        bool mu = s->wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT;
                        bool mv = s->wrapT == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT;
                        if (mu || mv) {
                            i32 w = tex.width, h = tex.height, nw = mu ? w * 2 : w, nh = mv ? h * 2 : h;
                            std::vector<u8> doubled((size_t)nw * nh * 4);
                            for (i32 y = 0; y < nh; y++)
                                for (i32 x = 0; x < nw; x++) {
                                    // The second half runs backwards. With w = 4, column 4 takes
                                    // column 3 and column 7 takes column 0, so the seam and the
                                    // wrap-around both meet equal pixels.
                                    i32 sx = x < w ? x : 2 * w - 1 - x, sy = y < h ? y : 2 * h - 1 - y;
                                    memcpy(&doubled[((size_t)y * nw + x) * 4], &tex.rgba[((size_t)sy * w + sx) * 4], 4);
                                }
                            tex.rgba = doubled;
                            tex.width = nw;
                            tex.height = nh;
                        }
                    }
                }
            }
        }
    }
    // White, so that multiplying by the factor below leaves exactly the material's colour. A
    // material whose image is missing gets here too.
    if (tex.rgba.empty()) {  // no texture: the factor alone, in a small plain square
        tex.width = tex.height = 8;
        tex.rgba.assign(8 * 8 * 4, 255);
    }
    // The colour factor is baked into the pixels, with p % 4 picking the channel, alpha included:
    // a red of 200 with a factor of 0.5 is stored as 100.
    for (size_t p = 0; p < tex.rgba.size(); p++)
        tex.rgba[p] = (u8)std::lround(tex.rgba[p] * factor[p % 4]);
    std::string name = im->base + "_" + stem;
    if (name.compare(0, 4, "env_") == 0) name = "t_" + name;  // a leading env_ would ask for an environment map
    // A level may name the game's texture file itself, flags and all.
    if (material >= 0 && m.materials[material].extras.Has("texture")) {
        const tinygltf::Value& v = m.materials[material].extras.Get("texture");
        std::string given = v.IsString() ? v.Get<std::string>() : "";
        bool fits = given.size() > 4 && given.size() < 60 && EndsWith(given, ".png");
        // Checked character by character because the name becomes part of a path: with no slash
        // allowed it stays inside textures/. Capitals are refused too, even though EndsWith
        // ignores case.
        for (char c : given)
            fits = fits && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '@' || c == '.');
        if (!fits) im->Warn(MaterialLabel(m, material), "extras.texture is not a texture file name; left out");
        // Looked up before this material is entered in the map, or it would find its own name.
        bool taken = false;
        for (const auto& kv : im->textureOfMaterial) taken = taken || kv.second == given;
        if (fits) {
            im->textureOfMaterial[material] = given;
            // The pixels baked for this material are dropped here; the file holds those of the
            // first material that gave the name.
            if (taken) return given;  // materials naming one texture share it
            tex.name = given;
            im->textures.push_back(tex);
            return tex.name;
        }
    }
    std::string candidate = name;
    // Names are compared up to the first @ or dot, so two that differ only in their flags still
    // count as the same. Materials "Wall" and "wall" in a file imported as "house" become
    // house_wall.png and house_wall_2.png.
    for (i32 n = 2;; n++) {
        bool taken = false;
        for (const auto& kv : im->textureOfMaterial) taken = taken || kv.second.substr(0, kv.second.find_first_of("@.")) == candidate;
        if (!taken) break;
        candidate = name + Format("_%d", n);
    }
    tex.name = candidate + (suffix.empty() ? "" : "@" + suffix) + ".png";
    // Entered for ModelText, which writes this name on the subset line, and for the next primitive
    // with the same material.
    im->textureOfMaterial[material] = tex.name;
    im->textures.push_back(tex);
    return tex.name;
}

// ---- Geometry ------------------------------------------------------------------------

OutModel* ModelNamed(Importer* im, const std::string& name) {
    // Nodes whose stems clean up to one name share one model. That is how a collider joins the
    // mesh it belongs to, and how --merge gathers everything into a single model.
    for (OutModel& m : im->models)
        if (m.name == name) return &m;
    im->models.push_back(OutModel());
    im->models.back().name = name;
    return &im->models.back();
}

// Adds one primitive to `out`: reads its accessors, forms triangles by its mode, moves the points
// into the world and files the triangles under the list of its role. Primitives that cannot be
// drawn return true with a warning; false means the import fails with the error already reported.
bool AddPrimitive(Importer* im, i32 nodeIndex, i32 primIndex, const Mat4& world, const Role& role, OutModel* out) {
    const tinygltf::Model& m = im->G();
    const tinygltf::Node& node = m.nodes[nodeIndex];
    const tinygltf::Primitive& prim = m.meshes[node.mesh].primitives[primIndex];
    std::string label = MeshLabel(m, node.mesh) + Format(" primitive %d", primIndex);
    if (prim.mode == TINYGLTF_MODE_POINTS || prim.mode == TINYGLTF_MODE_LINE || prim.mode == TINYGLTF_MODE_LINE_LOOP ||
        prim.mode == TINYGLTF_MODE_LINE_STRIP) {
        im->Warn(label, "points and lines cannot be drawn; left out");
        return true;
    }
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        prim.mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return im->Fail(label, Format("primitive mode %d is not a glTF mode", prim.mode));
    if (!prim.targets.empty()) im->Warn(label, "morph targets left out");
    if (prim.material >= (i32)m.materials.size()) return im->Fail(label, Format("material %d does not exist", prim.material));
    auto posIt = prim.attributes.find("POSITION");
    if (posIt == prim.attributes.end()) return im->Fail(label, "has no POSITION attribute");
    std::vector<double> pos, uv, idx;
    // glTF stores positions as floats, so no other component type is taken.
    if (!ReadAccessor(im, posIt->second, label + " POSITION", 3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, &pos)) return false;
    size_t count = pos.size() / 3;
    // pointTotal runs over the whole import, so many small instances meet the same limit as one
    // large mesh. It is tested before any point is added.
    if (im->pointTotal + count > kMaxPoints) return im->Fail(label, "more points than the importer takes");
    // Colliders and occluders are not textured and get the identity mapping, which also keeps
    // their entries in `shared` alike.
    UvMapping map = MappingOf(im, role.kind == 0 ? prim.material : -1);
    if (role.kind == 0) {
        // A missing coordinate set is not an error: `uv` stays empty and every point gets (0, 0).
        auto uvIt = prim.attributes.find(Format("TEXCOORD_%d", map.set));
        if (uvIt != prim.attributes.end()) {
            if (!ReadAccessor(im, uvIt->second, label + Format(" TEXCOORD_%d", map.set), 2,
                              {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                               TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                              &uv))
                return false;
            // Points and coordinates are paired by index below, so a shorter list would be read
            // past its end.
            if (uv.size() / 2 != count)
                return im->Fail(label, Format("TEXCOORD_%d has %zu elements, POSITION %zu", map.set, uv.size() / 2, count));
        }
        if (prim.attributes.count("COLOR_0")) im->Warn(label, "vertex colours left out");
    }
    std::vector<i32> corners;
    if (prim.indices >= 0) {
        if (!ReadAccessor(im, prim.indices, label + " indices", 1,
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                          &idx))
            return false;
        for (size_t i = 0; i < idx.size(); i++) {
            // Compared before the cast, while the value is still a double: an unsigned 32-bit
            // index may not fit in i32, but one below `count` does.
            if (idx[i] >= (double)count)
                return im->Fail(Format("accessor %d (%s indices)", prim.indices, label.c_str()),
                                Format("index %.0f at %zu is out of range (%zu points)", idx[i], i, count));
            corners.push_back((i32)idx[i]);
        }
    } else {
        // Without indices the points are taken in the order they are stored.
        for (size_t i = 0; i < count; i++) corners.push_back((i32)i);
    }
    std::vector<std::array<i32, 3>> tris;
    size_t n = corners.size();
    if (prim.mode == TINYGLTF_MODE_TRIANGLES) {
        if (n % 3) im->Warn(label, "index count is not a multiple of three; the last corners are left out");
        // The bound is i + 2 < n because `n` is unsigned: n - 2 would wrap for fewer than three
        // corners.
        for (size_t i = 0; i + 2 < n; i += 3) tris.push_back({corners[i], corners[i + 1], corners[i + 2]});
    } else if (prim.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        // In a strip each corner after the second adds a triangle, and every second one has its
        // first two corners swapped to keep the winding. Corners 0 1 2 3 give (0, 1, 2) and (2, 1,
        // 3).
        for (size_t i = 0; i + 2 < n; i++)
            tris.push_back((i & 1) ? std::array<i32, 3>{corners[i + 1], corners[i], corners[i + 2]}
                                   : std::array<i32, 3>{corners[i], corners[i + 1], corners[i + 2]});
    } else {
        // Every triangle of a fan holds corner 0. It is put last, which leaves the winding
        // unchanged: corners 0 1 2 3 give (1, 2, 0) and (2, 3, 0).
        for (size_t i = 1; i + 1 < n; i++) tris.push_back({corners[i], corners[i + 1], corners[0]});
    }
    // A mirroring transform turns the faces inside out; swapping two corners turns them back.
    bool mirror = Determinant3(world) < 0;
    // The primitive's indices count from 0, so this is added to them for their place in the
    // model's point list. When points are reused it becomes the start of the earlier run instead.
    i32 first = (i32)out->points.size();
    f32 s = im->options->scale;
    // The lookup cannot miss: `uv` is filled only when the attribute was found above.
    i32 uvAccessor = uv.empty() ? -1 : prim.attributes.find(Format("TEXCOORD_%d", map.set))->second;
    std::array<double, 6> mapping = {map.m[0], map.m[1], map.m[2], map.m[3], map.m[4], map.m[5]};
    // Primitives often split one set of points by material. If the same position accessor was
    // already added to this model under the same matrix, its points are used again. Drawn
    // primitives also need equal texture coordinates, since a point holds just one pair; colliders
    // and occluders do not care.
    bool reuse = false;
    for (const OutModel::Shared& sh : out->shared)
        if (sh.position == posIt->second && sh.matrix == world &&
            (role.kind != 0 || (sh.uv == uvAccessor && sh.mapping == mapping && sh.mirrorU == map.mirrorU &&
                                sh.mirrorV == map.mirrorV))) {
            first = sh.first;
            reuse = true;
            break;
        }
    // The new run is recorded before its points are added, with `first` still the length of the
    // list.
    if (!reuse)
        out->shared.push_back(OutModel::Shared{posIt->second, uvAccessor, world, mapping, map.mirrorU, map.mirrorV, first});
    for (size_t i = 0; i < count && !reuse; i++) {
        double x = pos[i * 3], y = pos[i * 3 + 1], z = pos[i * 3 + 2];
        double wx = world[0] * x + world[4] * y + world[8] * z + world[12];
        double wy = world[1] * x + world[5] * y + world[9] * z + world[13];
        double wz = world[2] * x + world[6] * y + world[10] * z + world[14];
        // Finite inputs can still overflow when multiplied, so the result is tested again. The 1e9
        // limit applies before the import scale.
        if (!Finite(wx) || !Finite(wy) || !Finite(wz) || std::fabs(wx) > 1e9 || std::fabs(wy) > 1e9 || std::fabs(wz) > 1e9)
            return im->Fail(NodeLabel(m, nodeIndex), "a transformed point is not a finite number of reasonable size");
        // glTF's +y up becomes the world's -y; turning about z (x to -x as well) keeps the
        // axes right-handed, so a glTF front face stays a front face and +z stays forward.
        out->points.push_back({(f32)(-wx * s), (f32)(-wy * s), (f32)(wz * s)});
        // Kept in step with `points`, but in glTF axes and without the scale: at scale 2 the point
        // (1, 2, 3) is stored here as it is, while `points` received (-2, -4, 6).
        out->source.push_back({wx, wy, wz});
        double u = 0, v = 0;
        if (!uv.empty()) {
            u = map.m[0] * uv[i * 2] + map.m[1] * uv[i * 2 + 1] + map.m[2];
            v = map.m[3] * uv[i * 2] + map.m[4] * uv[i * 2 + 1] + map.m[5];
            // A doubled texture holds two periods of the original, so u = 1.5, the middle of the
            // mirrored copy, has to become 0.75. The halving comes after the transform, which is
            // expressed in the original image's coordinates.
            if (map.mirrorU) u *= 0.5;
            if (map.mirrorV) v *= 0.5;
        }
        // Added even when the primitive has no coordinates, because the model file stores exactly
        // one pair per point.
        out->uvs.push_back({(f32)u, (f32)v});
    }
    // Reused points take no new room and are not counted twice.
    if (!reuse) im->pointTotal += count;
    // Must run before the next statement, whose drawn[...] creates the entry: afterwards the
    // material would look known, miss its place in drawnOrder and never be written by ModelText.
    if (role.kind == 0 && !out->drawn.count(prim.material)) out->drawnOrder.push_back(prim.material);
    std::vector<std::array<i32, 3>>* target =
        role.kind == 1 ? &out->solid[role.material] : role.kind == 2 ? &out->occluding : &out->drawn[prim.material];
    // Called for what it records, not for its result: ModelText looks the texture name up by
    // material and relies on it being there.
    if (role.kind == 0) TextureFor(im, prim.material);
    for (auto t : tris) {
        // Triangles that name one point twice have no area. Strips use them to join separate
        // pieces, so they are dropped without a warning, and only after the alternation above has
        // counted them.
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
        if (mirror) std::swap(t[1], t[2]);
        target->push_back({first + t[0], first + t[1], first + t[2]});
    }
    return true;
}

// Converts a node's mesh and then its children, depth first. `path` holds the ancestors of the
// node being visited, and `parent` is their combined transform. A node listed under several
// parents is visited and converted once for each.
bool VisitNode(Importer* im, i32 index, const Mat4& parent, std::vector<i32>* path) {
    const tinygltf::Model& m = im->G();
    if (index < 0 || index >= (i32)m.nodes.size())
        return im->Fail(path->empty() ? "scene" : NodeLabel(m, path->back()), Format("names node %d, which does not exist", index));
    // Only the current path is searched, not every node seen: instancing a node twice is allowed,
    // being one's own ancestor would recurse without end.
    if (std::find(path->begin(), path->end(), index) != path->end())
        return im->Fail(NodeLabel(m, index), "is its own ancestor (the node hierarchy is recursive)");
    // Counted over the whole scene. A few levels that each list the next one several times
    // multiply quickly: ten levels of ten children each would already mean ten thousand million
    // visits.
    if (++im->visits > kMaxNodeVisits) return im->Fail(NodeLabel(m, index), "the scene instances too many nodes");
    // The visits recurse, so the depth is limited to bound the use of the stack.
    if (path->size() >= kMaxNodeDepth)
        return im->Fail(NodeLabel(m, index), Format("lies deeper than %zu levels in the node hierarchy", kMaxNodeDepth));
    Mat4 local;
    if (!LocalMatrix(im, index, &local)) return false;
    Mat4 world = Multiply(parent, local);
    const tinygltf::Node& node = m.nodes[index];
    std::string label = NodeLabel(m, index);
    if (node.camera >= 0) im->Warn(label, "camera left out");
    if (node.skin >= 0) im->Warn(label, "skin left out (the mesh is imported as it stands; --character imports it with its bones)");
    if (!node.weights.empty()) im->Warn(label, "morph weights left out");
    for (const auto& e : node.extensions) im->Warn(label, "extension " + e.first + " left out");
    if (node.mesh >= 0) {
        if (node.mesh >= (i32)m.meshes.size()) return im->Fail(label, Format("mesh %d does not exist", node.mesh));
        // Made afresh for each visit, so nothing carries over from another node.
        Role role;
        if (!RoleOf(im, index, &role)) return false;
        // Merged, everything goes into one model called after the import. Otherwise the stem gives
        // each object its own, so "Chair" in "room.glb" becomes room_chair.
        std::string modelName = im->options->merge ? im->base : im->base + "_" + SafeName(role.stem);
        OutModel* out = ModelNamed(im, modelName);
        for (i32 p = 0; p < (i32)m.meshes[node.mesh].primitives.size(); p++)
            if (!AddPrimitive(im, index, p, world, role, out)) return false;
    }
    // The node joins the path only while its children are visited and is taken off again for its
    // siblings. On a failure it stays there, which does no harm because the whole import stops.
    path->push_back(index);
    for (int child : node.children)
        if (!VisitNode(im, child, world, path)) return false;
    path->pop_back();
    return true;
}

// ---- Output --------------------------------------------------------------------------

std::string CommentLine(const std::string& text) {
    // Control characters become blanks below, because a line break in the input's file name would
    // end the comment and put the rest of the name among the model's data.
    std::string line = "# " + text.substr(0, 150);
    for (char& c : line)
        if ((unsigned char)c < 32 || c == 127) c = ' ';
    return line + "\n";
}

// Shortest fixed-point text the model reader takes: no exponent, no "-0".
std::string Num(f32 value) {
    char buffer[64];
    // Six decimals, with the trailing zeros then cut: 1.5 goes from "1.500000" to "1.5", and 2
    // from "2.000000" through "2." to "2". A tiny negative prints as "-0.000000" and is cut to
    // "-0", which is mended below.
    snprintf(buffer, sizeof buffer, "%.6f", (double)value);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0" || s.empty()) s = "0";
    return s;
}

// libpng hands the file over in pieces, and each is appended to the vector given to
// png_set_write_fn.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    std::vector<u8>* out = (std::vector<u8>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

// The output is a vector in memory, so there is nothing to flush, but libpng is given a function
// of its own rather than its default for files.
void PngFlush(png_structp) {}

// Encodes 8-bit RGBA pixels and leaves the alpha channel out of the file when every pixel is
// opaque. `bytes` is appended to, so it should come in empty; after a failure it may hold part of
// a file.
bool EncodePng(const OutTexture& tex, std::vector<u8>* bytes) {
    volatile bool alpha = false;
    for (size_t i = 3; i < tex.rgba.size(); i += 4) alpha = alpha || tex.rgba[i] != 255;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error inside libpng comes back here by longjmp. The destroy call also copes with the case
    // where only the first struct was made.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, bytes, PngWrite, PngFlush);
    png_set_IHDR(png, info, tex.width, tex.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Sized for four channels, which is enough for both forms. Without alpha the pixels are packed
    // to three bytes each and the rest of the row is not read.
    std::vector<u8> row((size_t)tex.width * 4);
    for (i32 y = 0; y < tex.height; y++) {
        const u8* src = &tex.rgba[(size_t)y * tex.width * 4];
        if (alpha) memcpy(row.data(), src, (size_t)tex.width * 4);
        else
            for (i32 x = 0; x < tex.width; x++) memcpy(&row[x * 3], &src[x * 4], 3);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes a model in the game's text format. One triangle list holds everything: drawn subsets
// first, then colliders, then the occluder. Each is named by a range from its first triangle up
// to, but not including, its end. The counts come ahead of the data and must match it exactly.
std::string ModelText(Importer* im, const OutModel& model) {
    std::vector<std::array<i32, 3>> tris;
    std::string subsets, colliders, occluders;
    // Subsets in the file's order: coplanar faces of two materials then draw as they did.
    for (i32 material : model.drawnOrder) {
        const std::vector<std::array<i32, 3>>& list = model.drawn.at(material);
        // A material whose triangles all had no area leaves an empty list. It gets no line, and
        // the count further down skips it in the same way.
        if (list.empty()) continue;
        // Ranges follow one another without gaps: two drawn triangles, twelve of a wooden collider
        // and two of the occluder give 0 2, then wood 2 14, then Occlusion 14 16.
        i32 first = (i32)tris.size();
        tris.insert(tris.end(), list.begin(), list.end());
        subsets += Format("%s %d %d\n", im->textureOfMaterial[material].c_str(), first, (i32)tris.size());
    }
    // Taken before the colliders are added: only triangles up to here have texture coordinates,
    // and only they are repeated in the list of coordinate indices at the end.
    i32 drawnEnd = (i32)tris.size();
    i32 subsetCount = 0, colliderCount = 0;
    for (const auto& kv : model.drawn) subsetCount += kv.second.empty() ? 0 : 1;
    // One range per ground material, so colliders of the same material from several nodes become
    // one.
    for (const auto& kv : model.solid) {
        if (kv.second.empty()) continue;
        i32 first = (i32)tris.size();
        tris.insert(tris.end(), kv.second.begin(), kv.second.end());
        colliders += Format("%s %d %d\n", kv.first.c_str(), first, (i32)tris.size());
        colliderCount++;
    }
    if (!model.occluding.empty()) {
        i32 first = (i32)tris.size();
        tris.insert(tris.end(), model.occluding.begin(), model.occluding.end());
        occluders += Format("Occlusion %d %d\n", first, (i32)tris.size());
    }
    std::string text = CommentLine("imported from " + fs::path(im->options->input).filename().string() +
                                   " by gloamwick-import; the world's y points down");
    // The total over all points. It stays 0 for a model without bones, and then the function
    // returns before the two weight sections.
    i32 weightCount = 0;
    for (const auto& list : model.weights) weightCount += (i32)list.size();
    // Points and UVs both get the number of points, which relies on AddPrimitive adding one pair
    // for each point.
    text += Format("SUBSETS %d\nCOLLIDERS %d\nOCCLUDERS %d\nTRIANGLES %d\nPOINTS %d\nUVS %d\nWEIGHTS %d\n", subsetCount,
                   colliderCount, occluders.empty() ? 0 : 1, (i32)tris.size(), (i32)model.points.size(),
                   (i32)model.points.size(), weightCount);
    text += subsets + colliders + occluders;
    for (const auto& t : tris) text += Format("%d %d %d\n", t[0], t[1], t[2]);
    for (const auto& p : model.points) text += Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]) + "\n";
    for (const auto& uv : model.uvs) text += Num(uv[0]) + " " + Num(uv[1]) + "\n";
    // Texture coordinates are stored one per point, so each corner names its own point.
    for (i32 i = 0; i < drawnEnd; i++) text += Format("%d %d %d\n", tris[i][0], tris[i][1], tris[i][2]);
    if (weightCount == 0) return text;
    for (const auto& list : model.weights)
        for (const OutWeight& w : list)
            text += Format("%d ", w.bone) + Num(w.weight) + " " + Num(w.x) + " " + Num(w.y) + " " + Num(w.z) + "\n";
    // After the weights themselves comes one line per point with the start and length of its run
    // in them: lists of 2, 1 and 3 weights give 0 2, then 2 1, then 3 3.
    i32 first = 0;
    for (const auto& list : model.weights) {
        text += Format("%d %zu\n", first, list.size());
        first += (i32)list.size();
    }
    return text;
}

// An empty file skips fwrite, as its data pointer may be null.
bool WriteFile(const fs::path& path, const void* bytes, size_t size) {
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || fwrite(bytes, 1, size, f) == size;
    // fclose comes first in the condition so that it runs even after a failed write. Its own
    // result counts as well, since buffered bytes may reach the disk only then.
    return fclose(f) == 0 && ok;
}

// Writes everything into a fresh directory beside the target, then moves it in: the
// whole directory when the target does not exist yet, else file by file after checking
// that nothing would be replaced unasked.
bool WriteAll(Importer* im, const std::map<std::string, std::vector<u8>>& files) {
    fs::path target = fs::path(im->options->dataDir).lexically_normal();
    // A path written with a slash at the end, such as "data/", has an empty last part. It is taken
    // off so that the parent and the name of the temporary directory come out right.
    if (target.filename().empty()) target = target.parent_path();
    std::error_code error;
    bool targetExists = fs::exists(target, error);
    if (targetExists && !fs::is_directory(target, error))
        return im->Fail(target.string(), "exists and is not a directory");
    // All files are checked before the first is written, so a refusal leaves the target as it was.
    if (targetExists && !im->options->overwrite)
        for (const auto& kv : files)
            if (fs::exists(target / kv.first, error))
                return im->Fail(kv.first, Format("already exists in %s (--overwrite replaces it)", target.string().c_str()));
    // The temporary directory goes beside the target, not into the system's own, because a rename
    // works only within one file system.
    fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::path temp;
    for (i32 attempt = 0; attempt < 1000 && temp.empty(); attempt++) {
        // The name holds the process number and a counter. create_directory gives false for one
        // that already exists, for instance left by another run, and the next number is tried.
        fs::path candidate = parent / Format(".%s.import-%d-%d", target.filename().string().c_str(), (i32)getpid(), attempt);
        if (fs::create_directory(candidate, error)) temp = candidate;
    }
    if (temp.empty()) return im->Fail(parent.string(), "cannot make a temporary directory here");
    bool ok = true;
    for (const auto& kv : files) {
        if (!ok) break;
        // Its error is not looked at: if the directory could not be made, opening the file right
        // after fails and is reported.
        fs::create_directories((temp / kv.first).parent_path(), error);
        ok = WriteFile(temp / kv.first, kv.second.data(), kv.second.size());
        if (!ok) im->Fail((temp / kv.first).string(), "cannot be written");
    }
    if (ok && !targetExists) {
        // With no target yet, a single rename makes the whole result appear at once, so no
        // half-filled directory is seen under its name. Clearing `temp` afterwards tells the
        // cleanup that nothing is left to remove.
        fs::rename(temp, target, error);
        if (error) ok = im->Fail(target.string(), "cannot be made: " + error.message());
        else temp.clear();
    } else if (ok) {
        std::vector<fs::path> moved;
        for (const auto& kv : files) {
            // The target may exist without its models or textures directory.
            fs::create_directories((target / kv.first).parent_path(), error);
            fs::rename(temp / kv.first, target / kv.first, error);
            if (error) {
                ok = im->Fail((target / kv.first).string(), "cannot be moved in: " + error.message());
                for (const fs::path& p : moved) fs::remove(p, error);
                break;
            }
            moved.push_back(target / kv.first);
        }
    }
    // Reached on success and failure alike, so the temporary directory goes away in both cases,
    // along with the empty directories the moved files leave in it.
    if (!temp.empty()) fs::remove_all(temp, error);
    if (!ok) {
        if (im->result->error.empty()) im->Fail(target.string(), "cannot be written");
        return false;
    }
    // Filled only once everything is in place, so after a failure the list names no files.
    for (const auto& kv : files) im->result->written.push_back(kv.first);
    return true;
}

// Decodes every image with our own decoders; one that cannot be decoded does not fail
// the whole load: the material then shows its colour alone, with a warning.
bool LoadImageLenient(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int reqWidth,
                      int reqHeight, const unsigned char* bytes, int size, void* user) {
    (void)err, (void)warn, (void)reqWidth, (void)reqHeight;
    // The pointer given to SetImageLoader in LoadGltf, so warnings reach the import being run.
    Importer* im = (Importer*)user;
    std::string why;
    i32 width = 0, height = 0;
    // tinygltf hands over a buffer view's bytes without checking that the view lies inside
    // its buffer; the file being read already holds both, so that is checked here.
    if (image->bufferView >= 0) {
        const tinygltf::Model& m = im->own;
        const tinygltf::BufferView* view =
            image->bufferView < (i32)m.bufferViews.size() ? &m.bufferViews[image->bufferView] : nullptr;
        // The size of the buffer the view names, or 0 when the view or the buffer does not exist,
        // which makes the comparisons below come out as refused. The length is again tested by
        // subtraction to avoid overflow.
        size_t room = view && view->buffer >= 0 && view->buffer < (i32)m.buffers.size() ? m.buffers[view->buffer].data.size() : 0;
        if (!view || view->byteOffset > room || view->byteLength > room - view->byteOffset || size < 0 ||
            (size_t)size != view->byteLength) {
            im->Warn(Format("image %d", index), Format("buffer view %d runs past the end of its buffer; the material's colour is used alone",
                                                       image->bufferView));
            // No pixels and a width of -1 are the sign by which TextureFor knows the image is
            // unusable. True is returned all the same, because false would make tinygltf fail the
            // whole file.
            image->image.clear();
            image->width = image->height = -1;
            return true;
        }
    }
    // The fields set below describe what DecodeImageRgba always delivers, four channels of 8 bits,
    // whatever the file held.
    if (size > 0 && DecodeImageRgba(bytes, (size_t)size, &width, &height, &image->image, &why)) {
        image->width = width;
        image->height = height;
        image->component = 4;
        image->bits = 8;
        image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        return true;
    }
    im->Warn(Format("image %d", index), "cannot be decoded (" + (why.empty() ? std::string("no data") : why) +
                                            "); the material's colour is used alone");
    image->image.clear();
    image->width = image->height = -1;
    return true;
}

// Refuses what the conversion cannot take, whatever it is asked to make.
bool CheckLoaded(Importer* im) {
    const tinygltf::Model& m = im->G();
    // Required extensions change how a file has to be read, so an unknown one stops the import.
    // Those merely used are left to the warnings given along the way.
    for (const std::string& ext : m.extensionsRequired)
        if (ext != "KHR_texture_transform") return im->Fail("extensionsRequired", "needs " + ext + ", which is not imported");
    return true;
}

// Turns the chosen scene into models and textures, held in `files` and not yet written. Animations
// and lights are only warned about.
bool ConvertModels(Importer* im, FileSet* files) {
    const tinygltf::Model& m = im->G();
    if (!m.animations.empty())
        im->Warn("animations", Format("%zu left out (gloamwick-import --character imports them)", m.animations.size()));
    if (!m.lights.empty()) im->Warn("KHR_lights_punctual", "lights left out");
    std::vector<i32> roots;
    if (!m.scenes.empty()) {
        // A file that names no default scene gets its first one.
        i32 scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (scene >= (i32)m.scenes.size()) return im->Fail("scene", Format("scene %d does not exist", scene));
        roots = m.scenes[scene].nodes;
        if (m.scenes.size() > 1) im->Warn("scenes", Format("only scene %d is imported", scene));
    } else {
        // No scene: every node that is nobody's child is a root.
        std::vector<bool> child(m.nodes.size(), false);
        for (const tinygltf::Node& n : m.nodes)
            for (int c : n.children)
                if (c >= 0 && c < (i32)child.size()) child[c] = true;
        for (i32 i = 0; i < (i32)m.nodes.size(); i++)
            if (!child[i]) roots.push_back(i);
        // If every node has a parent, following the parents never ends, so there must be a cycle
        // and no place to start.
        if (roots.empty() && !m.nodes.empty()) return im->Fail("nodes", "every node is some node's child (the hierarchy is recursive)");
    }
    // Shared by all roots: each visit that succeeds takes its own node off again, so every root
    // starts with an empty path.
    std::vector<i32> path;
    for (i32 r : roots)
        if (!VisitNode(im, r, Identity(), &path)) return false;
    return CollectFiles(im, files);
}

// Makes the output files, keyed by their path below the data directory. Models come first, as
// their texts need only the texture names; the textures are encoded afterwards.
bool CollectFiles(Importer* im, FileSet* files) {
    for (const OutModel& model : im->models) {
        size_t triangles = model.occluding.size();
        for (const auto& kv : model.drawn) triangles += kv.second.size();
        for (const auto& kv : model.solid) triangles += kv.second.size();
        // Can happen when a mesh holds just points and lines, or only triangles without area.
        if (triangles == 0) {
            im->Warn("model " + model.name, "has no triangles; not written");
            continue;
        }
        std::string text = ModelText(im, model);
        (*files)["models/" + model.name + ".mdl"] = std::vector<u8>(text.begin(), text.end());
    }
    // Tested before the textures are added: textures without a model do not count as an import.
    if (files->empty()) return im->Fail("scene", "holds no triangles to import");
    for (const OutTexture& tex : im->textures) {
        std::vector<u8> png;
        if (!EncodePng(tex, &png)) return im->Fail("texture " + tex.name, "PNG encoding failed");
        (*files)["textures/" + tex.name] = png;
    }
    return true;
}

// An import from memory reads nothing else: a buffer or image named by a file is refused.
bool NoFileExists(const std::string&, void*) { return false; }
// The path is returned unexpanded, as no file is going to be opened by it.
std::string KeepPath(const std::string& path, void*) { return path; }
// False makes tinygltf treat the file as unreadable, and the text added to *err ends up in the
// error the caller sees.
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "File not read (the input came from memory): " + path + "\n";
    return false;
}
bool NoFileWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "nothing is written while reading\n";
    return false;
}

// The JSON of a .glb: its first chunk, when the container holds together.
bool GlbJson(Importer* im, const u8* bytes, size_t size, const char** text, size_t* length) {
    // Puts a little-endian number together from single bytes, so neither alignment nor the byte
    // order of the machine matters. It reads four bytes from `at` without a check.
    auto word = [&](size_t at) { return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 | (uint32_t)bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24; };
    // Twenty bytes are the 12-byte file header and the 8-byte header of the first chunk: its
    // length at 12 and its type at 16. The test has to come before both reads.
    if (size < 20 || memcmp(bytes, "glTF", 4) != 0) return im->Fail("glb", "is not a binary glTF container (no \"glTF\" header)");
    uint32_t chunk = word(12);
    if (word(16) != 0x4E4F534Au) return im->Fail("glb", "its first chunk is not JSON");
    // size - 20 cannot wrap, because shorter files were refused above. The text handed back points
    // into `bytes` and is not terminated by a zero.
    if (chunk > size - 20) return im->Fail("glb", "its JSON chunk runs past the end of the file");
    *text = (const char*)bytes + 20;
    *length = chunk;
    return true;
}

// Reads the file's bytes (from memory, or from `path` with the files it names beside it)
// into im->own, refusing wrongly typed JSON before tinygltf sees it.
bool LoadGltf(Importer* im, const u8* bytes, size_t size, bool binary, const std::string& baseDir, bool fromMemory) {
    // tinygltf takes the length as an unsigned int, so a larger size would be cut silently by the
    // casts below.
    if (size > 0xFFFFFFFFu) return im->Fail("glTF", "is larger than 4 GiB");
    const char* json = (const char*)bytes;
    size_t jsonSize = size;
    if (binary && !GlbJson(im, bytes, size, &json, &jsonSize)) return false;
    // Must come before the loader runs: it looks at the raw JSON, which for a .glb is the chunk
    // found above and otherwise the whole input.
    if (!CheckJsonTypes(im, json, jsonSize)) return false;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(LoadImageLenient, im);
    // Replaces all of tinygltf's file access, so a buffer or image given by file name fails
    // instead of being opened.
    if (fromMemory) loader.SetFsCallbacks(tinygltf::FsCallbacks{NoFileExists, KeepPath, NoFileRead, NoFileWrite, nullptr});
    std::string err, warn;
    bool loaded = binary ? loader.LoadBinaryFromMemory(&im->own, &err, &warn, bytes, (unsigned)size, baseDir)
                         : loader.LoadASCIIFromString(&im->own, &err, &warn, (const char*)bytes, (unsigned)size, baseDir);
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    // Several messages are joined into one line, because the error is reported as a single reason.
    for (char& c : err)
        if (c == '\n') c = ';';
    if (!loaded) return im->Fail("glTF", err.empty() ? "cannot be read" : err);
    return true;
}

// The step shared by imports from disk and from memory: a character name in the options selects
// the import with bones, otherwise the scene becomes plain models.
bool Convert(Importer* im, FileSet* files) {
    if (!CheckLoaded(im)) return false;
    if (!im->options->character.empty()) return BuildCharacter(im, -1, files);
    return ConvertModels(im, files);
}

// Prepares an importer and must run before anything that can warn or fail. Only the addresses of
// `options` and `result` are kept, so both must outlive the importer.
bool Begin(Importer* im, const ImportOptions& options, ImportResult* result) {
    *result = ImportResult();
    im->options = &options;
    im->result = result;
    im->file = options.input;
    // Written as a negated comparison so that NaN, which is not greater than 0, is refused too.
    if (!(options.scale > 0) || !std::isfinite(options.scale)) return im->Fail("--scale", "must be a positive number");
    // The character's name comes first, then the name given, then the input file's name without
    // its extension. The cleaned result begins the name of every file made.
    std::string name = !options.character.empty() ? options.character : !options.name.empty() ? options.name
                                                                       : fs::path(options.input).stem().string();
    im->base = SafeName(name);
    return true;
}

}  // namespace gltfimport

using namespace gltfimport;

// Makes a name fit for the game's files: lower-case letters, digits, - and _, at most 40
// characters. "Oak Door.001" becomes oak_door_001. Different names can come out the same, so
// callers that need them distinct must see to it themselves.
std::string SafeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        char l = (char)std::tolower((unsigned char)c);
        // Works byte by byte, so a letter stored as two bytes in UTF-8 becomes two underscores.
        out += ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '-' || l == '_') ? l : '_';
    }
    if (out.size() > 40) out.resize(40);
    return out.empty() ? "unnamed" : out;
}


namespace gltfimport {

// Reads the whole input into memory and hands it to LoadGltf. A ".glb" ending, in any case,
// selects the binary form; the content is checked only afterwards.
bool ReadInput(Importer* im) {
    const ImportOptions& options = *im->options;
    std::error_code error;
    if (!fs::is_regular_file(options.input, error)) return im->Fail("file", "does not exist or is not a file");
    std::vector<u8> bytes;
    {
        FILE* f = fopen(options.input.c_str(), "rb");
        if (!f) return im->Fail("file", "cannot be opened");
        u8 chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        // fread returns 0 both at the end and on an error, and only ferror tells them apart. It
        // has to be asked before fclose.
        bool bad = ferror(f);
        fclose(f);
        if (bad) return im->Fail("file", "cannot be read");
    }
    // Buffers and images that the file names are looked for relative to this directory.
    std::string baseDir = fs::path(options.input).parent_path().string();
    return LoadGltf(im, bytes.data(), bytes.size(), EndsWith(options.input, ".glb"), baseDir, false);
}

}  // namespace gltfimport

// Reads, converts and only then writes: until WriteAll begins, everything is in memory, so a bad
// input leaves the disk untouched.
int32_t ImportGltf(const ImportOptions& options, ImportResult* result) {
    Importer im;
    if (!Begin(&im, options, result) || !ReadInput(&im)) return 0;
    FileSet files;
    if (!Convert(&im, &files)) return 0;
    return WriteAll(&im, files) ? 1 : 0;
}

// Loads a file with the importer's checks but converts nothing. *model and *error are each set
// only in their own case, success or failure.
int32_t ReadGltfForImport(const std::string& path, tinygltf::Model* model, std::vector<std::string>* warnings,
                          std::string* error) {
    ImportOptions options;
    options.input = path;
    ImportResult result;
    Importer im;
    bool ok = Begin(&im, options, &result) && ReadInput(&im);
    // Added before the result is tested, so the caller gets the warnings of a failed read as well.
    // Earlier entries in the list stay.
    warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
    if (!ok) {
        *error = result.error;
        return 0;
    }
    *model = std::move(im.own);
    return 1;
}

// The same conversion without touching the disk. options.input is not opened, but it still
// supplies the model's name when no other is given and is mentioned in the model's first line.
int32_t ImportGltfFromMemory(const ImportOptions& options, const uint8_t* bytes, size_t size, bool binary,
                             ImportResult* result, std::map<std::string, std::vector<uint8_t>>* files) {
    Importer im;
    files->clear();
    if (!Begin(&im, options, result)) return 0;
    if (!LoadGltf(&im, bytes, size, binary, "", true) || !Convert(&im, files)) {
        // A failed conversion may already have made some files; they are cleared so that the
        // caller gets all of them or none.
        files->clear();
        return 0;
    }
    return 1;
}

// Writes files made earlier, for instance by ImportGltfFromMemory, under the same rules as an
// import. Begin empties *result first, so warnings from the conversion are lost if the same object
// is passed again.
int32_t WriteDataFiles(const ImportOptions& options, const std::map<std::string, std::vector<uint8_t>>& files,
                       ImportResult* result) {
    Importer im;
    if (!Begin(&im, options, result)) return 0;
    return WriteAll(&im, files) ? 1 : 0;
}

// ---- The pieces the level importer builds on ----------------------------------------

struct GltfSession {
    Importer im;
};

// Opens a file for conversion node by node and returns a session to be ended with GltfClose, or
// null with the error in *result. The session keeps pointers to `options` and `result`, so both
// must live as long as it does.
GltfSession* GltfOpen(const ImportOptions& options, ImportResult* result) {
    GltfSession* session = new GltfSession();
    Importer& im = session->im;
    // The same reading as a model import: JSON types checked, images by our own decoders.
    bool ok = Begin(&im, options, result) && ReadInput(&im);
    // Takes the place of CheckLoaded, which is not called here, and accepts punctual lights as
    // well. After a failed read `ok` is false already, and no second error is raised.
    for (const std::string& ext : im.own.extensionsRequired)
        if (ok && ext != "KHR_texture_transform" && ext != "KHR_lights_punctual")
            ok = im.Fail("extensionsRequired", "needs " + ext + ", which is not imported");
    if (!ok) {
        delete session;
        return nullptr;
    }
    return session;
}

void GltfClose(GltfSession* session) { delete session; }

// The reference points into the session and is gone after GltfClose.
const tinygltf::Model& GltfFile(const GltfSession* session) { return session->im.G(); }

// The transform relative to the parent only, in glTF axes and column-major. The caller multiplies
// along the hierarchy to get the world matrix that GltfAddNodeMesh expects.
int32_t GltfLocalMatrix(GltfSession* session, int32_t node, double matrix[16]) {
    if (node < 0 || node >= (i32)session->im.G().nodes.size()) return session->im.Fail("scene", Format("node %d does not exist", node));
    Mat4 local;
    if (!LocalMatrix(&session->im, node, &local)) return 0;
    std::copy(local.begin(), local.end(), matrix);
    return 1;
}

// Adds a node's mesh to the model called `model`, making it on first use. `matrix` is applied as
// it is, in place of the node's own transform, and the children are not visited. A node without a
// mesh, or one that does not exist, adds nothing and counts as success.
int32_t GltfAddNodeMesh(GltfSession* session, int32_t node, const double matrix[16], const std::string& model) {
    Importer* im = &session->im;
    const tinygltf::Model& m = im->G();
    if (node < 0 || node >= (i32)m.nodes.size() || m.nodes[node].mesh < 0) return 1;
    if (m.nodes[node].mesh >= (i32)m.meshes.size())
        return im->Fail(NodeLabel(m, node), Format("mesh %d does not exist", m.nodes[node].mesh));
    Role role;
    if (!RoleOf(im, node, &role)) return 0;
    Mat4 world;
    std::copy(matrix, matrix + 16, world.begin());
    // The name is used as given, without the import's base name or SafeName, both of which
    // VisitNode applies.
    OutModel* out = ModelNamed(im, model);
    for (i32 p = 0; p < (i32)m.meshes[m.nodes[node].mesh].primitives.size(); p++)
        if (!AddPrimitive(im, node, p, world, role, out)) return 0;
    return 1;
}

// The same marks as in RoleOf, names and extras of node and mesh, but without raising an error, so
// it can be asked about any node, even one without a mesh.
int32_t GltfNodeIsSolidOrOccluder(GltfSession* session, int32_t node) {
    const tinygltf::Model& m = session->im.G();
    if (node < 0 || node >= (i32)m.nodes.size()) return 0;
    const tinygltf::Node& n = m.nodes[node];
    const std::string meshName = n.mesh >= 0 && n.mesh < (i32)m.meshes.size() ? m.meshes[n.mesh].name : "";
    bool marked = EndsWith(n.name, "_collider") || EndsWith(n.name, "_occluder") || EndsWith(meshName, "_collider") ||
                  EndsWith(meshName, "_occluder") || ExtrasFlag(n.extras, "collider") || ExtrasFlag(n.extras, "occluder");
    if (n.mesh >= 0 && n.mesh < (i32)m.meshes.size())
        marked = marked || ExtrasFlag(m.meshes[n.mesh].extras, "collider") || ExtrasFlag(m.meshes[n.mesh].extras, "occluder");
    return marked ? 1 : 0;
}

void GltfWarn(GltfSession* session, const std::string& object, const std::string& reason) { session->im.Warn(object, reason); }

// Lets the level importer report errors through the same result. What Fail returns is handed on as
// 0 or 1, so a caller can return it directly.
int32_t GltfFail(GltfSession* session, const std::string& object, const std::string& reason) {
    return session->im.Fail(object, reason) ? 1 : 0;
}

std::string GltfNodeLabel(const GltfSession* session, int32_t node) { return NodeLabel(session->im.G(), node); }

// Like CollectFiles, but appends to a list the caller may already have put files in, and having no
// triangles at all is not an error. Call it after the last GltfAddNodeMesh, since it writes out
// the models as they stand.
int32_t GltfModelFiles(GltfSession* session, std::vector<std::pair<std::string, std::vector<uint8_t>>>* files) {
    Importer* im = &session->im;
    for (const OutModel& model : im->models) {
        size_t triangles = model.occluding.size();
        for (const auto& kv : model.drawn) triangles += kv.second.size();
        for (const auto& kv : model.solid) triangles += kv.second.size();
        if (triangles == 0) {
            im->Warn("model " + model.name, "has no triangles; not written");
            continue;
        }
        std::string text = ModelText(im, model);
        files->push_back({"models/" + model.name + ".mdl", std::vector<u8>(text.begin(), text.end())});
    }
    for (const OutTexture& tex : im->textures) {
        std::vector<u8> png;
        if (!EncodePng(tex, &png)) return im->Fail("texture " + tex.name, "PNG encoding failed") ? 1 : 0;
        files->push_back({"textures/" + tex.name, png});
    }
    return 1;
}

// Writes the caller's list in one go through WriteAll, so either all of it goes in or an error is
// reported.
int32_t GltfWriteFiles(GltfSession* session, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::map<std::string, std::vector<u8>> all;
    for (const auto& kv : files) {
        // Turning the list into a map would silently keep just one of two files with the same
        // path, so a repeated one is an error.
        if (all.count(kv.first)) return session->im.Fail(kv.first, "would be written twice") ? 1 : 0;
        all[kv.first] = kv.second;
    }
    return WriteAll(&session->im, all) ? 1 : 0;
}

// A node's shape as points and triangles in the world's axes and scale, without adding it to any
// model. The lists are emptied first, so a node without a mesh gives empty lists and success.
int32_t GltfNodeGeometry(GltfSession* session, int32_t node, const double matrix[16],
                         std::vector<std::array<float, 3>>* points, std::vector<std::array<int32_t, 3>>* triangles) {
    Importer* im = &session->im;
    const tinygltf::Model& m = im->G();
    points->clear();
    triangles->clear();
    if (node < 0 || node >= (i32)m.nodes.size() || m.nodes[node].mesh < 0) return 1;
    if (m.nodes[node].mesh >= (i32)m.meshes.size())
        return im->Fail(NodeLabel(m, node), Format("mesh %d does not exist", m.nodes[node].mesh));
    Role role;
    // As an occluder, the primitives need neither coordinates nor a baked texture, and all
    // triangles land in the one list copied out below. RoleOf is not asked, so the node's own
    // marks make no difference.
    role.kind = 2;  // the shape alone: no texture, no coordinates
    Mat4 world;
    std::copy(matrix, matrix + 16, world.begin());
    OutModel scratch;
    // AddPrimitive counts the points of the scratch model as well. The total is put back
    // afterwards, so that looking at a shape does not use up the import's point limit.
    size_t total = im->pointTotal;
    for (i32 p = 0; p < (i32)m.meshes[m.nodes[node].mesh].primitives.size(); p++)
        if (!AddPrimitive(im, node, p, world, role, &scratch)) return 0;
    im->pointTotal = total;
    *points = scratch.points;
    *triangles = scratch.occluding;
    return 1;
}
