// Characters imported from glTF: Debian's simple skin read back with the game's readers,
// its weights and bone-relative positions checked by skinning them with the game's own
// sampler, the glTF samplers' curves on a small file made here, and the skin drawn bent.
#include <gtest/gtest.h>

#ifdef GW_HAVE_IMPORTER

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../render/render_fixture.h"
#include "../support/temp_files.h"
#include "content/animation.h"
#include "content/content.h"
#include "content/model.h"
#include "content/resources.h"
#include "content/texture.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "game/game.h"
#include "gltf_import.h"
#include "gltf_skin.h"
#include <tiny_gltf.h>
#include "render/models.h"
#include "render/render.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

const std::string kSkin = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";

class Character : public ::testing::Test {
  protected:
    fs::path previous, root;
    i32 firstTexture = 0, firstModel = 0, firstAnimation = 0;
    void SetUp() override {
        if (!fs::exists(kSkin)) GTEST_SKIP() << "assimp-testmodels is not installed";
        previous = fs::current_path();
        root = MakeTempDirectory("gw_character_");
        ASSERT_FALSE(root.empty());
        fs::current_path(root);
        UseScreen(320, 240);
        firstTexture = Textures.count;
        firstModel = Models.count;
        firstAnimation = Animations.count;
    }
    void TearDown() override {
        for (i32 i = firstTexture; i < Textures.count; i++) FreeTexturePixels(&Textures.records[i]);
        for (i32 i = firstModel; i < Models.count; i++) FreeModel(&Models.records[i]);
        for (i32 i = firstAnimation; i < Animations.count; i++) FreeAnimation(&Animations.records[i]);
        RestoreDefaults();
        if (root.empty()) return;
        fs::current_path(previous);
        fs::remove_all(root);
    }
    static i32 Run(const std::string& input, const std::string& name, ImportResult* result) {
        ImportOptions options;
        options.input = input;
        options.dataDir = "gloamwick_data";
        options.character = name;
        return ImportGltf(options, result);
    }
};

struct Files {
    Model model{};
    Animation animation{};
    ~Files() {
        FreeModel(&model);
        FreeAnimation(&animation);
    }
};

// Where the game draws point i of the model at time t of the animation (before placing).
std::array<f32, 3> Skinned(const Model& m, const Animation& a, i32 i, f32 t) {
    std::vector<BonePose> poses(a.boneCount);
    SampleAnimation(&a, t, poses.data());
    RenderVertex v{};
    SkinVertex(&v, poses.data(), m.weights, (u32)m.weightRanges[i].firstWeight, (u32)m.weightRanges[i].weightCount);
    return {v.position[0], v.position[1], v.position[2]};
}

TEST_F(Character, SimpleSkinWeightsAndBonesReadBack) {
    ImportResult result;
    ASSERT_EQ(Run(kSkin, "skin", &result), 1) << result.error;
    EXPECT_EQ(result.written, (std::vector<std::string>{"animations/skin_animation0.anm", "animations/skin_idle.anm",
                                                        "models/skin.mdl", "textures/skin_default.png"}));
    Files f;
    ASSERT_EQ(ReadModelFile(&f.model, "gloamwick_data/models/skin.mdl"), 1) << LastErrorText;
    ASSERT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/skin_idle.anm"), 1);
    const Model& m = f.model;
    const Animation& a = f.animation;
    ASSERT_EQ(m.pointCount, 10);
    // Drawn, and without a collider of its own as solid as drawn, on carpet.
    EXPECT_EQ(m.triangleCount, 16);
    ASSERT_EQ(m.subsetCount, 1);
    EXPECT_EQ(m.subsets[0].endTriangle, 8);
    ASSERT_EQ(m.colliderCount, 1);
    EXPECT_EQ(m.colliders[0].firstTriangle, 8);
    EXPECT_EQ(m.colliders[0].endTriangle, 16);
    EXPECT_EQ(m.colliders[0].material, 4);
    for (i32 t = 0; t < 8 * 3; t++) EXPECT_EQ(m.triangles[t], m.triangles[t + 8 * 3]);
    EXPECT_EQ(m.weightCount, 16);  // the two end rows follow one joint, the middle three both
    ASSERT_EQ(a.boneCount, 2);
    EXPECT_EQ(a.parents[0], -1);
    EXPECT_EQ(a.parents[1], 0);
    // 5.5 seconds at 30 keys per second, the last key on the end.
    EXPECT_EQ(a.keyCount, 166);
    EXPECT_FLOAT_EQ(a.keyTimes[165], 5.5f);
    EXPECT_NEAR(a.keyTimes[1], 1.0f / 30, 1e-6f);

    // The sample's joints stand at glTF (0, 1, 0) and its bind matrices move the strip half
    // a unit along -x: glTF point (x, y) rests at (x - 0.5, y), the world's (0.5 - x, -y).
    // Row r of the strip (y = r / 2) weighs joint 1 by r / 4 in the middle rows.
    const f32 jointWeight[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (i32 i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        f32 x = (f32)(i % 2), y = (f32)(i / 2) * 0.5f;
        EXPECT_NEAR(m.positions[i * 3 + 0], 0.5f - x, 1e-6f);
        EXPECT_NEAR(m.positions[i * 3 + 1], -y, 1e-6f);
        EXPECT_NEAR(m.positions[i * 3 + 2], 0.0f, 1e-6f);
        const ModelWeightRange& r = m.weightRanges[i];
        f32 total = 0, onJoint1 = 0;
        for (i32 w = r.firstWeight; w < r.firstWeight + r.weightCount; w++) {
            total += m.weights[w].weight;
            if (m.weights[w].bone == 1) onJoint1 += m.weights[w].weight;
            // Both bones rest at the world's (0, -1, 0): the point relative to them.
            EXPECT_NEAR(m.weights[w].x, 0.5f - x, 1e-6f);
            EXPECT_NEAR(m.weights[w].y, 1.0f - y, 1e-6f);
            EXPECT_NEAR(m.weights[w].z, 0.0f, 1e-6f);
        }
        EXPECT_NEAR(total, 1.0f, 1e-6f);
        EXPECT_NEAR(onJoint1, jointWeight[i / 2], 1e-6f);
        // Skinned at time 0 by the game, every point is where the model says it rests.
        std::array<f32, 3> p = Skinned(m, a, i, 0.0f);
        for (i32 c = 0; c < 3; c++) EXPECT_NEAR(p[c], m.positions[i * 3 + c], 1e-5f);
    }
}

// Joint 1 turns about z by 45 degrees each half second, slerped: at 0.1 s it has turned 9
// degrees (a normalised lerp would give 8.89), at 1 s 90. The strip's top corner rests at
// glTF (-0.5, 2) and turns about the joint at glTF (0, 1).
TEST_F(Character, SimpleSkinBendsAsItsSamplerSays) {
    ImportResult result;
    ASSERT_EQ(Run(kSkin, "skin", &result), 1) << result.error;
    Files f;
    ASSERT_EQ(ReadModelFile(&f.model, "gloamwick_data/models/skin.mdl"), 1);
    ASSERT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/skin_idle.anm"), 1);
    for (f32 t : {0.0f, 0.1f, 1.0f, 2.6f, 4.0f}) {
        SCOPED_TRACE(t);
        // Degrees at t: up to 90 by 1 s, held to 1.5, back to 0 by 2.5, held, then -90 at 4.
        f32 degrees = t <= 1.0f ? 90.0f * t : t <= 1.5f ? 90.0f : t <= 2.5f ? 90.0f * (2.5f - t) : t <= 3.0f ? 0.0f
                    : -90.0f * std::min(1.0f, t - 3.0f);
        f32 angle = degrees * 3.14159265f / 180.0f;
        // glTF: the corner relative to the joint is (-0.5, 1), turned, plus the joint (0, 1).
        f32 gx = -0.5f * std::cos(angle) - std::sin(angle), gy = -0.5f * std::sin(angle) + std::cos(angle) + 1.0f;
        std::array<f32, 3> p = Skinned(f.model, f.animation, 8, t);
        EXPECT_NEAR(p[0], -gx, 2e-4f);
        EXPECT_NEAR(p[1], -gy, 2e-4f);
        EXPECT_NEAR(p[2], 0.0f, 1e-5f);
        // The bottom row follows joint 0 alone, which never moves.
        std::array<f32, 3> q = Skinned(f.model, f.animation, 0, t);
        EXPECT_NEAR(q[0], 0.5f, 1e-5f);
        EXPECT_NEAR(q[1], 0.0f, 1e-5f);
    }
}

// ---- The samplers on a file made here ------------------------------------------------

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

// A triangle on node 0 (no skin: the node is the bone) whose translation runs by the
// given sampler over key times 0 and 1.
std::string MovingTriangle(const char* interpolation, const std::vector<float>& values) {
    std::vector<float> floats = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};  // 3 points, 2 times
    floats.insert(floats.end(), values.begin(), values.end());
    std::vector<unsigned char> bytes(floats.size() * 4);
    memcpy(bytes.data(), floats.data(), bytes.size());
    size_t outputs = values.size() / 3;
    return std::string("{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                       "\"nodes\":[{\"name\":\"tri\",\"mesh\":0}],"
                       "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
                       "\"animations\":[{\"name\":\"Idle\",\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"translation\"}}],"
                       "\"samplers\":[{\"input\":1,\"output\":2,\"interpolation\":\"") +
           interpolation +
           "\"}]}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
           "{\"bufferView\":0,\"byteOffset\":36,\"componentType\":5126,\"count\":2,\"type\":\"SCALAR\"},"
           "{\"bufferView\":0,\"byteOffset\":44,\"componentType\":5126,\"count\":" +
           std::to_string(outputs) +
           ",\"type\":\"VEC3\"}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteLength\":" + std::to_string(bytes.size()) +
           "}],\"buffers\":[{\"byteLength\":" + std::to_string(bytes.size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + Base64(bytes) + "\"}]}";
}

TEST_F(Character, SamplersStepLinearAndCubicSpline) {
    struct Case {
        const char* interpolation;
        std::vector<float> values;  // glTF x of the translation; y and z stay 0
        f32 atHalf;                 // glTF x at 0.5 s
    } cases[] = {
        {"STEP", {0, 0, 0, 2, 0, 0}, 0.0f},
        {"LINEAR", {0, 0, 0, 2, 0, 0}, 1.0f},
        // In-tangent, value, out-tangent per key: with flat tangents the curve is halfway at
        // 0.5 s; an out-tangent of 4 per second on the first key adds h10(0.5) = 0.125 of it.
        {"CUBICSPLINE", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, 1.0f},
        {"CUBICSPLINE", {0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interpolation) + " " + std::to_string(c.atHalf));
        fs::remove_all("gloamwick_data");
        std::ofstream("made.gltf") << MovingTriangle(c.interpolation, c.values);
        ImportResult result;
        ASSERT_EQ(Run("made.gltf", "tri", &result), 1) << result.error;
        // The animation named Idle is the idle one.
        EXPECT_EQ(result.written, (std::vector<std::string>{"animations/tri_idle.anm", "models/tri.mdl",
                                                            "textures/tri_default.png"}));
        Files f;
        ASSERT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/tri_idle.anm"), 1);
        ASSERT_EQ(f.animation.boneCount, 1);
        ASSERT_EQ(f.animation.keyCount, 31);
        const BonePose& half = f.animation.keys[15];
        EXPECT_NEAR(half.tx, -c.atHalf, 1e-5f);
        EXPECT_NEAR(half.ty, 0.0f, 1e-6f);
        EXPECT_NEAR(f.animation.keys[30].tx, -2.0f, 1e-6f);
        EXPECT_NEAR(half.qw, 1.0f, 1e-6f);
    }
}

// A file without animations still gets an idle: the character standing still.
TEST_F(Character, NoAnimationStandsStill) {
    std::string text = MovingTriangle("LINEAR", {0, 0, 0, 2, 0, 0});
    text.replace(text.find("\"animations\""), text.find("\"accessors\"") - text.find("\"animations\""), "");
    std::ofstream("made.gltf") << text;
    ImportResult result;
    ASSERT_EQ(Run("made.gltf", "tri", &result), 1) << result.error;
    Files f;
    ASSERT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/tri_idle.anm"), 1);
    EXPECT_EQ(f.animation.keyCount, 2);
    EXPECT_EQ(f.animation.unsampleable, 0);
    for (i32 k = 0; k < 2; k++) EXPECT_EQ(f.animation.keys[k].tx, 0.0f);
}

// Names go into the files' comment lines; a long one, or one holding a line break, still
// leaves files the game reads.
TEST_F(Character, LongAndBrokenNamesStayInTheirCommentLines) {
    std::string text = MovingTriangle("LINEAR", {0, 0, 0, 2, 0, 0});
    text.replace(text.find("\"name\":\"Idle\""), 13, "\"name\":\"Idle\\n" + std::string(300, 'x') + "\"");
    std::string file = std::string(200, 'a') + ".gltf";
    std::ofstream(file) << text;
    ImportResult result;
    ASSERT_EQ(Run(file, "tri", &result), 1) << result.error;
    Files f;
    EXPECT_EQ(ReadModelFile(&f.model, "gloamwick_data/models/tri.mdl"), 1);
    ASSERT_EQ(result.written.size(), 4u);
    EXPECT_EQ(ReadAnimationFile(&f.animation, ("gloamwick_data/" + result.written[0]).c_str()), 1) << result.written[0];
    EXPECT_EQ(f.animation.keyCount, 31);
}

// ---- Drawn by the game's renderer ----------------------------------------------------

// The strip seen from its front, upright at time 0 and bent a quarter turn at 1 s (looked
// at: the top half lies flat out to the left of the picture at 1 s).
TEST_F(Character, SimpleSkinDrawnBent) {
    ImportResult result;
    ASSERT_EQ(Run(kSkin, "skin", &result), 1) << result.error;
    ResourceHandle model = LoadModel("skin.mdl");
    ResourceHandle animation = LoadAnimation("skin_idle.anm");
    ASSERT_GT(model, 0);
    ASSERT_GT(animation, 0);
    i32 entity = AddEntity(model, 0.0f, 0.0f, 0.0f, 0.0f);
    Entities.records[entity].animation = animation;
    AddUnassignedObject(entity);
    AddLight(0.5f, -1.5f, 2.0f, 8.0f, 1.0f, -1);
    PlacePlayer(0.0f, 0.6f, 3.2f, 3.14159265f, 0.0f);
    fs::current_path(previous);  // a mismatch's pictures go beside the test binary
    for (auto [time, golden] : {std::pair<f32, const char*>{0.0f, "import_skin_t0"}, {1.0f, "import_skin_t1"}}) {
        SCOPED_TRACE(golden);
        GameTime = time;
        FillScreen(0);
        RenderFrame();
        std::string problem = CompareWithGolden(golden);
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

// A skeleton under a scaled node (as exporters often leave an armature): the poses cannot
// scale, so the scale goes into the bone-relative positions, and the strip rests and bends
// at twice its size.
TEST_F(Character, ScaledSkeletonKeepsItsSize) {
    std::ifstream in(kSkin);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.insert(text.find("\"skin\" : 0,"), "\"scale\" : [2, 2, 2], ");
    std::ofstream("scaled.gltf") << text;
    ImportResult result;
    ASSERT_EQ(Run("scaled.gltf", "skin", &result), 1) << result.error;
    Files f;
    ASSERT_EQ(ReadModelFile(&f.model, "gloamwick_data/models/skin.mdl"), 1);
    ASSERT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/skin_idle.anm"), 1);
    for (i32 i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        f32 x = (f32)(i % 2), y = (f32)(i / 2) * 0.5f;
        EXPECT_NEAR(f.model.positions[i * 3 + 0], 1.0f - 2.0f * x, 1e-5f);
        EXPECT_NEAR(f.model.positions[i * 3 + 1], -2.0f * y, 1e-5f);
        std::array<f32, 3> p = Skinned(f.model, f.animation, i, 0.0f);
        for (i32 c = 0; c < 3; c++) EXPECT_NEAR(p[c], f.model.positions[i * 3 + c], 1e-5f);
    }
    // At 1 s the top corner lies a quarter turn round the joint, now at glTF (0, 2): twice
    // (-1, -0.5) from it.
    std::array<f32, 3> top = Skinned(f.model, f.animation, 8, 1.0f);
    EXPECT_NEAR(top[0], 2.0f, 2e-4f);
    EXPECT_NEAR(top[1], -1.0f, 2e-4f);
}

// A chain of 100 joints is more than the HIERARCHY line of 199 characters holds: the first
// 65 are kept, the rest named in a warning, and a triangle weighted to the last joint
// follows the last one kept, where it stands.
TEST_F(Character, JointsPastTheFormatAreLeftOutWithAWarning) {
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const unsigned short joints[12] = {99, 0, 0, 0, 99, 0, 0, 0, 99, 0, 0, 0};
    const float weights[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<unsigned char> bytes(sizeof points + sizeof joints + sizeof weights);
    memcpy(bytes.data(), points, sizeof points);
    memcpy(bytes.data() + sizeof points, joints, sizeof joints);
    memcpy(bytes.data() + sizeof points + sizeof joints, weights, sizeof weights);
    std::string nodes = "{\"mesh\":0,\"skin\":0}", list;
    for (int j = 1; j <= 100; j++) {
        nodes += ",{\"translation\":[0,0.1,0]" + (j < 100 ? ",\"children\":[" + std::to_string(j + 1) + "]" : std::string()) + "}";
        list += (j > 1 ? "," : "") + std::to_string(j);
    }
    std::ofstream("chain.gltf")
        << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[" << nodes
        << "],\"skins\":[{\"joints\":[" << list << "]}],"
        << "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"JOINTS_0\":1,\"WEIGHTS_0\":2}}]}],"
        << "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
        << "{\"bufferView\":0,\"byteOffset\":36,\"componentType\":5123,\"count\":3,\"type\":\"VEC4\"},"
        << "{\"bufferView\":0,\"byteOffset\":60,\"componentType\":5126,\"count\":3,\"type\":\"VEC4\"}],"
        << "\"bufferViews\":[{\"buffer\":0,\"byteLength\":" << bytes.size() << "}],\"buffers\":[{\"byteLength\":"
        << bytes.size() << ",\"uri\":\"data:application/octet-stream;base64," << Base64(bytes) << "\"}]}";
    ImportResult result;
    ASSERT_EQ(Run("chain.gltf", "chain", &result), 1) << result.error;
    bool warned = false;
    for (const std::string& w : result.warnings)
        warned = warned || w.find("chain.gltf: node 66 and the 34 bones after it: left out") != std::string::npos;
    EXPECT_TRUE(warned);
    Files f;
    ASSERT_EQ(ReadModelFile(&f.model, "gloamwick_data/models/chain.mdl"), 1);
    ASSERT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/chain_idle.anm"), 1);
    EXPECT_EQ(f.animation.boneCount, 65);
    EXPECT_EQ(f.animation.parents[64], 63);
    for (i32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(f.model.weightRanges[i].weightCount, 1);
        EXPECT_EQ(f.model.weights[f.model.weightRanges[i].firstWeight].bone, 64);
        // Without bind matrices the points are where the last joint, 10 up, takes them.
        EXPECT_NEAR(f.model.positions[i * 3 + 1], -points[i * 3 + 1] - 10.0f, 1e-4f);
        std::array<f32, 3> p = Skinned(f.model, f.animation, i, 0.0f);
        for (i32 c = 0; c < 3; c++) EXPECT_NEAR(p[c], f.model.positions[i * 3 + c], 1e-4f);
    }
}

// ---- The level writer's call ----------------------------------------------------------

std::string WithoutComments(const std::string& text) {
    std::string out, line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (line.empty() || line[0] != '#') out += line + "\n";
    return out;
}

// The file read as the importer reads it, and the character taken from a node, which
// keeps that node's frame out: the skin's root moved 5 along glTF x gives, as node 0, the
// very files of the unmoved sample imported whole.
TEST_F(Character, BuiltFromANodeInItsOwnFrame) {
    std::ifstream in(kSkin);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find("\"skin\" : 0,");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\"translation\" : [5, 0, 0], ");
    std::ofstream("moved.gltf") << text;
    tinygltf::Model gltf;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_EQ(ReadGltfForImport("moved.gltf", &gltf, &warnings, &error), 1) << error;
    EXPECT_EQ(ReadGltfForImport("absent.gltf", &gltf, &warnings, &error), 0);
    EXPECT_EQ(error, "absent.gltf: file: does not exist or is not a file");
    CharacterRequest request;
    request.gltf = &gltf;
    request.file = "moved.gltf";
    request.root = 0;
    request.name = "Skin";
    std::map<std::string, std::vector<uint8_t>> files;
    ASSERT_EQ(BuildCharacterFiles(request, &files, &warnings, &error), 1) << error;
    ImportResult result;
    ASSERT_EQ(Run(kSkin, "skin", &result), 1) << result.error;
    ASSERT_EQ(files.size(), result.written.size());
    for (const std::string& path : result.written) {
        SCOPED_TRACE(path);
        ASSERT_EQ(files.count(path), 1u);
        std::ifstream f("gloamwick_data/" + path, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::string made(files[path].begin(), files[path].end());
        // The comment lines of the text files name the input.
        if (path.find(".png") == std::string::npos) {
            written = WithoutComments(written);
            made = WithoutComments(made);
        }
        EXPECT_TRUE(written == made);
    }
    // Written as an import writes: all, then nothing replaced unasked.
    ImportOptions options;
    options.dataDir = "level_data";
    ImportResult written;
    ASSERT_EQ(WriteDataFiles(options, files, &written), 1) << written.error;
    EXPECT_EQ(written.written.size(), files.size());
    EXPECT_TRUE(fs::is_regular_file("level_data/animations/skin_idle.anm"));
    EXPECT_EQ(WriteDataFiles(options, files, &written), 0);
    EXPECT_NE(written.error.find("already exists"), std::string::npos) << written.error;
    // Imported whole, the moved file's skin stands 5 over (the world's -x).
    request.root = -1;
    files.clear();
    ASSERT_EQ(BuildCharacterFiles(request, &files, &warnings, &error), 1) << error;
    std::string model(files["models/skin.mdl"].begin(), files["models/skin.mdl"].end());
    EXPECT_NE(model.find("\n-4.5 0 0\n"), std::string::npos);
    // A node that does not exist is refused, naming it.
    request.root = 7;
    EXPECT_EQ(BuildCharacterFiles(request, &files, &warnings, &error), 0);
    EXPECT_EQ(error, "moved.gltf: character: node 7 does not exist");
}

// ---- Every Debian sample, as models and as a character -------------------------------

// Each sample imports or is refused with a reason naming the file, and a refusal leaves
// nothing behind. Run in the sanitizer build too, where a bad read fails the test.
TEST_F(Character, EverySampleImportsOrIsRefused) {
    std::vector<std::string> samples;
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/assimp/models/glTF2/")) {
        std::string ext = entry.path().extension().string();
        if (ext == ".gltf" || ext == ".glb") samples.push_back(entry.path().string());
    }
    std::sort(samples.begin(), samples.end());
    ASSERT_GE(samples.size(), 40u);
    i32 imported = 0, refused = 0;
    for (const std::string& sample : samples) {
        for (bool character : {false, true}) {
            SCOPED_TRACE(sample + (character ? " as a character" : ""));
            fs::remove_all("gloamwick_data");
            ImportOptions options;
            options.input = sample;
            options.dataDir = "gloamwick_data";
            if (character) options.character = "c";
            ImportResult result;
            if (ImportGltf(options, &result)) {
                imported++;
                EXPECT_TRUE(result.error.empty());
                EXPECT_FALSE(result.written.empty());
                for (const std::string& path : result.written) EXPECT_TRUE(fs::is_regular_file("gloamwick_data/" + path)) << path;
            } else {
                refused++;
                EXPECT_EQ(result.error.rfind(sample + ": ", 0), 0u) << result.error;
                EXPECT_GT(result.error.size(), sample.size() + 4);
                EXPECT_FALSE(fs::exists("gloamwick_data"));
                EXPECT_TRUE(fs::is_empty(root));
            }
        }
    }
    // Both kinds happen: the good boxes import, the broken samples do not.
    EXPECT_GT(imported, 20);
    EXPECT_GT(refused, 20);
}

// ---- In the game ----------------------------------------------------------------------

void CollectLine(const char* line, void* context) { ((std::vector<std::string>*)context)->push_back(line); }

// The skin imported over the demo world's keeper: the scene's actor names the files the
// import wrote, the data checker loads the world with them without a problem, and the
// animation fits the model, so the game draws it animated.
TEST(CharacterInTheDemoWorld, TakesTheKeepersPlace) {
    fs::path shipped = fs::path(GW_RUN_DIR) / "gloamwick_data";
    if (!fs::exists(shipped / "scene.xml") || !fs::exists(kSkin)) GTEST_SKIP() << "no demo world or no samples";
    fs::path root = MakeTempDirectory("gw_character_world_");
    ASSERT_FALSE(root.empty());
    fs::path data = root / "gloamwick_data";
    fs::copy(shipped, data, fs::copy_options::recursive);
    std::ifstream scene(data / "scene.xml");
    std::string text((std::istreambuf_iterator<char>(scene)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<actor model=\"keeper.mdl\" animation=\"keeper_idle.anm\""), std::string::npos);

    ImportOptions options;
    options.input = kSkin;
    options.dataDir = data.string();
    options.character = "keeper";
    ImportResult result;
    EXPECT_EQ(ImportGltf(options, &result), 0) << "replaced the keeper unasked";
    options.overwrite = true;
    ASSERT_EQ(ImportGltf(options, &result), 1) << result.error;

    ResetTables();
    ResetDialogueTable();
    std::vector<std::string> problems;
    EXPECT_EQ(CheckData(data.string().c_str(), CollectLine, &problems), 0);
    EXPECT_TRUE(problems.empty()) << problems[0];

    // Read where the game looks, so that the model finds its texture.
    fs::path previous = fs::current_path();
    fs::current_path(root);
    {
        Files f;
        EXPECT_EQ(ReadModelFile(&f.model, "gloamwick_data/models/keeper.mdl"), 1);
        EXPECT_EQ(ReadAnimationFile(&f.animation, "gloamwick_data/animations/keeper_idle.anm"), 1);
        EXPECT_EQ(f.model.skinBoneCount, 2);
        EXPECT_EQ(f.animation.boneCount, 2);
        EXPECT_EQ(f.animation.unsampleable, 0);
        for (i32 i = 0; i < Textures.count; i++) FreeTexturePixels(&Textures.records[i]);
    }
    fs::current_path(previous);
    ResetTables();
    fs::remove_all(root);
}

}  // namespace

#endif
