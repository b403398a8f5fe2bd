// Levels by node names: a small level made here with our glTF writer imports into a data
// directory the data checker passes, moved so its start is the origin, with its rooms'
// BSP planes and its doors, items and lights; broken levels are refused with nothing
// written.
#include <gtest/gtest.h>

#ifdef GW_HAVE_IMPORTER

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/temp_files.h"
#include "content/content.h"
#include "game/game.h"
#include "gltf_level.h"
#include "gltf_writer.h"

#include <tiny_gltf.h>

namespace fs = std::filesystem;

namespace {

const fs::path kWorld = fs::path(GW_RUN_DIR) / "gloamwick_data";

// An axis-aligned box in glTF axes, faces outward.
int32_t Box(GltfDocument* doc, const std::string& name, float x0, float y0, float z0, float x1, float y1, float z1,
            int32_t material = -1) {
    GltfMeshOut m;
    m.name = name;
    for (int k = 0; k < 8; k++) {
        m.positions.push_back(k & 1 ? x1 : x0);
        m.positions.push_back(k & 2 ? y1 : y0);
        m.positions.push_back(k & 4 ? z1 : z0);
    }
    const uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    GltfPrimitive p;
    p.material = material;
    for (const auto& f : faces)
        for (uint32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) p.indices.push_back(i);
    m.primitives.push_back(p);
    doc->meshes.push_back(m);
    return (int32_t)doc->meshes.size() - 1;
}

int32_t Node(GltfDocument* doc, const std::string& name, int32_t mesh, double x = 0, double y = 0, double z = 0,
             double yawDegrees = 0, const std::string& extras = "") {
    GltfNodeOut n;
    n.name = name;
    n.mesh = mesh;
    n.translation[0] = x, n.translation[1] = y, n.translation[2] = z;
    double w = yawDegrees * 3.14159265358979323846 / 180;
    n.rotation[1] = std::sin(w / 2);
    n.rotation[3] = std::cos(w / 2);
    n.extras = extras;
    doc->nodes.push_back(n);
    return (int32_t)doc->nodes.size() - 1;
}

// A yard with a room in it, a doorway with a door of lock 3, the key to it in the room,
// a crate with its collider, a flickering lamp, and the start off the origin, turned.
GltfDocument BaseLevel(bool startAside = false) {
    GltfDocument doc;
    doc.materials.push_back(GltfMaterialOut{"paint", -1, false, false, ""});
    int32_t yard = Node(&doc, "area:yard", Box(&doc, "yard_volume", -10, -1, -10, 10, 6, 10));
    int32_t room = Node(&doc, "area:room", Box(&doc, "room_volume", 2, -0.5f, 2, 6, 3, 6));
    GltfMeshOut quad;
    quad.name = "doorway";
    quad.positions = {3, 0, 2, 4, 0, 2, 4, 2, 2, 3, 2, 2};
    quad.primitives.push_back(GltfPrimitive{{0, 1, 2, 0, 2, 3}, -1});
    doc.meshes.push_back(quad);
    int32_t portal = Node(&doc, "portal:yard:room", (int32_t)doc.meshes.size() - 1);
    int32_t cube = Box(&doc, "crate", -0.5f, 0, -0.5f, 0.5f, 1, 0.5f, 0);
    int32_t crate = Node(&doc, "crate", cube, -3, 0, 4, 90);
    int32_t collider = Node(&doc, "crate_collider", cube, 0, 0, 0, 0, "{\"material\":\"wood\"}");
    doc.nodes[crate].children.push_back(collider);
    int32_t door = Node(&doc, "door:gate:3", Box(&doc, "gate", -0.5f, 0, -0.1f, 0.5f, 2, 0.1f, 0), 3.5, 0, 2);
    int32_t key = Node(&doc, "item:coin", Box(&doc, "coin", -0.1f, 0, -0.1f, 0.1f, 0.05f, 0.1f, 0), 4, 0, 4, 0,
                       "{\"name\":\"Gold coin\",\"type\":\"key\",\"lock\":3}");
    doc.lights.push_back(GltfLightOut{9, 1});
    int32_t lamp = Node(&doc, "lamp", -1, 0, 3, 0, 0, "{\"radius\":4,\"brightness\":0.6,\"flicker\":2}");
    doc.nodes[lamp].light = 0;
    doc.nodes[room].children = {key};
    doc.nodes[yard].children = {room, portal, crate, door, lamp};
    doc.roots = {yard, startAside ? Node(&doc, "start", -1, 1, 0, -2, 90) : Node(&doc, "start", -1)};
    return doc;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Level : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = MakeTempDirectory("gw_level_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    int32_t Import(const GltfDocument& doc, ImportResult* result, const std::string& base) {
        EXPECT_TRUE(GltfWriteGlb(doc, (dir / "level.glb").string()));
        LevelOptions options;
        options.input = (dir / "level.glb").string();
        options.dataDir = (dir / "gloamwick_data").string();
        options.base = base;
        return ImportLevel(options, result);
    }
};

void Collect(const char* line, void* context) { ((std::vector<std::string>*)context)->push_back(line); }

// The data checker on an imported level. It frees everything the tables hold when it is
// done, so the tables are emptied first: records an earlier test's fixture made (and frees
// itself) would otherwise be freed twice.
int32_t CheckLevel(const fs::path& data, std::vector<std::string>* problems) {
    ResetTables();
    ResetDialogueTable();
    return CheckData(data.string().c_str(), Collect, problems);
}

TEST_F(Level, WritesADataDirectoryTheCheckerPasses) {
    if (!fs::exists(kWorld / "scene.xml")) GTEST_SKIP() << "the demo world (the base) is not built";
    ImportResult result;
    ASSERT_EQ(Import(BaseLevel(), &result, kWorld.string()), 1) << result.error;
    std::vector<std::string> problems;
    EXPECT_EQ(CheckLevel(dir / "gloamwick_data", &problems), 0)
        << (problems.empty() ? "" : problems[0]);

    std::string scene = ReadText(dir / "gloamwick_data/scene.xml");
    // The room nests in the yard, its box in the world's axes (y down), its BSP chain first.
    EXPECT_NE(scene.find("<room box=\"-6,-3,2 -2,0.5,6\" bsp_node=\"0\">"), std::string::npos) << scene;
    EXPECT_NE(scene.find("<pickup model=\"coin.mdl\""), std::string::npos);
    EXPECT_NE(scene.find(" lock=\"3\"/>"), std::string::npos);
    EXPECT_NE(scene.find("radius=\"4\" brightness=\"0.6\" flicker=\"2\"/>"), std::string::npos);
    EXPECT_NE(ReadText(dir / "gloamwick_data/defs.xml")
                  .find("<item key=\"coin\" name=\"Gold coin\" model=\"coin.mdl\" type=\"key\" lock=\"3\"/>"),
              std::string::npos);
    // One chain of the box's six planes, each facing in.
    std::string bsp = ReadText(dir / "gloamwick_data/world.bsp");
    EXPECT_NE(bsp.find("PLANES 6\nNODES 6\n"), std::string::npos) << bsp;
    for (const char* plane : {"1 0 0 -6\n", "-1 0 0 2\n", "0 1 0 -3\n", "0 -1 0 -0.5\n", "0 0 1 2\n", "0 0 -1 -6\n"})
        EXPECT_NE(bsp.find(plane), std::string::npos) << plane;
    EXPECT_NE(bsp.find("5 0 0\n"), std::string::npos) << "the chain ends inside";
    // The crate's collider is part of its model.
    EXPECT_NE(ReadText(dir / "gloamwick_data/models/crate.mdl").find("COLLIDERS 1"), std::string::npos);
}

TEST_F(Level, TheStartBecomesTheOriginFacingForward) {
    ImportResult result;
    ASSERT_EQ(Import(BaseLevel(true), &result, ""), 1) << result.error;
    std::string scene = ReadText(dir / "gloamwick_data/scene.xml");
    // Seen from the start the crate stood at glTF (-4, 0, 6); the start faced glTF +x (a
    // turn of 90 degrees), and undoing that turn puts the crate at glTF (-6, 0, -4), the
    // world's (6, 0, -4), turned as the start was: yaw 0.
    EXPECT_NE(scene.find("<static model=\"crate.mdl\" x=\"6\" y=\"0\" z=\"-4\" yaw=\"0\"/>"), std::string::npos) << scene;
}

struct Broken {
    const char* what;
    std::function<void(GltfDocument*)> spoil;
    const char* reason;
};

TEST_F(Level, BrokenLevelsAreRefusedWithNothingWritten) {
    const Broken cases[] = {
        {"no area", [](GltfDocument* d) { d->nodes[0].name = "yard"; d->nodes[1].name = "room"; }, "has no area"},
        {"unknown area", [](GltfDocument* d) { d->nodes[2].name = "portal:yard:cellar"; }, "names an area that does not exist"},
        {"portal not a quad", [](GltfDocument* d) { d->nodes[2].mesh = 0; }, "one quad"},
        {"area not convex",
         [](GltfDocument* d) {
             d->meshes[1].positions[0] = 4, d->meshes[1].positions[2] = 4;  // a corner pushed inside
         },
         "not convex"},
        {"lock not a number", [](GltfDocument* d) { d->nodes[5].name = "door:gate:three"; }, "is not a number"},
        {"sound without a base",
         [](GltfDocument* d) { d->nodes[6].extras = "{\"sound\":\"pickup_key.wav\"}"; }, "not in it"},
        {"two starts",
         [](GltfDocument* d) {
             int32_t second = Node(d, "START", -1);
             d->roots.push_back(second);
         },
         "a second start"},
    };
    for (const Broken& c : cases) {
        GltfDocument doc = BaseLevel();
        c.spoil(&doc);
        ImportResult result;
        EXPECT_EQ(Import(doc, &result, ""), 0) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
        EXPECT_NE(result.error.find("level.glb"), std::string::npos) << c.what << ": the file is named";
        EXPECT_FALSE(fs::exists(dir / "gloamwick_data")) << c.what;
        fs::remove(dir / "level.glb");
        EXPECT_TRUE(fs::is_empty(dir)) << c.what << ": no temporary directory is left";
    }
}

// The simple skin of Debian's samples set in a yard as actor:warden: the actor becomes a
// character (its model with the weights, its idle animation named by the scene), and none
// of its meshes is left behind as a prop.
TEST_F(Level, SkinnedActorIsImportedAsACharacter) {
    const std::string sample = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";
    if (!fs::exists(sample)) GTEST_SKIP() << "the glTF samples are not installed";
    if (!fs::exists(kWorld / "scene.xml")) GTEST_SKIP() << "the demo world (the base) is not built";
    tinygltf::Model m;
    tinygltf::TinyGLTF io;
    std::string err, warn;
    ASSERT_TRUE(io.LoadASCIIFromFile(&m, &err, &warn, sample)) << err;
    // The yard's volume: a box of eight points and twelve triangles in a buffer of its own.
    const float lo[3] = {-10, -1, -10}, hi[3] = {10, 6, 10};
    std::vector<float> points;
    for (int k = 0; k < 8; k++)
        for (int c = 0; c < 3; c++) points.push_back((k >> c) & 1 ? hi[c] : lo[c]);
    const uint16_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<uint16_t> corners;
    for (const auto& f : faces)
        for (uint16_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) corners.push_back(i);
    tinygltf::Buffer buffer;
    buffer.data.resize(points.size() * 4 + corners.size() * 2);
    memcpy(buffer.data.data(), points.data(), points.size() * 4);
    memcpy(buffer.data.data() + points.size() * 4, corners.data(), corners.size() * 2);
    m.buffers.push_back(buffer);
    tinygltf::BufferView pv, iv;
    pv.buffer = iv.buffer = (int)m.buffers.size() - 1;
    pv.byteLength = points.size() * 4;
    iv.byteOffset = pv.byteLength;
    iv.byteLength = corners.size() * 2;
    m.bufferViews.push_back(pv);
    m.bufferViews.push_back(iv);
    tinygltf::Accessor pa, ia;
    pa.bufferView = (int)m.bufferViews.size() - 2;
    pa.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    pa.type = TINYGLTF_TYPE_VEC3;
    pa.count = 8;
    pa.minValues = {lo[0], lo[1], lo[2]};
    pa.maxValues = {hi[0], hi[1], hi[2]};
    ia.bufferView = (int)m.bufferViews.size() - 1;
    ia.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    ia.type = TINYGLTF_TYPE_SCALAR;
    ia.count = corners.size();
    m.accessors.push_back(pa);
    m.accessors.push_back(ia);
    tinygltf::Primitive prim;
    prim.attributes["POSITION"] = (int)m.accessors.size() - 2;
    prim.indices = (int)m.accessors.size() - 1;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh volume;
    volume.name = "yard_volume";
    volume.primitives.push_back(prim);
    m.meshes.push_back(volume);
    tinygltf::Node actor, yard, start;
    actor.name = "actor:warden";
    actor.translation = {2, 0, 3};
    actor.children = m.scenes[0].nodes;
    actor.extras = tinygltf::Value(tinygltf::Value::Object{{"dialogue", tinygltf::Value(std::string("keeper.dlg"))}});
    m.nodes.push_back(actor);
    yard.name = "area:yard";
    yard.mesh = (int)m.meshes.size() - 1;
    yard.children = {(int)m.nodes.size() - 1};
    m.nodes.push_back(yard);
    start.name = "start";
    m.nodes.push_back(start);
    m.scenes[0].nodes = {(int)m.nodes.size() - 2, (int)m.nodes.size() - 1};
    const std::string level = (dir / "level.glb").string();
    ASSERT_TRUE(io.WriteGltfSceneToFile(&m, level, true, true, false, true));

    LevelOptions options;
    options.input = level;
    options.dataDir = (dir / "gloamwick_data").string();
    options.base = kWorld.string();
    ImportResult result;
    ASSERT_EQ(ImportLevel(options, &result), 1) << result.error;
    std::string scene = ReadText(dir / "gloamwick_data/scene.xml");
    EXPECT_NE(scene.find("<actor model=\"warden.mdl\" x=\"-2\" y=\"0\" z=\"3\" yaw=\"0\" animation=\"warden_idle.anm\" "
                         "dialogue=\"keeper.dlg\"/>"),
              std::string::npos)
        << scene;
    EXPECT_EQ(scene.find("<static"), std::string::npos) << "the skin's mesh is the character's, not a prop";
    std::string model = ReadText(dir / "gloamwick_data/models/warden.mdl");
    EXPECT_NE(model.find("\nWEIGHTS "), std::string::npos);
    EXPECT_EQ(model.find("\nWEIGHTS 0\n"), std::string::npos) << "the model carries its weights";
    EXPECT_TRUE(fs::is_regular_file(dir / "gloamwick_data/animations/warden_idle.anm"));
    for (const std::string& w : result.warnings) EXPECT_EQ(w.find("skin left out"), std::string::npos) << w;
    std::vector<std::string> problems;
    EXPECT_EQ(CheckLevel(dir / "gloamwick_data", &problems), 0)
        << (problems.empty() ? "" : problems[0]);
}

}  // namespace

#endif
