// The generated demo world: every file loads, every model finds its textures, portals
// pair up, doors sit in their doorways, the rooms' BSP chains tell inside from outside,
// animations can be sampled, the scripts offer answers, and the world is built where the
// player starts; and the builder writes the same bytes every time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_world.h"
#include "game/collision.h"
#include "render/models.h"
#include "render/visibility.h"

namespace {

// --- What start-up needs ------------------------------------------------------------

TEST_F(DemoWorld, FontsCoverTheCodePageAndShareABaseline) {
    for (const Font* font : {&SystemFont, &DialogueFont}) {
        EXPECT_GT(font->lineHeight, 0);
        for (i32 code : {0x41, 0x67, 0x30, 0xC0, 0xFF, 0xA8, 0xB8}) {
            const FontGlyph& g = font->glyphs[code];
            EXPECT_GT(g.advance, 0) << "glyph " << code;
            EXPECT_GT(g.width, 0) << "glyph " << code;
            EXPECT_LE(g.yOffset + g.height, font->lineHeight + 4) << "glyph " << code;
        }
        // A capital and a small letter without descenders end on the same row.
        EXPECT_EQ(font->glyphs[(u8)'H'].yOffset + font->glyphs[(u8)'H'].height, font->glyphs[(u8)'x'].yOffset + font->glyphs[(u8)'x'].height);
        EXPECT_GT(font->glyphs[(u8)' '].advance, 0);
        EXPECT_GT(font->glyphs[(u8)'\n'].advance, 0);
    }
    EXPECT_GT(DialogueFont.lineHeight, SystemFont.lineHeight);
}

TEST_F(DemoWorld, EveryModelFindsItsTextures) {
    for (i32 m = 1; m < Models.count; m++) {
        const Model& model = Models.records[m];
        for (i32 s = 0; s < model.subsetCount; s++)
            EXPECT_NE(model.subsets[s].texture, FallbackTexture) << "model " << m << " subset " << s;
    }
}

TEST_F(DemoWorld, TextureFlagsComeFromTheirNames) {
    struct Case {
        const char* name;
        u8 flags;
    } cases[] = {{"window@dt3.png", 2 | 8}, {"grate@d.png", 2}, {"env_metal.png", 4}, {"lamp_glass@e9.png", 16},
                 {"corona@a.png", 1}};
    for (const Case& c : cases) {
        ResourceHandle t = FindByName(kKindTexture, c.name);
        ASSERT_GE(t, 0) << c.name;
        EXPECT_EQ(Textures.records[t].flags, c.flags) << c.name;
    }
    // The grate has holes: some texels are transparent, some opaque.
    const Texture& grate = Textures.records[FindByName(kKindTexture, "grate@d.png")];
    i32 opaque = 0;
    for (i32 i = 0; i < grate.width * grate.height; i++) opaque += grate.pixels[i] >> 15;
    EXPECT_GT(opaque, 0);
    EXPECT_LT(opaque, grate.width * grate.height);
}

// Mean difference per channel (in 5-bit steps) between a column of one sky face and a
// column of another, read top to bottom.
f32 ColumnDifference(const Texture& a, i32 columnA, const Texture& b, i32 columnB) {
    f32 sum = 0;
    for (i32 y = 0; y < a.height; y++) {
        u16 p = a.pixels[y * a.width + columnA], q = b.pixels[y * b.width + columnB];
        for (i32 shift : {0, 5, 10}) sum += std::fabs((f32)((p >> shift) & 31) - (f32)((q >> shift) & 31));
    }
    return sum / (a.height * 3);
}

TEST_F(DemoWorld, SkyFacesMeetWithoutSeams) {
    // Around the horizon, looking right from +z: +z (face 5), +x (0), -z (4), -x (1). The
    // right edge of each face is the left edge of the next.
    const i32 ring[4] = {5, 0, 4, 1};
    for (i32 i = 0; i < 4; i++) {
        const Texture& left = Textures.records[SkyTextures[ring[i]]];
        const Texture& right = Textures.records[SkyTextures[ring[(i + 1) % 4]]];
        ASSERT_EQ(left.height, right.height);
        f32 seam = ColumnDifference(left, left.width - 1, right, 0);
        f32 across = ColumnDifference(left, left.width - 1, right, right.width - 1);
        EXPECT_LT(seam, 0.6f) << "faces " << ring[i] << " and " << ring[(i + 1) % 4];
        EXPECT_LT(seam, across) << "faces " << ring[i] << " and " << ring[(i + 1) % 4];
    }
    // The moon is ahead and above the horizon: a disc of pale texels in the upper half of
    // face 5, far more of them than the stars give any face.
    i32 pale[6] = {}, paleAbove = 0;
    for (i32 f = 0; f < 6; f++) {
        const Texture& t = Textures.records[SkyTextures[f]];
        for (i32 i = 0; i < t.width * t.height; i++) {
            u16 p = t.pixels[i];
            bool bright = ((p >> 10) & 31) >= 20 && ((p >> 5) & 31) >= 20 && (p & 31) >= 18;
            pale[f] += bright;
            if (f == 5 && bright && i / t.width < t.height / 2) paleAbove++;
        }
    }
    for (i32 f = 0; f < 5; f++) EXPECT_GT(pale[5], 3 * pale[f]) << "face " << f;
    EXPECT_GT(paleAbove, pale[5] * 3 / 4);
}

// --- Portals, doors, rooms ------------------------------------------------------------

TEST_F(DemoWorld, EveryPortalHasItsOtherFace) {
    for (i32 p = 0; p < Portals.count; p++) EXPECT_GE(Portals.records[p].targetArea, 0) << "portal " << p;
    EXPECT_GE(Areas.count, 4);
    EXPECT_LE(Areas.count, 6);
}

TEST_F(DemoWorld, EveryDoorFillsItsDoorway) {
    ASSERT_EQ(Doors.count, 3);
    i32 locked = 0;
    for (i32 d = 0; d < Doors.count; d++) {
        i32 portals = 0;
        for (i32 p = 0; p < Portals.count; p++) portals += Portals.records[p].door == d;
        EXPECT_EQ(portals, 2) << "door " << d << " should hold both faces of its doorway";
        locked += Doors.records[d].locked;
    }
    EXPECT_EQ(locked, 2);
    EXPECT_NE(Doors.records[1].lockId, Doors.records[2].lockId);
}

TEST_F(DemoWorld, OneKeyFitsNoDoor) {
    i32 keys = 0, fitsNone = 0;
    for (i32 i = 1; i < ItemDefinitions.count; i++) {
        const ItemDefinition& item = ItemDefinitions.records[i];
        if (item.type != 1) continue;
        keys++;
        bool fits = false;
        for (i32 d = 0; d < Doors.count; d++) fits |= Doors.records[d].lockId == item.lockId;
        fitsNone += !fits;
    }
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(fitsNone, 1);
}

TEST_F(DemoWorld, EveryPickupNamesADefinedItem) {
    i32 pickups = 0;
    for (i32 e = 0; e < Entities.count; e++) {
        const Entity& entity = Entities.records[e];
        if (entity.interactionKind != kInteractTake) continue;
        pickups++;
        EXPECT_GT(entity.item, 0) << "entity " << e;
        EXPECT_LT(entity.item, ItemDefinitions.count) << "entity " << e;
        EXPECT_GT(entity.model, 0) << "entity " << e;
    }
    EXPECT_GE(pickups, 7);
}

TEST_F(DemoWorld, EachRoomsBspHoldsItsBoxAndNothingOutside) {
    for (i32 a = 1; a < Areas.count; a++) {
        const Area& area = Areas.records[a];
        f32 centre[3], size[3];
        for (i32 k = 0; k < 3; k++) {
            centre[k] = (area.boxMin[k] + area.boxMax[k]) * 0.5f;
            size[k] = area.boxMax[k] - area.boxMin[k];
        }
        EXPECT_GT(PointInBsp(&Bsp, area.bspRoot, centre), 0) << "area " << a;
        for (i32 k = 0; k < 3; k++)
            for (f32 sign : {-1.0f, 1.0f}) {
                f32 outside[3] = {centre[0], centre[1], centre[2]};
                outside[k] += sign * (size[k] * 0.5f + 0.2f);
                EXPECT_EQ(PointInBsp(&Bsp, area.bspRoot, outside), 0) << "area " << a << " axis " << k;
            }
    }
}

TEST_F(DemoWorld, FlickeringLightsDoNotReachThingsInOtherRooms) {
    // Doors, pickups and characters belong to no area, so every light in reach lights them
    // through any wall; a flickering light must therefore stay short of the rooms nearby.
    i32 styled = 0;
    for (i32 l = 0; l < DynamicLights.count; l++) {
        const Light& light = DynamicLights.records[l];
        if (light.lightStyle < 1 || light.lightStyle > 11) continue;
        styled++;
        ASSERT_GE(light.area, 1);
        const Area& area = Areas.records[light.area];
        for (i32 u = 0; u < UnassignedObjects.count; u++) {
            const Entity& e = Entities.records[UnassignedObjects.records[u]];
            if (e.interactionKind == kInteractDoor) continue;  // doors stand between two rooms
            f32 d2 = 0;
            bool inside = true;
            for (i32 k = 0; k < 3; k++) {
                f32 d = e.position[k] - light.position[k];
                d2 += d * d;
                if (k != 1) inside &= e.position[k] >= area.boxMin[k] && e.position[k] <= area.boxMax[k];
            }
            if (d2 < light.radius * light.radius) {
                EXPECT_TRUE(inside) << "light " << l << " reaches entity " << UnassignedObjects.records[u];
            }
        }
    }
    EXPECT_GE(styled, 3);
}

// --- Characters and dialogues ------------------------------------------------------------

TEST_F(DemoWorld, EveryAnimationCanBeSampled) {
    ASSERT_GE(Animations.count, 3);
    for (i32 a = 1; a < Animations.count; a++) {
        const Animation& anim = Animations.records[a];
        EXPECT_EQ(anim.unsampleable, 0);
        EXPECT_GE(anim.boneCount, 8);
        std::vector<BonePose> poses(anim.boneCount);
        f32 length = anim.keyTimes[anim.keyCount - 1];
        for (f32 t = 0; t < length; t += length / 17) {
            SampleAnimation(&anim, t, poses.data());
            for (const BonePose& p : poses) {
                f32 q = p.qx * p.qx + p.qy * p.qy + p.qz * p.qz + p.qw * p.qw;
                EXPECT_NEAR(q, 1.0f, 0.01f);
                EXPECT_TRUE(std::isfinite(p.tx) && std::isfinite(p.ty) && std::isfinite(p.tz));
            }
        }
        // The loop closes: the last key repeats the first.
        for (i32 b = 0; b < anim.boneCount; b++) {
            const BonePose& first = anim.keys[b];
            const BonePose& last = anim.keys[(anim.keyCount - 1) * anim.boneCount + b];
            EXPECT_NEAR(first.ty, last.ty, 1e-4f);
            EXPECT_NEAR(first.qw, last.qw, 1e-4f);
        }
    }
    // Every animated entity's model is skinned to bones its animation has.
    for (i32 e = 0; e < Entities.count; e++) {
        const Entity& entity = Entities.records[e];
        if (entity.animation <= 0) continue;
        EXPECT_LE(Models.records[entity.model].skinBoneCount, Animations.records[entity.animation].boneCount);
        EXPECT_GT(Models.records[entity.model].weightCount, 0);
    }
}

TEST_F(DemoWorld, DialoguesOfferAnswersAtTheirTopLevel) {
    ASSERT_EQ(Actors.count, 2);
    for (i32 a = 0; a < Actors.count; a++) {
        const DialogueScript& script = Dialogues.records[Actors.records[a].dialogue];
        ASSERT_GT(script.lineCount, 0);
        u8 top = script.lines[0].indent;
        i32 answers = 0;
        for (i32 i = 0; i < script.lineCount; i++) {
            const ScriptLine& line = script.lines[i];
            std::string content(script.text + line.start, line.end - line.start);
            if (line.indent == top && content.rfind("> \"", 0) == 0 && content.back() == ':') answers++;
        }
        EXPECT_GE(answers, 2) << "dialogue of actor " << a;
        EXPECT_LE(answers, 8);
    }
    // The two scripts talk about each other through shared variables.
    std::string keeper(Dialogues.records[Actors.records[0].dialogue].text, Dialogues.records[Actors.records[0].dialogue].textSize);
    std::string scholar(Dialogues.records[Actors.records[1].dialogue].text, Dialogues.records[Actors.records[1].dialogue].textSize);
    for (const char* shared : {"state.visitor", "state.keys_told", "state.scholar_sent"}) {
        EXPECT_NE(keeper.find(shared), std::string::npos) << shared;
        EXPECT_NE(scholar.find(shared), std::string::npos) << shared;
    }
}

// --- The ground under the player --------------------------------------------------------

ContactRecord Down(f32 x, f32 y, f32 z) {
    f32 origin[3] = {x, y, z}, down[3] = {0, 1, 0};
    return RayCast(origin, down, 100.0f);
}

TEST_F(DemoWorld, ThePlayerStartsOnTheStonePathFacingTheHouse) {
    ContactRecord ground = Down(0, -0.85f, 0);
    ASSERT_EQ(ground.hit, 1);
    EXPECT_NEAR(ground.point[1], 0.0f, 1e-4f);
    EXPECT_EQ(ground.material, 0);
    f32 feet[3] = {0, 0, 0};
    EXPECT_EQ(CanStandAt(feet).hit, 0);
    // Straight ahead at eye height the view meets the house front a few units away.
    f32 eye[3] = {0, -1.75f, 0}, ahead[3] = {0, 0, 1};
    ContactRecord front = RayCast(eye, ahead, 50.0f);
    ASSERT_EQ(front.hit, 1);
    EXPECT_GT(front.distance, 4.0f);
    EXPECT_LT(front.distance, 8.0f);
}

TEST_F(DemoWorld, EveryGroundMaterialIsUnderfoot) {
    struct Case {
        const char* where;
        f32 x, z;
        i32 material;
    } cases[] = {{"path", 0, 2, 0},     {"courtyard", 6, -5, 1}, {"hall", 0, 7, 2},  {"hall rug", 1.5f, 10, 4},
                 {"workshop", -6, 11, 3}, {"library", 0, 15, 4},  {"kitchen", 5, 12, 5}};
    for (const Case& c : cases) {
        ContactRecord ground = Down(c.x, -0.85f, c.z);
        ASSERT_EQ(ground.hit, 1) << c.where;
        EXPECT_NEAR(ground.point[1], 0.0f, 0.02f) << c.where;  // rugs lie a hair above the floor
        EXPECT_EQ(ground.material, c.material) << c.where;
    }
}

TEST_F(DemoWorld, StairsClimbInSmallSteps) {
    // Walking up the library stairs along x = 0.4, the ground never rises by more than 0.5.
    f32 last = 0;
    for (f32 z = 16.0f; z <= 18.5f; z += 0.05f) {
        ContactRecord ground = Down(0.4f, -2.2f, z);
        ASSERT_EQ(ground.hit, 1) << z;
        EXPECT_LE(last - ground.point[1], 0.5f) << z;
        last = ground.point[1];
    }
    EXPECT_NEAR(last, -1.2f, 1e-3f);
}

TEST_F(DemoWorld, TheCrawlwayIsTooLowToStandIn) {
    f32 hall[3] = {0, 0, 8}, crawl[3] = {-6.4f, 0, 16.5f};
    EXPECT_EQ(CanStandAt(hall).hit, 0);
    EXPECT_EQ(CanStandAt(crawl).hit, 1);
    // Crouched, the body fits: its upper sphere (eye 0.95 above the feet) clears the ceiling.
    f32 top[3] = {-6.4f, -0.95f + 0.175f, 16.5f}, bottom[3] = {-6.4f, -0.85f, 16.5f};
    EXPECT_EQ(CapsuleOverlap(top, bottom, 0.35f).hit, 0);
}

TEST_F(DemoWorld, TheCrateIsALedgeToMantleOnto) {
    ContactRecord top = Down(10.2f, -3.0f, 1.5f);
    ASSERT_EQ(top.hit, 1);
    f32 height = -top.point[1];
    EXPECT_GE(height, 1.2f);
    EXPECT_LE(height, 1.6f);
    f32 onTop[3] = {10.0f, top.point[1], 1.45f};
    EXPECT_EQ(CanStandAt(onTop).hit, 0);
}

// --- What the player can reach ------------------------------------------------------

// The entity a look from an eye point at a target point finds first, within the use
// reach of 3.5.
i32 LookAt(const f32 eye[3], const f32 target[3]) {
    f32 d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    f32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (f32& c : d) c /= length;
    ContactRecord hit = RayCast(eye, d, 3.5f);
    return hit.hit ? hit.entity : -1;
}

// Where an entity's model box has its middle, in the world, turned by the entity's yaw
// (a key's middle lies on its thin shaft only when turned with it).
void Middle(const Entity& e, f32 out[3]) {
    const Model& m = Models.records[e.model];
    f32 mid[3];
    for (i32 k = 0; k < 3; k++) mid[k] = (m.boxMin[k] + m.boxMax[k]) * 0.5f;
    f32 c = std::cos(e.yaw), s = std::sin(e.yaw);
    out[0] = e.position[0] + mid[0] * c - mid[2] * s;
    out[1] = e.position[1] + mid[1];
    out[2] = e.position[2] + mid[2] * c + mid[0] * s;
}

TEST_F(DemoWorld, EveryPickupCanBeAimedAtFromWhereThePlayerStands) {
    struct Case {
        const char* item;
        f32 x, y, z;  // feet
        f32 eye;
    } cases[] = {
        {"bottle", 10.2f, 0, 0.6f, 1.75f},     {"pouch", 1.0f, 0, 10.6f, 1.75f},
        {"key_iron", -4.6f, 0, 12.1f, 1.75f},  {"key_brass", 7.4f, 0, 10.5f, 1.75f},
        {"apple", 5.3f, 0, 8.0f, 1.75f},       {"book", -0.4f, -1.2f, 17.9f, 1.75f},
        {"key_rusty", -6.4f, 0, 16.8f, 0.95f},
    };
    for (const Case& c : cases) {
        ResourceHandle item = FindByName(kKindItemDefinition, c.item);
        ASSERT_GT(item, 0) << c.item;
        i32 pickup = -1;
        for (i32 e = 0; e < Entities.count; e++)
            if (Entities.records[e].interactionKind == kInteractTake && Entities.records[e].item == item) pickup = e;
        ASSERT_GE(pickup, 0) << c.item;
        f32 eye[3] = {c.x, c.y - c.eye, c.z}, target[3];
        Middle(Entities.records[pickup], target);
        EXPECT_EQ(LookAt(eye, target), pickup) << c.item;
    }
}

// Pickups are solid to the ground probe, which starts from the body's middle: one lying on
// a floor must lie where even a crouched body cannot stand over it.
TEST_F(DemoWorld, NoPickupOnAFloorLiesWhereTheBodyCanStandOverIt) {
    i32 onFloor = 0;
    for (i32 e = 0; e < Entities.count; e++) {
        const Entity& pickup = Entities.records[e];
        if (pickup.interactionKind != kInteractTake || pickup.position[1] != 0.0f) continue;
        onFloor++;
        i32 under = 0;
        for (f32 dx = -0.3f; dx <= 0.3f; dx += 0.02f)
            for (f32 dz = -0.3f; dz <= 0.3f; dz += 0.02f) {
                f32 x = pickup.position[0] + dx, z = pickup.position[2] + dz;
                ContactRecord ground = Down(x, -0.85f, z);
                if (!ground.hit || ground.entity != e) continue;
                under++;
                f32 top[3] = {x, -0.95f + 0.175f, z}, bottom[3] = {x, -0.85f, z};
                EXPECT_EQ(CapsuleOverlap(top, bottom, 0.35f).hit, 1) << "a body fits over pickup " << e << " at " << x
                                                                      << ", " << z;
            }
        EXPECT_GT(under, 0) << "pickup " << e << " is found by no ray";
    }
    EXPECT_GE(onFloor, 1);
}

TEST_F(DemoWorld, DoorsAndCharactersCanBeUsedFromInFrontOfThem) {
    struct Case {
        const char* what;
        u8 kind;
        f32 x, z;  // feet on the floor
        f32 tx, ty, tz;
    } cases[] = {
        {"front door", kInteractDoor, 0, 4.5f, 0, -1.2f, 6},
        {"kitchen door", kInteractDoor, 1.5f, 10, 3, -1.2f, 10},
        {"library door", kInteractDoor, 0, 12.5f, 0, -1.2f, 14},
        {"keeper", kInteractTalk, -1.4f, 9.5f, -1.4f, -1.3f, 11.2f},
    };
    for (const Case& c : cases) {
        f32 eye[3] = {c.x, -1.75f, c.z}, target[3] = {c.tx, c.ty, c.tz};
        i32 e = LookAt(eye, target);
        ASSERT_GE(e, 0) << c.what;
        EXPECT_EQ(Entities.records[e].interactionKind, c.kind) << c.what;
    }
    // The scholar, from the top of the stairs.
    f32 eye[3] = {0.2f, -1.2f - 1.75f, 18.0f}, target[3] = {1.3f, -1.2f - 1.2f, 18.9f};
    i32 e = LookAt(eye, target);
    ASSERT_GE(e, 0);
    EXPECT_EQ(Entities.records[e].interactionKind, kInteractTalk);
}

// --- The files themselves --------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DemoFiles, TextFilesHoldNoBlankLines) {
    std::filesystem::path root = std::filesystem::path(GW_RUN_DIR) / "gloamwick_data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".mdl" && ext != ".anm" && ext != ".fnt" && ext != ".bsp" && ext != ".xml") continue;
        std::string text = ReadFile(entry.path());
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << entry.path();
        EXPECT_NE(text.substr(0, 1), "\n") << entry.path();
    }
}

TEST(DemoFiles, TheDataStaysSmall) {
    std::filesystem::path root = std::filesystem::path(GW_RUN_DIR) / "gloamwick_data";
    uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) total += entry.file_size();
    EXPECT_GT(total, 500000u);
    EXPECT_LT(total, 5000000u);
}

TEST(DemoFiles, TheBuilderWritesTheSameBytesEveryTime) {
#ifdef _WIN32
    GTEST_SKIP() << "the world builder is a Linux program; the Linux tests run it";
#endif
    std::filesystem::path builder = std::filesystem::path(GW_RUN_DIR) / ".." / "tools" / "gw_worldgen";
    ASSERT_TRUE(std::filesystem::exists(builder));
    // A directory of its own: other builds may run this test at the same time.
    std::string unique = std::to_string(std::hash<std::string>()(GW_RUN_DIR)) + "_" +
                         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("gw_demo_determinism_" + unique);
    std::filesystem::remove_all(scratch);
    std::filesystem::path first = scratch / "a" / "gloamwick_data", second = scratch / "b" / "gloamwick_data";
    for (const auto& out : {first, second}) {
        std::string command = builder.string() + " " + GW_SOURCE_DIR "/data /usr/share/fonts/truetype/dejavu " + out.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    i32 files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(first)) {
        if (!entry.is_regular_file()) continue;
        std::filesystem::path relative = std::filesystem::relative(entry.path(), first);
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(second / relative)) << relative;
        files++;
    }
    EXPECT_GT(files, 100);
    std::filesystem::remove_all(scratch);
}

}  // namespace
