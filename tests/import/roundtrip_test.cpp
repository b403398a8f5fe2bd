// Models of the demo world written to glTF by our own writer and imported back: the same
// points and texture coordinates bit for bit, and every subset, collider and occluder
// holding the same triangles.
#include <gtest/gtest.h>

#ifdef GW_HAVE_IMPORTER

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <cstring>

#include "../support/temp_files.h"
#include "content/texture.h"
#include "gltf_import.h"
#include "gltf_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path kWorld = fs::path(GW_RUN_DIR) / "gloamwick_data";

struct Materials {
    std::map<std::string, int32_t> index;
};

int32_t MaterialFor(GltfDocument* doc, const std::string& texture, void* user) {
    Materials* m = (Materials*)user;
    auto it = m->index.find(texture);
    if (it != m->index.end()) return it->second;
    std::ifstream in(kWorld / "textures" / texture, std::ios::binary);
    doc->images.push_back(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    GltfMaterialOut mat;
    mat.name = texture;
    mat.image = (int32_t)doc->images.size() - 1;
    mat.extras = "{\"texture\":" + JsonString(texture) + "}";
    doc->materials.push_back(mat);
    return m->index[texture] = (int32_t)doc->materials.size() - 1;
}

// The triangles of each named range, the ranges of one name joined in file order.
std::map<std::string, std::vector<std::array<int32_t, 3>>> ByName(const GameModel& m, const std::vector<GameRange>& ranges) {
    std::map<std::string, std::vector<std::array<int32_t, 3>>> out;
    for (const GameRange& r : ranges)
        for (int32_t t = r.first; t < r.end; t++) out[r.name].push_back(m.triangles[t]);
    return out;
}

class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, SamePointsTrianglesSubsetsCoordinatesAndColliders) {
    GameModel source;
    std::string error;
    if (!fs::exists(kWorld / "models" / GetParam())) GTEST_SKIP() << "the demo world is not built";
    ASSERT_TRUE(ReadGameModel((kWorld / "models" / GetParam()).string(), &source, &error)) << error;
    ASSERT_FALSE(source.subsets.empty());

    GltfDocument doc;
    Materials materials;
    GltfModelCache cache;
    std::string stem = fs::path(GetParam()).stem().string();
    ASSERT_TRUE(GltfAddModelMeshes(&doc, stem, source, MaterialFor, &materials, &cache));
    doc.roots.push_back(GltfAddModelNode(&doc, stem, cache));
    fs::path dir = MakeTempDirectory("gw_roundtrip_");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(GltfWriteGlb(doc, (dir / "model.glb").string()));

    ImportOptions options;
    options.input = (dir / "model.glb").string();
    options.dataDir = (dir / "gloamwick_data").string();
    options.name = "rt";
    ImportResult result;
    ASSERT_EQ(ImportGltf(options, &result), 1) << result.error;
    EXPECT_TRUE(result.warnings.empty()) << result.warnings[0];
    GameModel back;
    ASSERT_TRUE(ReadGameModel((dir / "gloamwick_data/models" / ("rt_" + stem + ".mdl")).string(), &back, &error)) << error;

    // The half turn about z is a change of sign, and the floats are written unchanged:
    // every point and texture coordinate is the same number, in the same order.
    ASSERT_EQ(back.points.size(), source.points.size());
    for (size_t i = 0; i < source.points.size(); i++) {
        EXPECT_EQ(back.points[i], source.points[i]) << i;
        EXPECT_EQ(back.uvs[i], source.uvs[i]) << i;
    }
    EXPECT_EQ(ByName(back, back.subsets), ByName(source, source.subsets));
    EXPECT_EQ(ByName(back, back.colliders), ByName(source, source.colliders));
    auto occluded = [](const GameModel& m) {
        std::vector<std::array<int32_t, 3>> all;
        for (const GameRange& r : m.occluders)
            for (int32_t t = r.first; t < r.end; t++) all.push_back(m.triangles[t]);
        return all;
    };
    EXPECT_EQ(occluded(back), occluded(source));
    // The textures come back under their own names, pixels and all.
    for (const GameRange& r : source.subsets) {
        Texture a{}, b{};
        ASSERT_TRUE(DecodeImage(&a, (kWorld / "textures" / r.name).string().c_str(), 1));
        ASSERT_TRUE(DecodeImage(&b, (dir / "gloamwick_data/textures" / r.name).string().c_str(), 1)) << r.name;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_EQ(memcmp(a.pixels, b.pixels, (size_t)a.width * a.height * 2), 0) << r.name;
        if (a.blendMap || b.blendMap)
            EXPECT_TRUE(a.blendMap && b.blendMap && !memcmp(a.blendMap, b.blendMap, (size_t)a.width * a.height)) << r.name;
        FreeTexturePixels(&a);
        FreeTexturePixels(&b);
    }
    fs::remove_all(dir);
}

// A prop with a light-fixed subset and a collider, a door of two colliders, the
// courtyard's ground, walls and occluders.
INSTANTIATE_TEST_SUITE_P(DemoModels, RoundTrip, ::testing::Values("lantern.mdl", "door_wood.mdl", "courtyard.mdl"));

}  // namespace

#endif
