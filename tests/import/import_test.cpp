// The glTF importer: Debian's sample boxes read back with the game's model reader and
// drawn, the broken samples refused with nothing written, and the naming convention, the
// primitive modes and the axes on small files made here.
#include <gtest/gtest.h>

#ifdef GW_HAVE_IMPORTER

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../render/render_fixture.h"
#include "../support/temp_files.h"
#include "content/model.h"
#include "content/resources.h"
#include "content/texture.h"
#include "gltf_import.h"
#include "core/diagnostics.h"
#include "render/render.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamples = "/usr/share/assimp/models/glTF2/";

// A temporary directory that is the current directory while the test runs; the import
// goes to its gloamwick_data, where the game's readers look.
class Import : public ::testing::Test {
  protected:
    fs::path previous, root;
    i32 firstTexture = 0, firstModel = 0;  // the records the test itself loads start here
    void SetUp() override {
        if (!fs::exists(kSamples + "BoxTextured-glTF/BoxTextured.gltf"))
            GTEST_SKIP() << "assimp-testmodels is not installed";
        previous = fs::current_path();
        root = MakeTempDirectory("gw_import_");
        ASSERT_FALSE(root.empty());
        fs::current_path(root);
        UseScreen(320, 240);
        firstTexture = Textures.count;
        firstModel = Models.count;
    }
    void TearDown() override {
        // What the imported files loaded goes with the test (the next set-up forgets the
        // tables without freeing them).
        for (i32 i = firstTexture; i < Textures.count; i++) FreeTexturePixels(&Textures.records[i]);
        for (i32 i = firstModel; i < Models.count; i++) FreeModel(&Models.records[i]);
        RestoreDefaults();
        if (root.empty()) return;
        fs::current_path(previous);
        fs::remove_all(root);
    }
    static i32 Run(const std::string& input, ImportResult* result, bool merge = false) {
        ImportOptions options;
        options.input = input;
        options.dataDir = "gloamwick_data";
        options.merge = merge;
        return ImportGltf(options, result);
    }
    // Nothing beside the target either: the temporary directory is gone too.
    void ExpectNothingWritten() {
        EXPECT_FALSE(fs::exists("gloamwick_data"));
        EXPECT_TRUE(fs::is_empty(root));
    }
};

struct ModelFile {
    Model record{};
    ~ModelFile() { FreeModel(&record); }
};

// ---- Debian's textured boxes ---------------------------------------------------------

TEST_F(Import, TexturedBoxesReadBackWithTheGamesReader) {
    for (const char* sample : {"BoxTextured-glTF/BoxTextured.gltf", "BoxTextured-glTF-Binary/BoxTextured.glb",
                               "BoxTextured-glTF-Embedded/BoxTextured.gltf"}) {
        SCOPED_TRACE(sample);
        fs::remove_all("gloamwick_data");
        ImportResult result;
        ASSERT_EQ(Run(kSamples + sample, &result), 1) << result.error;
        EXPECT_EQ(result.written,
                  (std::vector<std::string>{"models/boxtextured_mesh.mdl", "textures/boxtextured_texture.png"}));
        // The 211 x 211 logo is resampled, and the tool says so.
        bool said = false;
        for (const std::string& w : result.warnings) said = said || w.find("211 x 211 resampled to 256 x 256") != std::string::npos;
        EXPECT_TRUE(said);

        ModelFile m;
        ASSERT_EQ(ReadModelFile(&m.record, "gloamwick_data/models/boxtextured_mesh.mdl"), 1) << LastErrorText;
        EXPECT_EQ(m.record.pointCount, 24);
        EXPECT_EQ(m.record.triangleCount, 12);
        ASSERT_EQ(m.record.subsetCount, 1);
        EXPECT_EQ(m.record.subsets[0].endTriangle, 12);
        EXPECT_NE(m.record.subsets[0].texture, 0) << "the texture did not load";
        EXPECT_EQ(m.record.colliderCount, 0);
        EXPECT_EQ(m.record.occluderCount, 0);
        for (i32 i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(m.record.boxMin[i], -0.5f);
            EXPECT_FLOAT_EQ(m.record.boxMax[i], 0.5f);
        }
        Texture t{};
        ASSERT_EQ(DecodeImage(&t, "gloamwick_data/textures/boxtextured_texture.png", 0), 1);
        // The .gltf's mirrored repeat is baked as the logo and its mirror side by side.
        EXPECT_EQ(t.width, std::string(sample) == "BoxTextured-glTF/BoxTextured.gltf" ? 512 : 256);
        EXPECT_EQ(t.height, 256);
        FreeTexturePixels(&t);
    }
}

// The box drawn by the game's renderer: the logo reads the right way round on the faces
// toward the camera (looked at; the golden holds that picture). The .glb repeats its
// texture plainly; the .gltf mirrors it on every other face, as its sampler asks.
TEST_F(Import, TexturedBoxDrawn) {
    ImportResult result;
    ASSERT_EQ(Run(kSamples + "BoxTextured-glTF-Binary/BoxTextured.glb", &result), 1) << result.error;
    ResourceHandle model = LoadModel("boxtextured_mesh.mdl");
    ASSERT_GT(model, 0);
    AddUnassignedObject(AddEntity(model, 0.0f, -1.5f, 0.0f, 0.0f));
    AddLight(-1.0f, -2.5f, -2.0f, 8.0f, 1.0f, -1);
    PlacePlayer(-0.9f, 0.0f, -1.6f, 0.5f, 0.12f);
    RenderFrame();
    fs::current_path(previous);  // a mismatch's pictures go beside the test binary
    std::string problem = CompareWithGolden("import_box_textured");
    EXPECT_TRUE(problem.empty()) << problem;
}

// ---- Refusals ------------------------------------------------------------------------

TEST_F(Import, BrokenSamplesRefusedWithTheirReasons) {
    struct Case {
        const char* sample;
        const char* reason;
    } cases[] = {
        {"IndexOutOfRange/IndexOutOfRange.gltf", "accessor 0 (mesh 0 \"Mesh\" primitive 0 indices): index 255 at 0 is out of range"},
        {"IndexOutOfRange/AllIndicesOutOfRange.gltf", "index 65535 at 0 is out of range (24 points)"},
        {"MissingBin/BoxTextured.gltf", "File not found : BoxTextured0.bin"},
        {"RecursiveNodes/RecursiveNodes.gltf", "node 0: is its own ancestor"},
        {"BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "POSITION): element 0 is not a finite number"},
        {"wrongTypes/badArray.gltf", "mesh 0 \"Mesh\": primitives is an object, an array was expected"},
        {"wrongTypes/badExtension.gltf",
         "material 0 \"Texture\": pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform is a string"},
        {"wrongTypes/badNumber.gltf", "material 0 \"Texture\": normalTexture.scale is a string, a number was expected"},
        {"wrongTypes/badObject.gltf", "material 0 \"Texture\": pbrMetallicRoughness is an array, an object was expected"},
        {"wrongTypes/badString.gltf", "scene 0: name is 42, a string was expected"},
        {"wrongTypes/badUint.gltf", "baseColorTexture.index is -1, a whole number from 0 up was expected"},
        {"SchemaFailures/sceneWrongType.gltf", "glTF: scene is a string, a whole number from 0 up was expected"},
        {"BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf", "needs KHR_technique_webgl"},
        {"TestNoRootNode/NoScene.gltf", "holds no triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        ImportResult result;
        EXPECT_EQ(Run(kSamples + c.sample, &result), 0);
        EXPECT_EQ(result.error.rfind(kSamples + c.sample + ": ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        EXPECT_TRUE(result.written.empty());
        ExpectNothingWritten();
    }
}

// An existing data directory is left exactly as it was when the import would replace a
// file in it.
TEST_F(Import, ExistingFileIsNotReplacedUnasked) {
    fs::create_directories("gloamwick_data/models");
    { std::ofstream("gloamwick_data/models/boxtextured_mesh.mdl") << "mine"; }
    ImportResult result;
    EXPECT_EQ(Run(kSamples + "BoxTextured-glTF/BoxTextured.gltf", &result), 0);
    EXPECT_NE(result.error.find("models/boxtextured_mesh.mdl: already exists"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists("gloamwick_data/textures"));
    std::ifstream in("gloamwick_data/models/boxtextured_mesh.mdl");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

// ---- Small files made here -----------------------------------------------------------

std::string Base64(const std::vector<unsigned char>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// A unit quad facing +z in glTF (accessor 0: four points, accessor 1: six indices of two
// triangles, accessor 2: four indices of a strip) and the given nodes and meshes.
std::string QuadFile(const std::string& nodes, const std::string& meshes, const std::string& roots) {
    const float points[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const unsigned short indices[10] = {0, 1, 2, 0, 2, 3, 0, 1, 3, 2};
    std::vector<unsigned char> bytes(sizeof points + sizeof indices);
    memcpy(bytes.data(), points, sizeof points);
    memcpy(bytes.data() + sizeof points, indices, sizeof indices);
    return std::string("{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[") + roots +
           "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshes +
           "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":4,\"type\":\"VEC3\","
           "\"min\":[0,0,0],\"max\":[1,1,0]},{\"bufferView\":1,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"},"
           "{\"bufferView\":2,\"componentType\":5123,\"count\":4,\"type\":\"SCALAR\"}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":48},{\"buffer\":0,\"byteOffset\":48,\"byteLength\":12},"
           "{\"buffer\":0,\"byteOffset\":60,\"byteLength\":8}],"
           "\"buffers\":[{\"byteLength\":68,\"uri\":\"data:application/octet-stream;base64," +
           Base64(bytes) + "\"}]}";
}

const char* kIndexed = "{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}";

std::string WriteGltf(const std::string& text) {
    std::ofstream("made.gltf") << text;
    return "made.gltf";
}

// Front faces stay front faces: the first triangle's (b - a) x (c - a) in world axes.
void FirstNormal(const Model& m, i32 triangle, f32 n[3]) {
    const i32* t = &m.triangles[triangle * 3];
    const f32 *a = &m.positions[t[0] * 3], *b = &m.positions[t[1] * 3], *c = &m.positions[t[2] * 3];
    f32 e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = e[1] * f[2] - e[2] * f[1];
    n[1] = e[2] * f[0] - e[0] * f[2];
    n[2] = e[0] * f[1] - e[1] * f[0];
}

TEST_F(Import, AxesTurnAboutZAndFacesStayFront) {
    // Node 0 plain, node 1 mirrored in x and moved up 2 (glTF +y): its winding is turned back.
    std::string file = WriteGltf(QuadFile(
        "{\"name\":\"plain\",\"mesh\":0},{\"name\":\"mirrored\",\"mesh\":0,\"scale\":[-1,1,1],\"translation\":[0,2,0]}",
        kIndexed, "0,1"));
    ImportResult result;
    ASSERT_EQ(Run(file, &result), 1) << result.error;
    for (const char* name : {"made_plain.mdl", "made_mirrored.mdl"}) {
        SCOPED_TRACE(name);
        ModelFile m;
        ASSERT_EQ(ReadModelFile(&m.record, (std::string("gloamwick_data/models/") + name).c_str()), 1);
        ASSERT_EQ(m.record.triangleCount, 2);
        f32 n[3];
        FirstNormal(m.record, 0, n);
        EXPECT_GT(n[2], 0.0f) << "a glTF face toward +z faces the world's +z";
        bool mirrored = !strcmp(name, "made_mirrored.mdl");
        // glTF (1, 1, 0) is the world's (-1, -1, 0); mirrored, (1, -1, 0) and 2 higher.
        EXPECT_FLOAT_EQ(m.record.positions[2 * 3 + 0], mirrored ? 1.0f : -1.0f);
        EXPECT_FLOAT_EQ(m.record.positions[2 * 3 + 1], mirrored ? -3.0f : -1.0f);
        EXPECT_FLOAT_EQ(m.record.positions[2 * 3 + 2], 0.0f);
    }
}

TEST_F(Import, StripsAndFansBecomeTriangles) {
    struct Case {
        int mode;
        i32 triangles;
    } cases[] = {{5, 2}, {6, 2}, {0, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all("gloamwick_data");
        // The strip takes the corners in strip order; the rest in order round the quad.
        std::string mesh = "{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"mode\":" + std::to_string(c.mode) +
                           (c.mode == 5 ? ",\"indices\":2" : "") + "}]}";
        ImportResult result;
        i32 ok = Run(WriteGltf(QuadFile("{\"name\":\"q\",\"mesh\":0}", mesh, "0")), &result);
        if (c.triangles == 0) {
            EXPECT_EQ(ok, 0);
            EXPECT_NE(result.error.find("holds no triangles"), std::string::npos) << result.error;
            ASSERT_FALSE(result.warnings.empty());
            EXPECT_NE(result.warnings[0].find("mesh 0 primitive 0: points and lines cannot be drawn"), std::string::npos);
            continue;
        }
        ASSERT_EQ(ok, 1) << result.error;
        ModelFile m;
        ASSERT_EQ(ReadModelFile(&m.record, "gloamwick_data/models/made_q.mdl"), 1);
        ASSERT_EQ(m.record.triangleCount, c.triangles);
        for (i32 t = 0; t < c.triangles; t++) {
            f32 n[3];
            FirstNormal(m.record, t, n);
            EXPECT_GT(n[2], 0.0f) << "triangle " << t;
        }
    }
}

TEST_F(Import, CollidersAndOccludersByNameAndExtras) {
    std::string file = WriteGltf(QuadFile(
        "{\"name\":\"crate\",\"mesh\":0},"
        "{\"name\":\"crate_collider\",\"mesh\":0,\"extras\":{\"material\":\"Wood\"}},"
        "{\"name\":\"crate_occluder\",\"mesh\":0},"
        "{\"name\":\"wall\",\"mesh\":0,\"extras\":{\"collider\":true}}",
        kIndexed, "0,1,2,3"));
    ImportResult result;
    ASSERT_EQ(Run(file, &result), 1) << result.error;
    {
        ModelFile m;
        ASSERT_EQ(ReadModelFile(&m.record, "gloamwick_data/models/made_crate.mdl"), 1);
        EXPECT_EQ(m.record.triangleCount, 6);
        ASSERT_EQ(m.record.subsetCount, 1);
        EXPECT_EQ(m.record.subsets[0].endTriangle - m.record.subsets[0].firstTriangle, 2);
        ASSERT_EQ(m.record.colliderCount, 1);
        EXPECT_EQ(m.record.colliders[0].material, 2);
        EXPECT_EQ(m.record.colliders[0].endTriangle - m.record.colliders[0].firstTriangle, 2);
        ASSERT_EQ(m.record.occluderCount, 1);
        EXPECT_EQ(m.record.occluders[0].endTriangle - m.record.occluders[0].firstTriangle, 2);
    }
    {
        // Marked by extras only: solid stone, not drawn.
        ModelFile m;
        ASSERT_EQ(ReadModelFile(&m.record, "gloamwick_data/models/made_wall.mdl"), 1);
        EXPECT_EQ(m.record.subsetCount, 0);
        ASSERT_EQ(m.record.colliderCount, 1);
        EXPECT_EQ(m.record.colliders[0].material, 0);
    }
    // An unknown ground material is refused, naming the node.
    fs::remove_all("gloamwick_data");
    file = WriteGltf(QuadFile("{\"name\":\"x_collider\",\"mesh\":0,\"extras\":{\"material\":\"gravel\"}}", kIndexed, "0"));
    EXPECT_EQ(Run(file, &result), 0);
    EXPECT_NE(result.error.find("node 0 \"x_collider\": extras.material is not one of"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists("gloamwick_data"));
}

TEST_F(Import, AccessorPastItsBufferIsRefused) {
    std::string text = QuadFile("{\"mesh\":0}", kIndexed, "0");
    text.replace(text.find("\"count\":4"), 9, "\"count\":5");
    ImportResult result;
    EXPECT_EQ(Run(WriteGltf(text), &result), 0);
    EXPECT_NE(result.error.find("accessor 0 (mesh 0 primitive 0 POSITION): 5 elements do not fit in buffer view 0"),
              std::string::npos)
        << result.error;
    EXPECT_FALSE(fs::exists("gloamwick_data"));
}

// Wrongly typed fields anywhere the schema names them are refused with the object and the
// field; glTF that nests absurdly deep is refused before any reader walks it.
TEST_F(Import, WrongTypesAndDeepNestingRefused) {
    std::string deep = "[";
    for (int i = 0; i < 1000; i++) deep += "[";
    for (int i = 0; i < 1001; i++) deep += "]";
    struct Case {
        const char* from;
        std::string to;
        const char* reason;
    } cases[] = {
        {"\"count\":4", "\"count\":\"4\"", "accessor 0: count is a string, a whole number from 0 up was expected"},
        {"\"count\":6", "\"count\":6.5", "accessor 1: count is 6.5, a whole number from 0 up was expected"},
        {"\"POSITION\":0", "\"POSITION\":-1", "mesh 0: primitives[0].attributes.POSITION is -1"},
        {"\"name\":\"q\"", "\"name\":\"q\",\"children\":{}", "node 0 \"q\": children is an object, an array was expected"},
        {"\"name\":\"q\"", "\"name\":\"q\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":true}}",
         "node 0 \"q\": extensions.KHR_lights_punctual.light is a boolean"},
        {"\"version\":\"2.0\"", "\"version\":2", "glTF: asset.version is 2, a string was expected"},
        {"\"name\":\"q\"", "\"name\":\"q\",\"extras\":" + deep, "glTF: nests arrays and objects deeper than 100 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string text = QuadFile("{\"name\":\"q\",\"mesh\":0}", kIndexed, "0");
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, strlen(c.from), c.to);
        ImportResult result;
        EXPECT_EQ(Run(WriteGltf(text), &result), 0);
        EXPECT_NE(result.error.find(std::string("made.gltf: ") + c.reason), std::string::npos) << result.error;
        EXPECT_FALSE(fs::exists("gloamwick_data"));
    }
}

}  // namespace

#else

TEST(Import, NotBuilt) { GTEST_SKIP() << "this build has no importer (the tools are not built)"; }

#endif
