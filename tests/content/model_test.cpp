// Model files: headers, blocks, textures, materials, shared uvs, normals, boxes, index
// checks, messages and table loading.
#include "data_dir.h"

namespace {

// Most tests write a text with Read and check a local Model; the last goes through LoadModel
// instead, which adds the lookup by name and the path in the message.
class Models_ : public DataDir {
  protected:
    // The base set-up has to run first: it empties the tables, and ReserveStartupSlots asserts
    // that the slots it takes are number 0. After that, texture 0 is the fallback and the first
    // loaded model or texture gets handle 1.
    void SetUp() override {
        DataDir::SetUp();
        ReserveStartupSlots();
    }
    static std::string Headers(int subsets, int colliders, int occluders, int triangles,
                               int points, int uvs, int weights) {
        return "SUBSETS " + std::to_string(subsets) + "\nCOLLIDERS " + std::to_string(colliders) +
               "\nOCCLUDERS " + std::to_string(occluders) + "\nTRIANGLES " +
               std::to_string(triangles) + "\nPOINTS " + std::to_string(points) + "\nUVS " +
               std::to_string(uvs) + "\nWEIGHTS " + std::to_string(weights) + "\n";
    }
    // A unit quad of two triangles in the z = 0 plane (y down), one subset.
    static std::string Quad(const std::string& texture = "Missing") {
        // Blocks follow in header order. A subset, collider or occluder line holds a name, its
        // first triangle and the triangle after its last, so 0 2 covers triangles 0 and 1.
        return Headers(1, 1, 1, 2, 4, 0, 0) + texture + " 0 2\nwood 0 2\nOcclusion 0 2\n" +
               "0 1 2\n0 2 3\n" + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
    }
    // The path is fixed because the messages with line numbers are compared against it. After a
    // successful read the caller must call FreeModel.
    i32 Read(const std::string& text, Model* m) {
        Write("models/m.txt", text);
        return ReadModelFile(m, "gloamwick_data/models/m.txt");
    }
};

// --- Main path ----------------------------------------------------------------------------

TEST_F(Models_, AllZeroHeadersGiveAnEmptyModelWithAnInvertedBox) {
    Model m = {};
    ASSERT_EQ(Read(Headers(0, 0, 0, 0, 0, 0, 0), &m), 1);
    EXPECT_EQ(m.pointCount, 0);
    EXPECT_EQ(m.colliders, nullptr);
    EXPECT_EQ(m.weights, nullptr);
    EXPECT_EQ(m.boxMin[0], 3.4028235e38f);
    EXPECT_EQ(m.boxMax[2], -3.4028235e38f);
    // This Model is a local and not a record in the Models table, so the fixture's teardown does
    // not free it.
    FreeModel(&m);
}

TEST_F(Models_, QuadWithColliderOccluderNormalsAndBoxes) {
    Model m = {};
    // A blank line must be CR LF: a bare line feed reads as the end of the file.
    ASSERT_EQ(Read("# a quad\n\r\n" + Quad(), &m), 1);
    EXPECT_EQ(m.triangleCount, 2);
    EXPECT_EQ(m.subsets[0].texture, 0);
    EXPECT_EQ(m.subsets[0].endTriangle, 2);
    EXPECT_EQ(m.colliders[0].material, kMaterialWood);
    EXPECT_EQ(m.occluders[0].endTriangle, 2);
    // (1,0,0) x (1,1,0) = (0,0,1) for both triangles.
    for (int p = 0; p < 4; p++) {
        // Points 0 and 2 belong to both triangles and collect (0,0,2), so a z of exactly 1 also
        // shows that the sum is brought back to unit length.
        EXPECT_EQ(m.normals[p * 3 + 0], 0.0f);
        EXPECT_EQ(m.normals[p * 3 + 2], 1.0f);
    }
    EXPECT_EQ(m.colliders[0].boxMin[0], 0.0f);
    EXPECT_EQ(m.colliders[0].boxMax[1], 1.0f);
    EXPECT_EQ(m.boxMax[0], 1.0f);
    EXPECT_EQ(m.boxMax[2], 0.0f);
    EXPECT_EQ(m.uvs[2 * 2], 0.0f);  // no uvs in the file
    FreeModel(&m);
}

TEST_F(Models_, MissingAndUnknownTextures) {
    WriteFlatPng("textures/wood.png", 8, 8, 0, 0, 0, 255);
    // Missing, in either letter case, picks the fallback without a message. A file that cannot be
    // loaded also ends as texture 0 but leaves its message, and the model itself still loads.
    struct Case {
        const char* name;
        ResourceHandle texture;
        const char* errors;
    } cases[] = {
        {"Missing", 0, ""},
        {"missing", 0, ""},
        {"wood.png", 1, ""},
        {"nothere.png", 0, "Failed to load texture \"nothere.png\"\n"},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        Model m = {};
        ASSERT_EQ(Read(Quad(c.name), &m), 1) << c.name;
        EXPECT_EQ(m.subsets[0].texture, c.texture) << c.name;
        EXPECT_EQ(Errors(), c.errors) << c.name;
        FreeModel(&m);
    }
    // Slots 0, 1 and 2 are the fallback, wood and the failed load. Giving a slot back clears its
    // use mark but does not lower count, so the total is 3 and not 2.
    EXPECT_EQ(Textures.count, 3);  // wood loaded once, the missing one's slot reused
}

TEST_F(Models_, MaterialsByName) {
    struct Case {
        const char* name;
        i32 value;
    } cases[] = {{"stone", 0}, {"GROUND", 1}, {"wood", 2}, {"METAL", 3}, {"Carpet", 4},
                 {"ceramic", 5}, {"Gravel", -1}};
    for (const Case& c : cases) EXPECT_EQ(MaterialByName(c.name), c.value) << c.name;
    Model m = {};
    std::string text = Headers(0, 1, 0, 1, 3, 0, 0) + "Gravel 0 1\n0 1 2\n0 0 0\n1 0 0\n0 1 0\n";
    ASSERT_EQ(Read(text, &m), 1);
    // The reader turns the -1 for Gravel into stone, so an unknown material does not fail the
    // file, whereas an unknown name on an occluder line does.
    EXPECT_EQ(m.colliders[0].material, kMaterialStone);
    FreeModel(&m);
}

TEST_F(Models_, SharedPointTakesTheLaterUvLine) {
    // Two subsets, one triangle each, sharing points 0 and 2.
    std::string text = Headers(2, 0, 0, 2, 4, 3, 0) + "Missing 0 1\nMissing 1 2\n" +
                       "0 1 2\n0 2 3\n" + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n" +
                       "0.25 0.5\n0.75 1\n0.5 0.125\n" + "0 0 0\n1 1 2\n";
    Model m = {};
    ASSERT_EQ(Read(text, &m), 1);
    EXPECT_EQ(m.uvs[0], 0.75f);  // point 0: later line, index 1
    EXPECT_EQ(m.uvs[1], 1.0f);
    EXPECT_EQ(m.uvs[1 * 2], 0.25f);  // point 1: only the first line
    EXPECT_EQ(m.uvs[2 * 2], 0.75f);  // point 2: later line, index 1
    EXPECT_EQ(m.uvs[3 * 2 + 1], 0.125f);
    FreeModel(&m);
}

TEST_F(Models_, WeightsAndRanges) {
    // A weight line is bone, weight and an x y z position. After the weights comes one line per
    // point with its first weight and how many it uses: points 0 and 1 use one each, point 2 uses
    // both.
    std::string text = Headers(0, 0, 0, 1, 3, 0, 2) + "0 1 2\n" + "0 0 0\n1 0 0\n0 1 0\n" +
                       "0 1 0.5 0 0\n3 0.5 0 1 0\n" + "0 1\n1 1\n0 2\n";
    Model m = {};
    ASSERT_EQ(Read(text, &m), 1);
    EXPECT_EQ(m.weightCount, 2);
    EXPECT_EQ(m.weights[1].bone, 3);
    EXPECT_EQ(m.weights[0].x, 0.5f);
    EXPECT_EQ(m.weightRanges[2].weightCount, 2);
    // This is the highest bone index plus one, 3 + 1, not the number of different bones, which is
    // 2 here.
    EXPECT_EQ(m.skinBoneCount, 4);
    FreeModel(&m);
}

// Triangle 0 1 1 has two equal edges, (1,0,0) x (1,0,0) = (0,0,0), so the summed normal has no
// length to divide by. Zeros are expected; a NaN would fail the comparison.
TEST_F(Models_, DegenerateTriangleAddsNothingToNormals) {
    std::string text = Headers(0, 0, 0, 1, 3, 0, 0) + "0 1 1\n0 0 0\n1 0 0\n0 1 0\n";
    Model m = {};
    ASSERT_EQ(Read(text, &m), 1);
    for (int i = 0; i < 9; i++) EXPECT_EQ(m.normals[i], 0.0f);
    FreeModel(&m);
}

TEST_F(Models_, NegativeOptionalCountsMeanNone) {
    // A count below zero reads as zero for colliders, occluders, uvs and weights. For subsets,
    // triangles and points it is an invalid header, as the next test shows.
    std::string text = Headers(0, -1, -2, 1, 3, -1, -3) + "0 1 2\n0 0 0\n1 0 0\n0 1 0\n";
    Model m = {};
    ASSERT_EQ(Read(text, &m), 1);
    EXPECT_EQ(m.colliderCount, 0);
    EXPECT_EQ(m.occluderCount, 0);
    EXPECT_EQ(m.weightCount, 0);
    EXPECT_EQ(m.uvs[0], 0.0f);
    FreeModel(&m);
}

// --- Failures and their messages ----------------------------------------------------------

TEST_F(Models_, HeaderAndLineFailures) {
    std::string tri = "0 1 2\n", pts = "0 0 0\n1 0 0\n0 1 0\n";
    // First come broken headers, then short or incomplete lines, then numbers outside their
    // counts. A range may end at the count but not past it: with one triangle, Missing 0 1 is
    // valid and Missing 0 2 is not. A range whose end lies before its start, such as wood 1 0, is
    // refused too.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"SUBSETS 0\nCOLLIDERS 0\n", "Invalid file header\n"},
        {"SUBSETS 0\nOCCLUDERS 0\nCOLLIDERS 0\nTRIANGLES 0\nPOINTS 0\nUVS 0\nWEIGHTS 0\n", "Invalid file header\n"},
        {"SUBSETS x\n", "Invalid file header\n"},
        {" SUBSETS 0\n", "Invalid file header\n"},
        {Headers(0, 0, 0, 0, -1, 0, 0), "Invalid file header\n"},
        {Headers(-1, 0, 0, 0, 0, 0, 0), "Invalid file header\n"},
        {Headers(0, 0, 0, -1, 0, 0, 0), "Invalid file header\n"},
        {Headers(0, 0, 0, 0, 1 << 30, 0, 0), "Invalid file header\n"},
        {Headers(1, 0, 0, 1, 3, 0, 0) + "Missing 0\n" + tri + pts, "Error reading subsets\n"},
        {Headers(0, 1, 0, 1, 3, 0, 0) + "wood 0\n" + tri + pts, "Error reading subsets\n"},
        {Headers(0, 0, 1, 1, 3, 0, 0) + "Occluder 0 1\n" + tri + pts, "Error reading subsets\n"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + "0 1\n" + pts, "Error reading triangles\n"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + tri + "0 0 0\n1 0 0\n", "Error reading points\n"},
        {Headers(1, 0, 0, 1, 3, 1, 0) + "Missing 0 1\n" + tri + pts + "0 0\n", "Error reading uvs\n"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "0 1 0 0\n", "Error reading weights\n"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "0 1 0 0 0\n0 1\n0 1\n", "Error reading weights\n"},
        // Indices outside their counts.
        {Headers(1, 0, 0, 1, 3, 0, 0) + "Missing 0 2\n" + tri + pts, "Error reading subsets\n"},
        {Headers(1, 0, 0, 1, 3, 0, 0) + "Missing -1 1\n" + tri + pts, "Error reading subsets\n"},
        {Headers(0, 1, 0, 1, 3, 0, 0) + "wood 1 0\n" + tri + pts, "Error reading subsets\n"},
        {Headers(0, 0, 1, 1, 3, 0, 0) + "Occlusion 0 5\n" + tri + pts, "Error reading subsets\n"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + "0 1 3\n" + pts, "Error reading triangles\n"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + "0 -1 2\n" + pts, "Error reading triangles\n"},
        {Headers(1, 0, 0, 1, 3, 1, 0) + "Missing 0 1\n" + tri + pts + "0 0\n0 0 1\n", "Error reading uvs\n"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "-1 1 0 0 0\n0 1\n0 1\n0 1\n", "Error reading weights\n"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "0 1 0 0 0\n0 1\n0 2\n0 1\n", "Error reading weights\n"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "0 1 0 0 0\n0 1\n-1 1\n0 1\n", "Error reading weights\n"},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        Model m = {};
        EXPECT_EQ(Read(c.text, &m), 0) << c.text;
        EXPECT_EQ(Errors(), c.message) << c.text;
        // A refused model must be left empty even when the failure comes after the points were
        // read, as in the weights cases. That is why this loop has no FreeModel.
        EXPECT_EQ(m.positions, nullptr);
        EXPECT_EQ(m.pointCount, 0);
    }
}

// A number that its field cannot hold fails its block as any malformed line does, and a
// line before the block's message names the file, the line and the number.
TEST_F(Models_, NumbersTheirFieldsCannotHoldAreRefusedAndNamed) {
    const std::string nan = "nan", inf = std::string(40, '9'), e39 = "1" + std::string(39, '0');
    const std::string tri = "0 1 2\n", pts = "0 0 0\n1 0 0\n0 1 0\n";
    struct Case {
        std::string text;
        i32 line;             // the file line that holds the number
        std::string number;
        const char* why;
        const char* block;
    } cases[] = {
        {Headers(0, 0, 0, 1, 3, 0, 0) + tri + "0 0 0\n1 " + nan + " 0\n0 1 0\n", 10, nan, "is not a finite number", "points"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + tri + "0 0 " + inf + "\n" + pts, 9, inf, "is not a finite number", "points"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + tri + "-" + inf + " 0 0\n" + pts, 9, "-" + inf, "is not a finite number", "points"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + tri + "# x\n\r\n" + e39 + " 0 0\n" + pts, 11, e39, "is not a finite number", "points"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + "0 1 2147483648\n" + pts, 8, "2147483648", "does not fit in 32 bits", "triangles"},
        {Headers(0, 0, 0, 1, 3, 0, 0) + "-2147483649 1 2\n" + pts, 8, "-2147483649", "does not fit in 32 bits", "triangles"},
        {Headers(1, 0, 0, 1, 3, 0, 0) + "Missing 0 4294967297\n" + tri + pts, 8, "4294967297", "does not fit in 32 bits", "subsets"},
        {Headers(1, 0, 0, 1, 3, 1, 0) + "Missing 0 1\n" + tri + pts + "inf 0\n0 0 0\n", 13, "inf", "is not a finite number", "uvs"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "0 " + inf + " 0 0 0\n0 1\n0 1\n0 1\n", 12, inf, "is not a finite number", "weights"},
        {Headers(0, 0, 0, 1, 3, 0, 1) + tri + pts + "0 1 0 0 0\n0 2147483648\n0 1\n0 1\n", 13, "2147483648", "does not fit in 32 bits", "weights"},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        Model m = {};
        EXPECT_EQ(Read(c.text, &m), 0) << c.text;
        // New messages go in front of older ones in LastErrorText, so the block's message,
        // reported last, is read first.
        EXPECT_EQ(Errors(), std::string("Error reading ") + c.block + "\ngloamwick_data/models/m.txt line " +
                                std::to_string(c.line) + ": " + c.number + " " + c.why + "\n")
            << c.text;
        EXPECT_EQ(m.positions, nullptr);
    }
    // The limits of i32 themselves scan; here they only fail the index check, unnamed.
    LastErrorText[0] = 0;
    Model m = {};
    EXPECT_EQ(Read(Headers(0, 0, 0, 1, 3, 0, 0) + "0 2147483647 -2147483648\n" + pts, &m), 0);
    EXPECT_EQ(Errors(), "Error reading triangles\n");
}

TEST_F(Models_, HeaderWithTrailingWordsIsAccepted) {
    Model m = {};
    ASSERT_EQ(Read("SUBSETS 0 groups\nCOLLIDERS 0\nOCCLUDERS 0\nTRIANGLES 0\nPOINTS 0\nUVS 0\nWEIGHTS 0\n", &m), 1);
    FreeModel(&m);
}

// --- Table loading ------------------------------------------------------------------------

TEST_F(Models_, LoadModelReadsOnceAndReportsThePath) {
    Write("models/quad.txt", Quad());
    ResourceHandle a = LoadModel("quad.txt");
    ASSERT_EQ(a, 1);
    // Spoiling the file shows that the second load is answered from the table by name, without
    // reading the file again.
    Write("models/quad.txt", "garbage");
    EXPECT_EQ(LoadModel("quad.txt"), a);
    // Another case is another name: a new load, whatever the file system makes of it (a
    // missing file where names are case-sensitive, the garbage file where they are not).
    EXPECT_EQ(LoadModel("Quad.txt"), -1);
    // rfind with position 0 tests for a prefix; what follows depends on whether the file system
    // found the garbage file.
    EXPECT_EQ(Errors().rfind("Failed to load model \"gloamwick_data/models/Quad.txt\"\n", 0), 0u)
        << Errors();
    LastErrorText[0] = 0;
    EXPECT_EQ(LoadModel("quad2.txt"), -1);  // garbage header
    Write("models/bad.txt", "SUBSETS 1\n");
    EXPECT_EQ(LoadModel("bad.txt"), -1);
    EXPECT_EQ(Errors(), "Failed to load model \"gloamwick_data/models/bad.txt\"\nInvalid file header\n"
                        "Failed to load model \"gloamwick_data/models/quad2.txt\"\n");
    EXPECT_EQ(LoadModel("/etc/passwd"), -1);
    // These are the reserved slot and quad.txt. Failed model loads leave count as it was, unlike a
    // failed texture load.
    EXPECT_EQ(Models.count, 2);
}

}  // namespace
