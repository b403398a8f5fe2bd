// Tests of game start-up on a small data directory built in the test: the order of what it
// loads and reserves, and every missing piece stopping it with its message in the box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../content/data_dir.h"
#include "app/mainloop.h"
#include "app/windowproc.h"
#include "audio/audio.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "game/game.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "render/render.h"

namespace {

// The table is read as 37 handles in a row, in load order.
static_assert(sizeof(NamedSoundTable) == 37 * sizeof(ResourceHandle));

const char* const kMaterials[6] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};

// The 37 built-in sound names in the order start-up loads them.
std::vector<std::string> NamedSoundFiles() {
    std::vector<std::string> names = {"door_opening.wav", "door_closing.wav", "door_locked.wav",
                                      "door_unlock.wav"};
    char name[64];
    for (const char* m : kMaterials)
        for (int v = 1; v <= 4; v++) {
            snprintf(name, sizeof name, "pl_step_%s%02d.wav", m, v);
            names.push_back(name);
        }
    for (const char* m : kMaterials) names.push_back(std::string("pl_land_") + m + "01.wav");
    for (const char* n : {"pl_hurt01.wav", "pl_death01.wav", "pl_mantle01.wav"}) names.push_back(n);
    return names;
}

// Two rooms joined by one portal seen from both sides.
const char* kPortalPair = "0,0,0 1,0,0 1,1,0 0,1,0";
const char* kPortalPairBack = "0,1,0 1,1,0 1,0,0 0,0,0";

std::string Scene(const std::string& innerPortal) {
    return "<scene bsp=\"world.bsp\" box=\"-10,-10,-10 10,10,10\">\n"
           "  <portal points=\"" + std::string(kPortalPair) + "\"/>\n"
           "  <room box=\"0,0,0 1,1,1\">" + innerPortal + "</room>\n"
           "</scene>\n";
}

// What start-up allocates outside the tables (DataDir frees those): the fonts and the
// DepthBuffer.
void FreeStartupBuffers() {
    for (Font* font : {&SystemFont, &DialogueFont}) {
        free(font->pixels);
        free(font->blendMap);
        *font = {};
    }
    free(DepthBuffer);
    DepthBuffer = nullptr;
}

class Startup : public DataDir {
protected:
    void SetUp() override {
        DataDir::SetUp();
        HeadlessReset();
        ResetAudio();
        HeadlessAudioReset();
        Settings = DefaultSettings();
        memset(KeyState, 0, sizeof KeyState);  // the loop below runs ticks that read the keys
        // Handles as before any start-up.
        FallbackTexture = CoronaTexture = -1;
        for (ResourceHandle& sky : SkyTextures) sky = -1;
        Assets = RenderAssets{{-1, -1, -1, -1, -1, -1}, -1};
        ResourceHandle* named = &NamedSounds.doorOpening;
        for (int i = 0; i < 37; i++) named[i] = -1;
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 64, 48, WindowProc), 1);
        WriteCompleteData();
    }

    void TearDown() override {
        FreeStartupBuffers();
        Assets = RenderAssets{{-1, -1, -1, -1, -1, -1}, -1};
        ResetAudio();
        HeadlessAudioReset();
        PlatformDestroyWindow();
        DataDir::TearDown();
    }


    static void WriteFont(const std::string& name) {
        Write("fonts/" + name + ".fnt", "IMAGE " + name + ".png\nSIZE 8\n65 0 0 4 4 0 0 5\n");
        WriteFlatPng("fonts/" + name + ".png", 8, 8, 255, 255, 255, 255);
    }

    void WriteCompleteData() {
        WriteFont("font_system");
        WriteFont("font_dialogue");
        for (int i = 1; i <= 6; i++)
            WriteFlatPng("textures/sky_night0" + std::to_string(i) + ".png", 8, 8, 0, 0, (uint8_t)(40 * i), 255);
        WriteFlatPng("textures/corona@a.png", 8, 8, 255, 255, 200, 128);
        std::string tone(64, '\x10');
        for (const std::string& name : NamedSoundFiles()) Write("sounds/" + name, WavBytes(1, 22050, 16, tone));
        Write("defs.xml", "<defs><item key=\"apple\" name=\"Apple\"/></defs>\n");
        Write("world.bsp", "PLANES 1\nNODES 1\n1 0 0 0\n0 0 0\n");
        Write("scene.xml", Scene("<portal points=\"" + std::string(kPortalPairBack) + "\"/>"));
    }

    static void Remove(const std::string& relative) {
        ASSERT_TRUE(std::filesystem::remove("gloamwick_data/" + relative)) << relative;
    }

    // Ways to break the data or the settings, one step of start-up each.
    static void NoSystemFont() { Remove("fonts/font_system.fnt"); }
    static void NoDialogueFontImage() { Remove("fonts/font_dialogue.png"); }
    static void NoMantleSound() { Remove("sounds/pl_mantle01.wav"); }
    static void NoMantleSoundNorDefs() {
        Remove("sounds/pl_mantle01.wav");
        Remove("defs.xml");
    }
    static void NoFirstStep() { Remove("sounds/pl_step_stone01.wav"); }
    static void NoSkyFace() { Remove("textures/sky_night04.png"); }
    static void NoCorona() { Remove("textures/corona@a.png"); }
    static void NoDefs() { Remove("defs.xml"); }
    static void BadItemType() { Write("defs.xml", "<defs><item key=\"x\" type=\"sword\"/></defs>"); }
    static void NoScene() { Remove("scene.xml"); }
    static void SceneWithoutBsp() { Write("scene.xml", "<scene/>"); }
    static void LonePortal() { Write("scene.xml", Scene("")); }
    static void ThreeChannels() { Settings.audioChannels = 3; }
    static void EightBitOutput() { Settings.audioBits = 8; }
    static void OddBufferSize() { Settings.audioBufferSize = 8190; }
    static void DeviceRefuses() { HeadlessAudio.failOpen = 1; }

    // One pass of the real main loop: start-up, and on failure the box.
    static std::string BoxAfterFirstPass() {
        MainLoop loop;
        MainLoopInit(&loop);
        MainLoopPass(&loop);
        if (loop.started) return "";
        EXPECT_EQ(Headless.errorBoxCount, 1);
        EXPECT_STREQ(Headless.errorBoxCaption, "Initialization error");
        EXPECT_EQ(Headless.messages.quitPosted, 1);
        return Headless.errorBoxText;
    }
};

// ---------------------------------------------------------------------------------------
// A complete data directory

TEST_F(Startup, CompleteDataStartsTheGame) {
    ASSERT_EQ(GameStartup(), 1) << LastErrorText;
    EXPECT_STREQ(LastErrorText, "");

    EXPECT_EQ(Audio.open, 1);
    EXPECT_EQ(HeadlessAudio.sampleRate, 44100);
    EXPECT_EQ(HeadlessAudio.channels, 2);
    EXPECT_EQ(HeadlessAudio.bufferBytes, 8192);
    EXPECT_EQ(HeadlessAudio.bufferCount, 4);
    ASSERT_NE(DepthBuffer, nullptr);
    EXPECT_EQ(DepthBuffer[FramebufferWidth * FramebufferHeight - 1], 0.0f);
    EXPECT_EQ(GameTime, 0.0f);
    EXPECT_EQ(CurrentFov, 90.0f * 0.017453292f);
    EXPECT_EQ(Player.entity, 0);
    EXPECT_EQ(Entities.records[Player.entity].actorMarker, 1);

    EXPECT_EQ(SystemFont.width, 8);
    EXPECT_EQ(DialogueFont.glyphs[(u8)'A'].advance, 5);

    // Texture 0 is the checkerboard, then the six sky faces and the corona in order.
    EXPECT_EQ(FallbackTexture, 0);
    EXPECT_EQ(FindByName(kKindTexture, "fallback"), 0);
    const Texture& fallback = Textures.records[0];
    ASSERT_EQ(fallback.width, 64);
    EXPECT_EQ(fallback.flags, kTextureFixedLight);
    EXPECT_EQ(fallback.fixedLight, 0.0f);
    EXPECT_EQ(fallback.pixels[0], 0x8000);        // square (0, 0)
    EXPECT_EQ(fallback.pixels[8], 0xF81F);        // square (1, 0)
    EXPECT_EQ(fallback.pixels[8 * 64], 0xF81F);   // square (0, 1)
    EXPECT_EQ(fallback.pixels[9 * 64 + 9], 0x8000);
    for (int i = 0; i < 6; i++) EXPECT_EQ(SkyTextures[i], i + 1);
    EXPECT_EQ(CoronaTexture, 7);
    // ... and the renderer is handed the ones it draws with.
    for (int i = 0; i < 6; i++) EXPECT_EQ(Assets.skyTextures[i], i + 1);
    EXPECT_EQ(Assets.coronaTexture, 7);

    // The reserved "none" slots.
    EXPECT_GE(Models.count, 1);
    EXPECT_EQ(Models.inUse[0], 1);
    EXPECT_EQ(Animations.inUse[0], 1);
    EXPECT_EQ(ItemDefinitions.inUse[0], 1);
    EXPECT_EQ(FindByName(kKindItemDefinition, "apple"), 1);

    // The named sounds in their order: handles 0..36, each under its own name.
    const ResourceHandle* handles = &NamedSounds.doorOpening;
    std::vector<std::string> names = NamedSoundFiles();
    ASSERT_EQ(names.size(), 37u);
    for (int i = 0; i < 37; i++) {
        EXPECT_EQ(handles[i], i) << names[(size_t)i];
        EXPECT_EQ(FindByName(kKindSound, names[(size_t)i].c_str()), i) << names[(size_t)i];
    }
    EXPECT_EQ(NamedSounds.steps[2][3], FindByName(kKindSound, "pl_step_wood04.wav"));
    EXPECT_EQ(NamedSounds.land[5], FindByName(kKindSound, "pl_land_ceramic01.wav"));

    // The portals found each other.
    ASSERT_EQ(Portals.count, 2);
    EXPECT_EQ(Portals.records[0].targetArea, 1);
    EXPECT_EQ(Portals.records[1].targetArea, 0);
}

TEST_F(Startup, TheLoopRunsAfterASuccessfulStart) {
    MainLoop loop;
    MainLoopInit(&loop);
    loop.render = [] {};
    for (int pass = 0; pass < 5; pass++) {
        HeadlessSetSeconds(pass * 0.0255);
        ASSERT_EQ(MainLoopPass(&loop), 1);
    }
    EXPECT_EQ(loop.started, 1);
    EXPECT_EQ(Headless.errorBoxCount, 0);
    EXPECT_NEAR(GameTime, 5 * 0.025f, 1e-5f);
}

TEST_F(Startup, F11DecodesEveryTextureAgain) {
    ASSERT_EQ(GameStartup(), 1) << LastErrorText;
    u16 before = Textures.records[SkyTextures[0]].pixels[0];
    WriteFlatPng("textures/sky_night01.png", 8, 8, 255, 0, 0, 255);
    KeyState[VK_F11] = 1;
    TickLength = 0.025f;
    GameTick();
    KeyState[VK_F11] = 0;
    EXPECT_EQ(Settings.textureDithering, 1);
    EXPECT_NE(Textures.records[SkyTextures[0]].pixels[0], before);
    EXPECT_EQ(Textures.records[SkyTextures[0]].pixels[0], 0xFC00);  // opaque red
    EXPECT_EQ(Textures.records[0].pixels[8], 0xF81F);  // the fallback has no file: kept
}

// ---------------------------------------------------------------------------------------
// Missing or broken pieces: the first failure stops start-up; the box shows every
// message logged, newest first ("" when nothing was logged and the loop's own text shows).

struct FailureCase {
    const char* what;
    void (*breakData)();
    const char* box;  // the text of the box, exactly
};

TEST_F(Startup, EachMissingPieceStopsWithItsMessage) {
    const FailureCase cases[] = {
        {"3 channels", ThreeChannels, "Unsupported number of audio channels: 3\n"},
        {"8-bit output", EightBitOutput, "Unsupported audio depth: 8-bit\n"},
        {"odd buffer", OddBufferSize, "Invalid audio buffer size\n"},
        {"device", DeviceRefuses, "headless audio device refused to open"},
        {"system font", NoSystemFont,
         "Font file \"gloamwick_data/fonts/font_system.fnt\": cannot be opened\n"},
        {"dialogue font image", NoDialogueFontImage,
         "Font file \"gloamwick_data/fonts/font_dialogue.fnt\": atlas "
         "\"gloamwick_data/fonts/font_dialogue.png\" cannot be read as an image\n"},
        {"sky face", NoSkyFace, "Failed to load texture \"sky_night04.png\"\n"},
        {"corona", NoCorona, "Failed to load texture \"corona@a.png\"\n"},
        {"first footstep", NoFirstStep, "Failed to load sound \"gloamwick_data/sounds/pl_step_stone01.wav\"\nFile not found (0x80070002)."},
        {"mantle sound", NoMantleSound, "Failed to load sound \"gloamwick_data/sounds/pl_mantle01.wav\"\nFile not found (0x80070002)."},
        {"mantle sound first", NoMantleSoundNorDefs, "Failed to load sound \"gloamwick_data/sounds/pl_mantle01.wav\"\nFile not found (0x80070002)."},
        {"defs.xml", NoDefs, "Failed to load defs.xml\n"},
        {"item type", BadItemType, "Failed to load defs.xml\nUnknown item type: sword\n"},
        {"scene.xml", NoScene, "Failed to load scene.xml\n"},
        {"bsp attribute", SceneWithoutBsp,
         "Failed to load scene.xml\n<scene/> doesn't have required \"bsp\" attribute\n"},
        {"lone portal", LonePortal, "scene.xml has invalid portals\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.breakData();
        EXPECT_EQ(BoxAfterFirstPass(), c.box);
    }
}

// Without its data folder (started from another folder) the box says first where the
// game looked and how to start it, then the first loader's own message as before.
TEST_F(Startup, AMissingDataFolderSaysWhereItLookedAndWhatToDo) {
    for (bool aFileInItsPlace : {false, true}) {
        SCOPED_TRACE(aFileInItsPlace ? "a file in its place" : "no folder");
        TearDown();
        SetUp();
        std::filesystem::remove_all("gloamwick_data");
        if (aFileInItsPlace) std::ofstream("gloamwick_data") << "not a folder";
        ASSERT_EQ(std::filesystem::is_regular_file("gloamwick_data"), aFileInItsPlace);
        const std::string where = (std::filesystem::canonical(root) / "gloamwick_data").string();
        const std::string said = "No data folder at " + where +
                                 ": run the game from the folder that holds gloamwick_data and "
                                 "settings.ini, or start it with ./run.sh\n"
                                 "Font file \"gloamwick_data/fonts/font_system.fnt\": cannot be opened\n";
        EXPECT_EQ(BoxAfterFirstPass(), said.substr(0, 255));
    }
}

TEST_F(Startup, AFailureStopsBeforeTheNextStep) {
    NoSkyFace();
    EXPECT_EQ(GameStartup(), 0);
    EXPECT_EQ(SkyTextures[2], 3);
    EXPECT_EQ(SkyTextures[3], -1);
    EXPECT_EQ(CoronaTexture, -1);
    EXPECT_EQ(Sounds.count, 0);  // the sounds come later
    EXPECT_EQ(Models.count, 0);
}

// ---------------------------------------------------------------------------------------
// The demo world, when the build has made it

TEST(StartupOnDemoWorld, Succeeds) {
    std::filesystem::path run = GW_RUN_DIR;
    if (!std::filesystem::exists(run / "gloamwick_data" / "scene.xml")) GTEST_SKIP() << "no demo world";
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(run);
    HeadlessReset();
    ResetAudio();
    HeadlessAudioReset();
    ResetTables();
    ResetDialogueTable();
    Settings = DefaultSettings();
    LastErrorText[0] = 0;
    ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
    EXPECT_EQ(GameStartup(), 1) << LastErrorText;
    EXPECT_GT(Portals.count, 0);
    PlatformDestroyWindow();
    std::filesystem::current_path(previous);
    // Give back what start-up loaded: a later test's table reset must not drop the last
    // reference to it.
    FreeLoadedContent();
    ResetDialogueTable();
    FreeStartupBuffers();
    ResetAudio();
}

}  // namespace
