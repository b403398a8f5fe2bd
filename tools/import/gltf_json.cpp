// The glTF JSON checked against the types of the glTF 2.0 schema before tinygltf reads it:
// tinygltf passes over a field of the wrong type as if it were absent, so a wrongly typed
// file would import as something else than its maker meant. Fields the schema does not
// know are left alone (extensions and extras may hold anything of their own).
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

#include "gltf_internal.h"

namespace gltfimport {

namespace {

using Json = nlohmann::json;

// The kinds a field's value can have. The plural ones are arrays whose elements are checked as the
// matching singular kind, and kIndexMap is an object with free keys whose values are all indices.
// A new kind needs a case in Checker::Value, and a new array kind also a place in the element
// mapping there.
enum Kind { kString, kNumber, kIndex, kBool, kNumbers, kIndices, kStrings, kObject, kObjects, kIndexMap, kIndexMaps };

// One known field of an object. A field that is absent passes, so a row says what type a value
// must have when present, not that it must be present.
struct Field {
    const char* name;
    Kind kind;
    const struct Shape* shape = nullptr;  // for kObject and kObjects
};

// The known fields of one kind of object. The list only refers to its rows and does not own them;
// they last because each Shape below is a constant at namespace scope. A Shape must also stand
// above the ones that take its address.
struct Shape {
    const char* label;  // how an element of a top-level array is named; null for nested objects
    std::initializer_list<Field> fields;
};

// Every object may also carry "name" (a string), "extensions" (an object of objects) and
// "extras" (anything); those are checked for all alike.
const Shape kTextureTransform{nullptr, {{"offset", kNumbers}, {"rotation", kNumber}, {"scale", kNumbers}, {"texCoord", kIndex}}};
// ExtensionShape recognises this shape and the next two by address, so an equal copy under another
// name would no longer have its KHR_texture_transform checked.
const Shape kTextureInfo{nullptr, {{"index", kIndex}, {"texCoord", kIndex}}};
const Shape kNormalInfo{nullptr, {{"index", kIndex}, {"texCoord", kIndex}, {"scale", kNumber}}};
const Shape kOcclusionInfo{nullptr, {{"index", kIndex}, {"texCoord", kIndex}, {"strength", kNumber}}};
const Shape kPbr{nullptr,
                 {{"baseColorFactor", kNumbers},
                  {"baseColorTexture", kObject, &kTextureInfo},
                  {"metallicFactor", kNumber},
                  {"roughnessFactor", kNumber},
                  {"metallicRoughnessTexture", kObject, &kTextureInfo}}};
const Shape kSparseIndices{nullptr, {{"bufferView", kIndex}, {"byteOffset", kIndex}, {"componentType", kIndex}}};
const Shape kSparseValues{nullptr, {{"bufferView", kIndex}, {"byteOffset", kIndex}}};
const Shape kSparse{nullptr, {{"count", kIndex}, {"indices", kObject, &kSparseIndices}, {"values", kObject, &kSparseValues}}};
// Attribute names are free keys, so any name is accepted as long as its value is an index; targets
// is an array of such maps.
const Shape kPrimitive{nullptr,
                       {{"attributes", kIndexMap}, {"indices", kIndex}, {"material", kIndex}, {"mode", kIndex}, {"targets", kIndexMaps}}};
const Shape kChannelTarget{nullptr, {{"node", kIndex}, {"path", kString}}};
const Shape kChannel{nullptr, {{"sampler", kIndex}, {"target", kObject, &kChannelTarget}}};
const Shape kAnimSampler{nullptr, {{"input", kIndex}, {"interpolation", kString}, {"output", kIndex}}};
const Shape kOrtho{nullptr, {{"xmag", kNumber}, {"ymag", kNumber}, {"zfar", kNumber}, {"znear", kNumber}}};
const Shape kPersp{nullptr, {{"aspectRatio", kNumber}, {"yfov", kNumber}, {"zfar", kNumber}, {"znear", kNumber}}};
const Shape kSpot{nullptr, {{"innerConeAngle", kNumber}, {"outerConeAngle", kNumber}}};
// The label goes unused while lights are reached through the root's extensions: the prefix is not
// empty there, so a bad value is reported under "glTF" as
// extensions.KHR_lights_punctual.lights[0].intensity.
const Shape kLight{"light", {{"color", kNumbers}, {"intensity", kNumber}, {"type", kString}, {"range", kNumber}, {"spot", kObject, &kSpot}}};
const Shape kNodeLight{nullptr, {{"light", kIndex}}};
const Shape kLights{nullptr, {{"lights", kObjects, &kLight}}};

const Shape kAsset{nullptr, {{"version", kString}, {"minVersion", kString}, {"generator", kString}, {"copyright", kString}}};
const Shape kScene{"scene", {{"nodes", kIndices}}};
const Shape kNode{"node",
                  {{"camera", kIndex}, {"children", kIndices}, {"skin", kIndex}, {"matrix", kNumbers}, {"mesh", kIndex},
                   {"rotation", kNumbers}, {"scale", kNumbers}, {"translation", kNumbers}, {"weights", kNumbers}}};
const Shape kMesh{"mesh", {{"primitives", kObjects, &kPrimitive}, {"weights", kNumbers}}};
const Shape kAccessor{"accessor",
                      {{"bufferView", kIndex}, {"byteOffset", kIndex}, {"componentType", kIndex}, {"normalized", kBool},
                       {"count", kIndex}, {"type", kString}, {"max", kNumbers}, {"min", kNumbers}, {"sparse", kObject, &kSparse}}};
const Shape kBufferView{"buffer view",
                        {{"buffer", kIndex}, {"byteOffset", kIndex}, {"byteLength", kIndex}, {"byteStride", kIndex}, {"target", kIndex}}};
const Shape kBuffer{"buffer", {{"uri", kString}, {"byteLength", kIndex}}};
const Shape kMaterial{"material",
                      {{"pbrMetallicRoughness", kObject, &kPbr}, {"normalTexture", kObject, &kNormalInfo},
                       {"occlusionTexture", kObject, &kOcclusionInfo}, {"emissiveTexture", kObject, &kTextureInfo},
                       {"emissiveFactor", kNumbers}, {"alphaMode", kString}, {"alphaCutoff", kNumber}, {"doubleSided", kBool}}};
const Shape kTexture{"texture", {{"sampler", kIndex}, {"source", kIndex}}};
const Shape kImage{"image", {{"uri", kString}, {"mimeType", kString}, {"bufferView", kIndex}}};
const Shape kSampler{"sampler", {{"magFilter", kIndex}, {"minFilter", kIndex}, {"wrapS", kIndex}, {"wrapT", kIndex}}};
const Shape kSkin{"skin", {{"inverseBindMatrices", kIndex}, {"skeleton", kIndex}, {"joints", kIndices}}};
const Shape kAnimation{"animation", {{"channels", kObjects, &kChannel}, {"samplers", kObjects, &kAnimSampler}}};
const Shape kCamera{"camera", {{"orthographic", kObject, &kOrtho}, {"perspective", kObject, &kPersp}, {"type", kString}}};
// The rows are checked in this order and the first failure ends the check, so the order decides
// which of several mistakes is reported.
const Shape kRoot{nullptr,
                  {{"asset", kObject, &kAsset},       {"scene", kIndex},
                   {"scenes", kObjects, &kScene},     {"nodes", kObjects, &kNode},
                   {"meshes", kObjects, &kMesh},      {"accessors", kObjects, &kAccessor},
                   {"bufferViews", kObjects, &kBufferView}, {"buffers", kObjects, &kBuffer},
                   {"materials", kObjects, &kMaterial}, {"textures", kObjects, &kTexture},
                   {"images", kObjects, &kImage},     {"samplers", kObjects, &kSampler},
                   {"skins", kObjects, &kSkin},       {"animations", kObjects, &kAnimation},
                   {"cameras", kObjects, &kCamera},   {"extensionsUsed", kStrings},
                   {"extensionsRequired", kStrings}}};

// The known extensions' own objects, by where they stand.
const Shape* ExtensionShape(const Shape* owner, const std::string& name) {
    bool textureInfo = owner == &kTextureInfo || owner == &kNormalInfo || owner == &kOcclusionInfo;
    // Shapes are compared by address: the extension has a known form only inside a texture
    // reference.
    if (name == "KHR_texture_transform" && textureInfo) return &kTextureTransform;
    // The same extension name means two things: the list of lights at the root, and the index of
    // one light on a node.
    if (name == "KHR_lights_punctual") return owner == &kRoot ? &kLights : owner == &kNode ? &kNodeLight : nullptr;
    // With no shape the extension must still be an object, but its contents go unchecked.
    return nullptr;
}

const char* TypeName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "not a JSON value";
    }
}

// A glTF index or count: a whole number from 0 up.
bool IsIndex(const Json& v) {
    // The parser stores whole numbers without a minus sign as unsigned, so most indices are
    // settled here.
    if (v.is_number_unsigned()) return true;
    if (v.is_number_integer()) return v.get<int64_t>() >= 0;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    // Whole numbers written as 3.0 pass, while 2.5 fails because the cast gives 2. The upper
    // bound, 2 to the 53rd, must be tested before the cast, since converting a double outside the
    // int64_t range is undefined. NaN fails the first comparison.
    return d >= 0 && d <= 9007199254740992.0 && d == (double)(int64_t)d;
}

// Walks the document by mutual recursion: Object goes through a shape's fields and Value checks
// one of them, calling Object again for nested objects. The message's place is split in two, the
// top-level element in `object` and the path inside it in the field or prefix argument.
struct Checker {
    Importer* im;
    std::string object;  // "mesh 0 \"Box\"", or "glTF" for the top level

    // Returns false every time, as Fail does, so that checks can be written as `test ||
    // Wrong(...)`.
    bool Wrong(const std::string& field, const Json& v, const char* expected) {
        std::string what = TypeName(v);
        // A number is shown by its value, since its type may be right and only the value wrong:
        // "mesh is -1, a whole number from 0 up was expected".
        if (v.is_number()) what = v.dump();
        return im->Fail(object, field + " is " + what + ", " + expected + " was expected");
    }

    // `shape` must not be null for kObject and kObjects, as it is dereferenced without a test; the
    // other kinds ignore it.
    bool Value(const std::string& field, Kind kind, const Shape* shape, const Json& v) {
        switch (kind) {
            case kString: return v.is_string() || Wrong(field, v, "a string");
            case kNumber: return v.is_number() || Wrong(field, v, "a number");
            case kBool: return v.is_boolean() || Wrong(field, v, "true or false");
            case kIndex: return IsIndex(v) || Wrong(field, v, "a whole number from 0 up");
            case kObject: return !v.is_object() ? Wrong(field, v, "an object") : Object(field + ".", *shape, v);
            case kIndexMap:
                if (!v.is_object()) return Wrong(field, v, "an object");
                for (const auto& item : v.items())
                    if (!Value(field + "." + item.key(), kIndex, nullptr, item.value())) return false;
                return true;
            case kNumbers:
            case kIndices:
            case kStrings:
            case kObjects:
            case kIndexMaps: {
                if (!v.is_array()) return Wrong(field, v, "an array");
                // The last branch stands for kIndexMaps, the one array kind left.
                Kind element = kind == kNumbers ? kNumber : kind == kIndices ? kIndex : kind == kStrings ? kString
                             : kind == kObjects ? kObject : kIndexMap;
                // The index joins the path, so a string in a node's matrix is reported as
                // matrix[3].
                for (size_t i = 0; i < v.size(); i++)
                    if (!Value(field + Format("[%zu]", i), element, shape, v[i])) return false;
                return true;
            }
        }
        return true;
    }

    // `v` must already be known to be an object. `prefix` is empty or ends in a dot, and is put
    // before each field name in messages. Keys found in neither the shape nor the common fields
    // are passed over.
    bool Object(const std::string& prefix, const Shape& shape, const Json& v) {
        if (v.contains("name") && !Value(prefix + "name", kString, nullptr, v["name"])) return false;
        if (v.contains("extensions")) {
            // Indexing a const object with a missing key is undefined in nlohmann::json, so each
            // lookup here follows a contains test.
            const Json& e = v["extensions"];
            if (!e.is_object()) return Wrong(prefix + "extensions", e, "an object");
            for (const auto& item : e.items()) {
                std::string field = prefix + "extensions." + item.key();
                if (!item.value().is_object()) return Wrong(field, item.value(), "an object");
                if (const Shape* known = ExtensionShape(&shape, item.key()))
                    if (!Object(field + ".", *known, item.value())) return false;
            }
        }
        for (const Field& f : shape.fields) {
            if (!v.contains(f.name)) continue;
            const Json& value = v[f.name];
            // Both conditions are needed: elements of top-level arrays are also checked with an
            // empty prefix, but their own arrays, such as a mesh's primitives, have shapes without
            // a label and go through Value as primitives[0].
            if (f.kind == kObjects && f.shape->label && prefix.empty()) {
                // A top-level array: each element is named by what it is and its index.
                if (!value.is_array()) return Wrong(f.name, value, "an array");
                for (size_t i = 0; i < value.size(); i++) {
                    const Json& element = value[i];
                    // Put back only after success; a failure has already recorded its message and
                    // unwinds the whole check.
                    std::string saved = object;
                    object = Format("%s %zu", f.shape->label, i);
                    // A name of the wrong type is left out of the label here and refused by Object
                    // just below.
                    if (element.is_object() && element.contains("name") && element["name"].is_string())
                        object += " \"" + element["name"].get<std::string>() + "\"";
                    if (!element.is_object()) return im->Fail(object, std::string("is ") + TypeName(element) + ", an object was expected");
                    // The path starts afresh, because `object` now names the element.
                    if (!Object("", *f.shape, element)) return false;
                    object = saved;
                }
                continue;
            }
            if (!Value(prefix + f.name, f.kind, f.shape, value)) return false;
        }
        return true;
    }
};

}  // namespace

// glTF itself nests a handful of levels; extras may nest more, but a depth in the
// thousands only serves to run the readers (tinygltf's among them) out of stack.
constexpr i32 kMaxDepth = 100;

// Three steps in a fixed order: the nesting depth is measured on the raw text without recursion,
// then the text is parsed, then the values are checked against kRoot. Empty input fails at the
// parse.
bool CheckJsonTypes(Importer* im, const char* text, size_t size) {
    i32 depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; i++) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. Brackets inside
            // strings must not count towards the depth.
            if (c == '\\') i++;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 100th level is accepted and the 101st refused.
            if (++depth > kMaxDepth) return im->Fail("glTF", Format("nests arrays and objects deeper than %d levels", kMaxDepth));
        } else if (c == ']' || c == '}') {
            // Surplus closing brackets can take the count below zero; the parse then refuses such
            // text.
            depth--;
        }
    }
    // The last argument turns exceptions off: bad text gives a discarded value, tested next. With
    // JSON_NOEXCEPTION a throw would end the program instead.
    Json doc = Json::parse(text, text + size, nullptr, false);
    if (doc.is_discarded()) return im->Fail("glTF", "is not valid JSON");
    if (!doc.is_object()) return im->Fail("glTF", std::string("is ") + TypeName(doc) + ", an object was expected");
    Checker checker{im, "glTF"};
    return checker.Object("", kRoot, doc);
}

}  // namespace gltfimport
