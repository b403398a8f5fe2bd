// defs.xml and scene.xml: items and icon models, rooms and their passes, entities, doors,
// actors, pickups, lights, portals and their links, failures; and one complete small world
// loaded the way game start-up loads it.
#include <cmath>

#include "data_dir.h"

namespace {

// A box model spanning (-1, 0, -2) to (1, 2, 2): two triangles touching all corners.
const char* kBoxModel =
    "SUBSETS 1\nCOLLIDERS 1\nOCCLUDERS 0\nTRIANGLES 2\nPOINTS 4\nUVS 0\nWEIGHTS 0\n"
    "Missing 0 2\nwood 0 2\n0 1 2\n0 2 3\n-1 0 -2\n1 0 -2\n1 2 2\n-1 2 2\n";

// There is one node, so 0 is the only node a room's bsp_node can name; 1 fails the scene.
const char* kOneNodeBsp = "PLANES 1\nNODES 1\n1 0 0 0\n0 0 0\n";

// Two faces of one doorway at z = 5, facing opposite ways.
const char* kPortalFront = "points=\"-1,0,5 1,0,5 1,2,5 -1,2,5\"";
// These are the same four corners in the opposite order. The first corner's edges give (2,0,0) x
// (2,-2,0) = (0,0,-4), so the normal turns to -z while the centre stays (0,1,5), and that is what
// lets the two faces link.
const char* kPortalBack = "points=\"-1,2,5 1,2,5 1,0,5 -1,0,5\"";

// Loads definitions and scenes from texts written to the data directory. Set-up reserves the
// start-up slots and the player's entity, and the expected handles build on that: the first item,
// model and placed entity are number 1, while the first sound, door, actor and dialogue are 0.
// Adding a load to SetUp would shift these numbers.
class World : public DataDir {
  protected:
    void SetUp() override {
        DataDir::SetUp();
        ReserveStartupSlots();
        ASSERT_EQ(AllocateEntity(), 0);  // the player comes first
        Write("models/box.txt", kBoxModel);
        Write("world.bsp", kOneNodeBsp);
        Write("sounds/pickup.wav", WavBytes(1, 22050, 16, std::string(64, '\0')));
    }
    // Tables are not emptied between calls, so a test that loads several texts adds to the same
    // tables unless it calls FreeContent itself.
    i32 Defs(const std::string& body) {
        Write("defs.xml", body);
        return LoadDefinitions("gloamwick_data/defs.xml");
    }
    i32 Scene(const std::string& body) {
        Write("scene.xml", body);
        return LoadScene("gloamwick_data/scene.xml");
    }
};

// --- Definitions ------------------------------------------------------------------------

TEST_F(World, ItemsKeysLocksAndSounds) {
    ASSERT_EQ(Defs("<defs>"
                   "<item key=\"brass\" name=\"Brass key\" lock=\"5\" type=\"KEY\" pickup_sound=\"pickup.wav\"/>"
                   "<item key=\"coin\" name=\"Coin\" lock=\"5\"/>"
                   "<item key=\"brass\" name=\"Second brass\"/>"
                   "<note/>"
                   "</defs>"),
              1);
    ASSERT_EQ(ItemDefinitions.count, 4);
    const ItemDefinition& brass = ItemDefinitions.records[1];
    EXPECT_STREQ(brass.name, "Brass key");
    EXPECT_EQ(brass.type, kItemKey);
    EXPECT_EQ(brass.lockId, 5);
    // No sound slot is reserved, so 0 is the first real sound, whereas icon model 0 below is the
    // reserved empty model and means that the item has none.
    EXPECT_EQ(brass.pickupSound, 0);
    EXPECT_EQ(brass.iconModel, 0);
    EXPECT_EQ(ItemDefinitions.records[2].lockId, 0);  // not a key: lock ignored
    // The third item repeats the key brass and still gets a record, but the name keeps finding the
    // first one.
    EXPECT_EQ(FindByName(kKindItemDefinition, "brass"), 1);
    EXPECT_EQ(FindByName(kKindItemDefinition, "coin"), 2);
}

TEST_F(World, EmptyDefsAndTheirFailures) {
    EXPECT_EQ(Defs("<defs/>"), 1);
    EXPECT_EQ(ItemDefinitions.count, 1);
    // A definition fails either with a message, as for an unknown type or a file that cannot be
    // loaded, or without one, as for a name of 64 characters or a lock that is not a number. One
    // bad item is enough to fail the whole file.
    struct Case {
        std::string text;
        const char* errors;
    } cases[] = {
        {"<items/>", "<defs/> element not found\n"},
        {"<!-- only -->", "<defs/> element not found\n"},
        {"<defs><item type=\"sword\"/></defs>", "Unknown item type: sword\n"},
        {"<defs><item name=\"" + std::string(64, 'n') + "\"/></defs>", ""},
        {"<defs><item type=\"key\" lock=\"x\"/></defs>", ""},
        {"<defs><item model=\"none.txt\"/></defs>", "Failed to load model \"gloamwick_data/models/none.txt\"\n"},
        {"<defs><item pickup_sound=\"none.wav\"/></defs>",
         "Failed to load sound \"gloamwick_data/sounds/none.wav\"\nFile not found (0x80070002)."},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        EXPECT_EQ(Defs(c.text), 0) << c.text;
        EXPECT_EQ(Errors(), c.errors) << c.text;
        // The last slot must be free after a failure. If count is still 1, the last slot is the
        // reserved record, which stays in use.
        EXPECT_EQ(ItemDefinitions.inUse[ItemDefinitions.count - 1], ItemDefinitions.count == 1 ? 1 : 0);
    }
    EXPECT_EQ(LoadDefinitions("gloamwick_data/missing.xml"), 0);
}

TEST_F(World, IconModelIsCentredTurnedAndScaled) {
    ASSERT_EQ(Defs("<defs><item key=\"box\" model=\"box.txt\"/></defs>"), 1);
    ResourceHandle icon = ItemDefinitions.records[1].iconModel;
    ASSERT_EQ(icon, 2);  // the box model is 1, its icon 2
    const Model& m = Models.records[icon];
    // Source extents: x 2, y 2, z 4; diagonal sqrt(24).
    f32 s = tanf(0.3926991f) * 4.0f * 0.6f / sqrtf(24.0f);
    // s is about 0.414 x 2.4 / 4.899 = 0.203, so the size depends on the diagonal and not on the
    // longest side. Centring moves the source's y range from 0 to 2 to -1 to 1, which is why the
    // icon's z runs from -s to s.
    EXPECT_FLOAT_EQ(m.boxMin[0], -1.0f * s);
    EXPECT_FLOAT_EQ(m.boxMax[1], 2.0f * s);  // the source's z extent (4) becomes y
    EXPECT_FLOAT_EQ(m.boxMax[2], 1.0f * s);  // and its y extent (2) becomes z
    EXPECT_FLOAT_EQ(m.boxMin[2], -1.0f * s);
    EXPECT_EQ(m.colliderCount, 0);
    EXPECT_EQ(m.subsetCount, 1);
    // The icon is not registered under the file name: box.txt still finds the unscaled source, so
    // a scene that names it does not get the icon.
    EXPECT_EQ(FindByName(kKindModel, "box.txt"), 1);
}

// --- Scene --------------------------------------------------------------------------------

TEST_F(World, RootWithOnlyABspMakesAreaZero) {
    ASSERT_EQ(Scene("<scene bsp=\"world.bsp\"/>"), 1);
    EXPECT_EQ(Areas.count, 1);
    EXPECT_EQ(Areas.records[0].portalCount, 0);
    EXPECT_EQ(Areas.records[0].objectCount, 0);
    EXPECT_EQ(Bsp.nodeCount, 1);
    EXPECT_EQ(LinkPortals(), 1);
}

TEST_F(World, SceneFailureMessages) {
    // Missing files and a missing root or bsp attribute leave a message; malformed values fail
    // without one. Among these are a box with five numbers, an exponent in 1e3, a radius of 2x, a
    // portal with three corners and a pickup whose key names no item.
    struct Case {
        std::string text;
        const char* errors;
    } cases[] = {
        {"<world/>", "<scene/> element not found\n"},
        {"<scene/>", "<scene/> doesn't have required \"bsp\" attribute\n"},
        {"<scene bsp=\"none.bsp\"/>", "BSP file \"gloamwick_data/none.bsp\": cannot be opened\n"},
        {"<scene bsp=\"../gloamwick_data/world.bsp\"/>", ""},
        {"<scene bsp=\"world.bsp\" box=\"0,0,0 1,1\"/>", ""},
        {"<scene bsp=\"world.bsp\"><object x=\"1e3\"/></scene>", ""},
        {"<scene bsp=\"world.bsp\"><light radius=\"2x\"/></scene>", ""},
        {"<scene bsp=\"world.bsp\"><portal points=\"0,0,0 1,0,0 1,1,0\"/></scene>", ""},
        {"<scene bsp=\"world.bsp\"><pickup item=\"nothing\"/></scene>", ""},
        {"<scene bsp=\"world.bsp\"><object animation=\"none.txt\"/></scene>",
         "Animation file \"gloamwick_data/animations/none.txt\": cannot be opened\n"},
        {"<scene bsp=\"world.bsp\"><actor dialogue=\"none.txt\"/></scene>", "Failed to load dialogue \"none.txt\"\n"},
        {"<scene bsp=\"world.bsp\"><static model=\"none.txt\"/></scene>",
         "Failed to load model \"gloamwick_data/models/none.txt\"\n"},
        {"<scene bsp=\"world.bsp\"><door lock=\"x\"/></scene>", ""},
        // A nested room's BSP root must name a node.
        {"<scene bsp=\"world.bsp\"><room bsp_node=\"1\"/></scene>", ""},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        EXPECT_EQ(Scene(c.text), 0) << c.text;
        EXPECT_EQ(Errors(), c.errors) << c.text;
    }
}

// A number attribute that a float cannot hold fails the scene like one that does not
// parse, after a line naming the file, the element, the attribute and the number.
TEST_F(World, NumbersThatAreNotFiniteAreRefusedAndNamed) {
    const std::string nan = "0." + std::string(40, '1'), inf = std::string(40, '9');
    const std::string e39 = "1" + std::string(39, '0');
    struct Case {
        std::string element;  // inside the scene
        // The message repeats the element with the offending attribute alone, so a model or
        // flicker beside it does not appear. For a list such as points or box it gives the whole
        // value first and then the one number refused.
        std::string named;    // after "gloamwick_data/scene.xml: "
    } cases[] = {
        {"<object x=\"" + nan + "\"/>", "<object x=\"" + nan + "\">: " + nan},
        {"<static model=\"box.txt\" yaw=\"" + inf + "\"/>", "<static yaw=\"" + inf + "\">: " + inf},
        {"<object pitch=\"-" + inf + "\"/>", "<object pitch=\"-" + inf + "\">: -" + inf},
        {"<light radius=\"" + e39 + "\"/>", "<light radius=\"" + e39 + "\">: " + e39},
        {"<light flicker=\"1\" brightness=\"-" + e39 + "\"/>", "<light brightness=\"-" + e39 + "\">: -" + e39},
        {"<portal points=\"0,0,0 1,0,0 1,1,0 0,nan,0\"/>", "<portal points=\"0,0,0 1,0,0 1,1,0 0,nan,0\">: nan"},
        {"<room bsp_node=\"0\" box=\"0,0,0 1," + e39 + ",1\"/>", "<room box=\"0,0,0 1," + e39 + ",1\">: " + e39},
    };
    for (const Case& c : cases) {
        LastErrorText[0] = 0;
        EXPECT_EQ(Scene("<scene bsp=\"world.bsp\">" + c.element + "</scene>"), 0) << c.element;
        EXPECT_EQ(Errors(), "gloamwick_data/scene.xml: " + c.named + " is not a finite number\n") << c.element;
    }
    // Ints are ParseInt's, which wraps by its rule: a lock past 32 bits is a lock number.
    LastErrorText[0] = 0;
    // The flicker value is 2^32 + 1 and wraps to 1, and a radius of 38 digits, about 1.1e37, still
    // fits in a float, so this scene loads.
    EXPECT_EQ(Scene("<scene bsp=\"world.bsp\"><light flicker=\"4294967297\" radius=\"" +
                    std::string(38, '1') + "\"/></scene>"),
              1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(World, StaticsComeFirstAndNestedRoomsAfterTheirParent) {
    ASSERT_EQ(Scene("<scene bsp=\"world.bsp\" box=\"-10,-10,-10 10,10,10\">"
                    "<object model=\"box.txt\" x=\"3\"/>"
                    "<room bsp_node=\"0\" box=\"0,0,0 4,4,4\">"
                    "  <static model=\"box.txt\"/>"
                    "  <portal " + std::string(kPortalBack) + "/>"
                    "</room>"
                    "<static model=\"box.txt\" yaw=\"90\"/>"
                    "<portal " + std::string(kPortalFront) + " closed=\"0\"/>"
                    "<light x=\"1\" radius=\"5\" brightness=\"0.5\" shadow=\"2\" flare=\"1\"/>"
                    "<light flicker=\"0\"/>"
                    "<light flicker=\"268\"/>"
                    "<room><room/></room>"
                    "</scene>"),
              1);
    // Entity 0 is the player; the root's static is 1 although written after the object.
    ASSERT_EQ(Entities.count, 4);
    // A room's statics must be consecutive entities, because an area stores them as a first index
    // and a count. That is why they are created before the room's other entities, giving 1 for the
    // root's static, 2 for the object and 3 for the inner room's static.
    EXPECT_EQ(Areas.records[0].firstObject, 1);
    EXPECT_EQ(Areas.records[0].objectCount, 1);
    EXPECT_EQ(Entities.records[1].yaw, 1.5707964f);
    EXPECT_EQ(Entities.records[2].position[0], 3.0f);
    // Entities that are not statics stay out of the areas' ranges and are listed here instead.
    ASSERT_EQ(UnassignedObjects.count, 1);
    EXPECT_EQ(UnassignedObjects.records[0], 2);
    // Depth-first numbering: the first room is 1, the second 2, its inner room 3.
    ASSERT_EQ(Areas.count, 4);
    EXPECT_EQ(Areas.records[1].firstObject, 3);
    EXPECT_EQ(Areas.records[1].boxMax[2], 4.0f);
    // The root's portal is written after the room but has number 0: a room's own portals are read
    // before its nested rooms, so they too form one run.
    EXPECT_EQ(Areas.records[1].firstPortal, 1);
    EXPECT_EQ(Areas.records[1].portalCount, 1);
    EXPECT_EQ(Areas.records[0].firstPortal, 0);
    EXPECT_EQ(Areas.records[0].portalCount, 1);
    EXPECT_EQ(Areas.records[3].portalCount, 0);
    // Portals: presence of closed counts; centre, unit normal and plane offset.
    const Portal& front = Portals.records[0];
    EXPECT_EQ(front.closed, 1);
    EXPECT_EQ(front.door, -1);
    EXPECT_EQ(front.centre[0], 0.0f);
    EXPECT_EQ(front.centre[1], 1.0f);
    EXPECT_EQ(front.centre[2], 5.0f);
    EXPECT_EQ(front.normal[2], 1.0f);  // (2,0,0) x (2,2,0) = (0,0,4)
    // The offset is minus the dot product of normal and centre: -(0 x 0 + 0 x 1 + 1 x 5) = -5.
    EXPECT_EQ(front.planeOffset, -5.0f);
    EXPECT_EQ(Portals.records[1].normal[2], -1.0f);
    // Lights: static without flicker, dynamic with it, style kept to 8 bits.
    ASSERT_EQ(StaticLights.count, 1);
    ASSERT_EQ(DynamicLights.count, 2);
    EXPECT_EQ(StaticLights.records[0].position[0], 1.0f);
    EXPECT_EQ(StaticLights.records[0].radius, 5.0f);
    EXPECT_EQ(StaticLights.records[0].intensity, 0.5f);
    EXPECT_EQ(StaticLights.records[0].directional, 1);
    EXPECT_EQ(StaticLights.records[0].flare, 1);
    EXPECT_EQ(DynamicLights.records[0].lightStyle, 0);
    // 268 is 256 + 12, and the low 8 bits leave 12.
    EXPECT_EQ(DynamicLights.records[1].lightStyle, 12);
    // The two faces link to each other's areas.
    EXPECT_EQ(LinkPortals(), 1);
    EXPECT_EQ(Portals.records[0].targetArea, 1);
    EXPECT_EQ(Portals.records[1].targetArea, 0);
}

TEST_F(World, PortalsMustFaceOppositeWaysInAnotherArea) {
    // The first pair faces the same way in two areas, the second faces opposite ways in one area,
    // and only the third meets both conditions. LinkPortals returns 0 when a portal finds no
    // partner.
    struct Case {
        std::string text;
        i32 linked;
    } cases[] = {
        {"<scene bsp=\"world.bsp\"><portal " + std::string(kPortalFront) +
             "/><room><portal " + kPortalFront + "/></room></scene>", 0},
        {"<scene bsp=\"world.bsp\"><portal " + std::string(kPortalFront) + "/><portal " +
             kPortalBack + "/></scene>", 0},
        {"<scene bsp=\"world.bsp\"><portal " + std::string(kPortalFront) +
             "/><room><portal " + kPortalBack + "/></room></scene>", 1},
    };
    for (const Case& c : cases) {
        // The tables are emptied so that portal 0 belongs to this case and earlier portals cannot
        // serve as partners. This drops the reserved slots too, which these scenes can do without
        // since they hold no models or items.
        FreeContent();
        ASSERT_EQ(Scene(c.text), 1) << c.text;
        EXPECT_EQ(LinkPortals(), c.linked) << c.text;
        if (!c.linked) {
            EXPECT_EQ(Portals.records[0].targetArea, -1);
        }
    }
}

TEST_F(World, DoorsActorsAndPickups) {
    Write("dialogues/keeper.txt", "\"Hello.\"\n> \"Bye.\":\n");
    ASSERT_EQ(Defs("<defs><item key=\"brass\" type=\"key\" lock=\"3\"/></defs>"), 1);
    ASSERT_EQ(Scene("<scene bsp=\"world.bsp\">"
                    "<portal " + std::string(kPortalFront) + "/>"
                    "<portal points=\"9,0,9 9,1,9 9,1,8 9,0,8\"/>"
                    "<door model=\"box.txt\" x=\"0\" y=\"-1\" z=\"5\" yaw=\"0\" lock=\"3\"/>"
                    "<door model=\"box.txt\" z=\"40\" yaw=\"90\"/>"
                    "<actor model=\"box.txt\" dialogue=\"keeper.txt\"/>"
                    "<actor dialogue=\"keeper.txt\"/>"
                    "<pickup item=\"brass\" x=\"2\"/>"
                    "</scene>"),
              1);
    ASSERT_EQ(Doors.count, 2);
    // A lock number makes the door start locked; the second door has no lock attribute and starts
    // unlocked.
    const Door& locked = Doors.records[0];
    EXPECT_EQ(locked.lockId, 3);
    EXPECT_EQ(locked.locked, 1);
    EXPECT_EQ(locked.open, 0);
    EXPECT_EQ(Doors.records[1].locked, 0);
    EXPECT_EQ(Doors.records[1].closedYaw, 1.5707964f);
    // The swing target starts equal to the closed angle, 90 degrees in radians, so a new door has
    // nowhere to move.
    EXPECT_EQ(Doors.records[1].swingTargetYaw, 1.5707964f);
    const Entity& door = Entities.records[locked.entity];
    EXPECT_EQ(door.interactionKind, kInteractDoor);
    EXPECT_EQ(door.actorMarker, kMarkerDoor);
    EXPECT_EQ(door.recordIndex, 0);

    ASSERT_EQ(Actors.count, 2);
    EXPECT_EQ(Actors.records[0].dialogue, 0);
    EXPECT_EQ(Actors.records[1].dialogue, 0);  // the same file, read once
    EXPECT_EQ(Dialogues.count, 1);
    const Entity& actor = Entities.records[Actors.records[1].entity];
    EXPECT_EQ(actor.interactionKind, kInteractTalk);
    EXPECT_EQ(actor.recordIndex, 1);

    const Entity& pickup = Entities.records[Entities.count - 1];
    EXPECT_EQ(pickup.item, 1);
    EXPECT_EQ(pickup.interactionKind, kInteractTake);
    EXPECT_EQ(UnassignedObjects.count, 5);

    // The first door's box (x -1..1, y -1..1, z 3..7) holds the doorway's centre (0, 1, 5).
    EXPECT_EQ(LinkDoorsToPortals(), 1);
    // The centre's y of 1 lies exactly on the end of the box's range -1 to 1, so the edge has to
    // count as inside.
    EXPECT_EQ(Portals.records[0].door, 0);
    // The second portal's centre is (9, 0.5, 8.5), outside both doors. The door at z 40 holds no
    // portal either, and linking still returns 1.
    EXPECT_EQ(Portals.records[1].door, -1);
}

TEST_F(World, AnimatedModelWithMoreBonesThanItsAnimationStillLoads) {
    Write("models/skinned.txt",
          "SUBSETS 0\nCOLLIDERS 0\nOCCLUDERS 0\nTRIANGLES 1\nPOINTS 3\nUVS 0\nWEIGHTS 1\n"
          "0 1 2\n0 0 0\n1 0 0\n0 1 0\n2 1 0 0 0\n0 1\n0 1\n0 1\n");
    Write("animations/one.txt", "BONES 1\nFRAMES 1\nHIERARCHY -1\n0\n0 0 0 0 0 0 1\n");
    // The skin uses bone 2, so it needs three bones, and the animation has one. Loading neither
    // fails nor reports this, so code that poses the model has to expect bones the animation
    // lacks.
    EXPECT_EQ(Scene("<scene bsp=\"world.bsp\"><actor model=\"skinned.txt\" animation=\"one.txt\"/></scene>"), 1);
    EXPECT_EQ(Errors(), "");
    const Entity& actor = Entities.records[Entities.count - 1];
    EXPECT_EQ(Models.records[actor.model].skinBoneCount, 3);
    EXPECT_EQ(Animations.records[actor.animation].boneCount, 1);
}

// --- A complete small world ---------------------------------------------------------------

TEST_F(World, CompleteWorldLoadsTheWayStartupLoadsIt) {
    WriteFlatPng("fonts/font_system.png", 128, 64, 255, 255, 255, 255);
    Write("fonts/font_system.fnt", "IMAGE font_system.png\nSIZE 12\n65 0 0 8 12 0 0 9\n");
    for (int i = 1; i <= 6; i++)
        WriteFlatPng("textures/sky_night0" + std::to_string(i) + ".png", 32, 32, 0, 0, 40, 255);
    WriteFlatPng("textures/corona@a.png", 16, 16, 255, 255, 200, 128);
    WriteFlatPng("textures/stone.png", 64, 64, 120, 120, 120, 255);
    WriteFlatPng("textures/grate@dt3.png", 32, 32, 60, 60, 60, 255);
    Write("models/hall.txt",
          "SUBSETS 2\nCOLLIDERS 1\nOCCLUDERS 1\nTRIANGLES 2\nPOINTS 4\nUVS 4\nWEIGHTS 0\n"
          "stone.png 0 1\ngrate@dt3.png 1 2\nceramic 0 2\nOcclusion 0 2\n"
          "0 1 2\n0 2 3\n0 0 0\n8 0 0\n8 0 8\n0 0 8\n0 0\n1 0\n1 1\n0 1\n0 1 2\n0 2 3\n");
    Write("animations/idle.txt", "BONES 1\nFRAMES 2\nHIERARCHY -1\n0\n0 0 0 0 0 0 1\n1\n0 0 0 0 0 0 1\n");
    Write("dialogues/keeper.txt", "\"Good evening.\"\n> \"Goodbye.\":\n    state.left = yes\n");
    Write("sounds/door_opening.wav", WavBytes(1, 22050, 16, std::string(2000, '\0')));
    Write("defs.xml", "<?xml version=\"1.0\"?>\n<defs>\n"
                      "  <item key=\"brass_key\" name=\"Brass key\" type=\"key\" lock=\"1\" "
                      "model=\"box.txt\" pickup_sound=\"pickup.wav\"/>\n</defs>\n");
    Write("scene.xml", "<?xml version=\"1.0\"?>\n<!-- the demo hall -->\n"
                       "<scene bsp=\"world.bsp\" box=\"-50,-50,-50 50,50,50\">\n"
                       "  <static model=\"hall.txt\"/>\n"
                       "  <light x=\"4\" y=\"-3\" z=\"4\" radius=\"10\" brightness=\"1\" flare=\"1\"/>\n"
                       "  <portal " + std::string(kPortalFront) + "/>\n"
                       "  <door model=\"box.txt\" y=\"-1\" z=\"5\" lock=\"1\"/>\n"
                       "  <room bsp_node=\"0\" box=\"-5,-5,5 5,5,15\">\n"
                       "    <static model=\"hall.txt\" z=\"5\"/>\n"
                       "    <portal " + kPortalBack + "/>\n"
                       "    <actor model=\"box.txt\" animation=\"idle.txt\" dialogue=\"keeper.txt\" z=\"10\"/>\n"
                       "    <pickup item=\"brass_key\" z=\"12\"/>\n"
                       "    <light flicker=\"3\" radius=\"4\" brightness=\"0.8\"/>\n"
                       "  </room>\n</scene>\n");

    // From here the order of loads is part of the test, since the handles checked below depend on
    // it: sky textures 1 to 6, corona 7, then the hall's textures when the scene reads its model.
    Font systemFont = {};
    ASSERT_EQ(LoadFont(&systemFont, "gloamwick_data/fonts/font_system.fnt"), 1);
    for (int i = 1; i <= 6; i++)
        ASSERT_GE(LoadTexture(("sky_night0" + std::to_string(i) + ".png").c_str()), 0);
    ResourceHandle corona = LoadTexture("corona@a.png");
    ASSERT_EQ(corona, 7);
    ASSERT_GE(LoadSound("door_opening.wav"), 0);
    // Definitions come before the scene because a pickup names its item by key, and an unknown key
    // fails the scene.
    ASSERT_EQ(LoadDefinitions("gloamwick_data/defs.xml"), 1) << Errors();
    ASSERT_EQ(LoadScene("gloamwick_data/scene.xml"), 1) << Errors();
    // Linking waits for the whole scene: a portal's partner may lie in a room read later, as it
    // does here.
    ASSERT_EQ(LinkPortals(), 1);
    ASSERT_EQ(LinkDoorsToPortals(), 1);
    EXPECT_EQ(Errors(), "");

    EXPECT_EQ(systemFont.glyphs[65].advance, 9);
    // Alpha 128 / 4 = 32: the blend map has 6 bits, 0 to 63.
    EXPECT_EQ(Textures.records[corona].blendMap[0], 32);
    // Models: 0 reserved, box 1, its icon 2, hall 3; the hall's textures 8 and 9.
    ASSERT_EQ(Models.count, 4);
    const Model& hall = Models.records[3];
    EXPECT_EQ(hall.subsets[0].texture, 8);
    EXPECT_EQ(hall.subsets[1].texture, 9);
    EXPECT_EQ(Textures.records[9].translucency, 20);
    EXPECT_EQ(hall.colliders[0].material, kMaterialCeramic);
    EXPECT_EQ(hall.uvs[2 * 2], 1.0f);
    EXPECT_EQ(ItemDefinitions.records[1].iconModel, 2);
    EXPECT_EQ(ItemDefinitions.records[1].pickupSound, 1);
    EXPECT_EQ(ItemDefinitions.records[1].lockId, 1);

    ASSERT_EQ(Areas.count, 2);
    EXPECT_EQ(Areas.records[0].objectCount, 1);
    EXPECT_EQ(Areas.records[1].firstObject, 3);  // player, hall static, door, then the room
    EXPECT_EQ(Entities.records[3].position[2], 5.0f);
    EXPECT_EQ(Portals.records[0].targetArea, 1);
    EXPECT_EQ(Portals.records[1].targetArea, 0);
    EXPECT_EQ(Portals.records[0].door, 0);
    // Both faces share the centre (0, 1, 5), which is inside the door's box, so one door serves
    // both portals.
    EXPECT_EQ(Portals.records[1].door, 0);
    EXPECT_EQ(Actors.records[0].dialogue, 0);
    EXPECT_EQ(Dialogues.records[0].lineCount, 3);
    const Entity& actor = Entities.records[Actors.records[0].entity];
    EXPECT_EQ(actor.animation, 1);
    EXPECT_EQ(Animations.records[1].unsampleable, 0);
    // The list holds the door, the actor and the pickup in the order they were read, so index 2 is
    // the pickup.
    EXPECT_EQ(Entities.records[UnassignedObjects.records[2]].item, 1);
    EXPECT_EQ(StaticLights.count, 1);
    EXPECT_EQ(DynamicLights.count, 1);
    EXPECT_EQ(DynamicLights.records[0].area, 1);
    EXPECT_EQ(Sounds.count, 2);

    Settings.textureDithering = 1;
    // Nine textures have files: six sky, corona, stone and grate. The one failure is the fallback,
    // whose name has no file behind it and which keeps its checkerboard.
    EXPECT_STREQ(ReloadTextures(), "Texture reload complete: 9 successful, 1 failed\n");
    // The font holds its own pixels and is not in the texture table: corona still got 7 after it
    // was loaded. The fixture therefore does not free it.
    free(systemFont.pixels);
    free(systemFont.blendMap);
}

}  // namespace
