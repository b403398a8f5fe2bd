// Talking to the keeper and the scholar in the demo world, played through the game's own
// main loop on the headless backend: keys and the mouse arrive as window messages, ticks
// and frames run at their rates, and the dialogue screen is drawn into the Framebuffer.
// The answers are chosen by number, by W/S with Enter and by the pointer; the transcript
// of what was shown and chosen and the shared variables are checked at the end.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "app/windowproc.h"
#include "core/clock.h"
#include "core/input.h"
#include "demo_world.h"
#include "game/doors.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/draw2d.h"

namespace {

i32 AlreadyStarted() { return 1; }

constexpr f64 kPass = 1.0 / 120.0;  // seconds of the headless clock per loop pass

class DemoTalk : public DemoWorld {
protected:
    MainLoop loop;
    f64 seconds = 0.0;
    std::vector<std::string> transcript;

    void SetUp() override {
        DemoWorld::SetUp();
        HeadlessReset();
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", Settings.screenWidth, Settings.screenHeight, WindowProc), 1);
        ResetVariables();
        ResetConversation();
        memset(KeyState, 0, sizeof KeyState);
        MouseDeltaX = MouseDeltaY = 0.0f;
        GameTime = 0.0f;
        MainLoopInit(&loop);
        loop.startup = AlreadyStarted;
        seconds = 0.0;
        Pass();
        // As after the click that captured the mouse.
        MouseCaptured = 1;
        Wait(0.1);
    }

    void TearDown() override {
        PlatformDestroyWindow();
        HeadlessReset();
        ResetVariables();
        ResetConversation();
        memset(KeyState, 0, sizeof KeyState);
        MouseCaptured = 0;
        LightingEnabled = 1;
        for (i32 d = 0; d < Doors.count; d++) {
            Door& door = Doors.records[d];
            Entity& e = Entities.records[door.entity];
            e.yaw = e.previousYaw = door.swingStartYaw = door.swingTargetYaw = door.closedYaw;
            door.open = 0;
        }
    }

    void Pass() {
        HeadlessSetSeconds(seconds);
        ASSERT_EQ(MainLoopPass(&loop), 1) << "the game quit";
        seconds += kPass;
    }
    void Wait(f64 duration) {
        for (f64 end = seconds + duration; seconds < end;) Pass();
    }

    static void Send(u32 message, u64 wParam, i64 lParam = 0) { ASSERT_EQ(HeadlessPushMessage(message, wParam, lParam), 1); }
    // Pressed and released the way people do: held for about 80 ms.
    void Tap(u8 key) {
        Send(WM_KEYDOWN, key);
        Wait(0.08);
        Send(WM_KEYUP, key);
        Wait(0.05);
    }
    void Hold(u8 key, f64 duration) {
        Send(WM_KEYDOWN, key);
        Wait(duration);
        Send(WM_KEYUP, key);
        Wait(0.05);
    }
    static i64 Point(i32 x, i32 y) { return (i64)(((u32)(u16)y << 16) | (u16)x); }
    void Click(i32 x, i32 y) {
        Send(WM_MOUSEMOVE, 0, Point(x, y));
        Wait(0.05);
        Send(WM_LBUTTONDOWN, 1, Point(x, y));
        Wait(0.08);
        Send(WM_LBUTTONUP, 0, Point(x, y));
        Wait(0.05);
    }

    // Puts the player on its feet at a spot, at rest, facing yawDegrees.
    static void Place(f32 x, f32 y, f32 z, f32 yawDegrees) {
        Player.velocity[0] = Player.velocity[1] = Player.velocity[2] = 0;
        Player.verticalSpeed = Player.airTime = 0;
        Player.crouched = Player.mantling = Player.pathActive = 0;
        Player.cameraHeight = Player.previousCameraHeight = 1.75f;
        Player.groundLevel = y;
        Player.onGround = 1;
        Entity& e = Entities.records[Player.entity];
        f32 feet[3] = {x, y, z};
        for (i32 k = 0; k < 3; k++) e.position[k] = e.previousPosition[k] = feet[k];
        e.yaw = e.previousYaw = yawDegrees * 0.017453292f;
        e.pitch = e.previousPitch = 0;
    }
    static const f32* Feet() { return Entities.records[Player.entity].position; }

    // Walks up to the character from a few steps away, looks down at it by moving the
    // mouse, and presses E.
    void WalkUpAndTalk(f32 x, f32 y, f32 z, f32 lookDownDegrees) {
        Place(x, y, z, 0.0f);
        ASSERT_EQ(MouseCaptured, 1);
        Hold('W', 0.3);
        Wait(0.3);
        const i32 dy = (i32)(lookDownDegrees * 0.017453292f / 0.001f);
        Send(WM_MOUSEMOVE, 0, Point(FramebufferWidth / 2, FramebufferHeight / 2 + dy));
        Wait(0.05);
        ASSERT_EQ(Conversation.active, 0);
        Tap('E');
        ASSERT_EQ(Conversation.active, 1) << "E at the character starts the talk";
        EXPECT_EQ(PlatformMouseIsCaptured(), 0) << "the pointer is free while talking";
        Shown();
    }

    // Waits for the text to be typed out, then notes it and the answers offered.
    void Shown() {
        for (i32 i = 0; i < 120 && !(Conversation.phase == kPhaseShowing && Conversation.progress >= 1.0f); i++)
            Wait(kPass);
        ASSERT_EQ(Conversation.active, 1);
        ASSERT_EQ(Conversation.phase, kPhaseShowing);
        ASSERT_GE(Conversation.progress, 1.0f);
        Wait(0.05);  // a frame with the answers
        transcript.push_back(std::string(Conversation.text, (size_t)Conversation.textLength));
        SaveFrame();
        std::string answers;
        for (i32 k = 0; k < Conversation.choiceCount; k++) answers += (k ? " | " : "") + Answer(k);
        transcript.push_back("  [" + answers + "]");
        ExpectEverythingOnScreen();
    }

    // Each screen goes to build/demo_frames/talk_NN.png, to be looked at.
    void SaveFrame() {
        std::filesystem::path dir = std::filesystem::path(GW_RUN_DIR) / ".." / "demo_frames";
        std::filesystem::create_directories(dir);
        char name[32];
        snprintf(name, sizeof name, "talk_%02d.png", frames++);
        std::vector<u16> pixels(Framebuffer, Framebuffer + (size_t)FramebufferWidth * FramebufferHeight);
        WriteFramePng((dir / name).string(), pixels, FramebufferWidth, FramebufferHeight);
    }
    i32 frames = 0;

    static std::string Answer(i32 k) {
        const DialogueScript* s = &Dialogues.records[Conversation.dialogue];
        i32 start = 0, length = 0;
        ChoiceText(s, Conversation.choices[k], &start, &length);
        return std::string(s->text + start, (size_t)length);
    }

    // The text's last line, as the screen lays it out, and the top of answer row k.
    static i32 LastTextLine() {
        const i32 h = FramebufferHeight;
        return DrawTextWrapped(12, h - (i32)(h * 0.25) + 12, FramebufferWidth - 24, Conversation.text,
                               Conversation.textLength, &DialogueFont, DialogueFont.lineHeight + 2, 0xFFFF);
    }
    static i32 RowTop(i32 k) {
        return LastTextLine() + (i32)(DialogueFont.lineHeight * 1.5f) + k * DialogueFont.lineHeight;
    }
    static void ExpectEverythingOnScreen() {
        EXPECT_LE(RowTop(Conversation.choiceCount), FramebufferHeight)
            << "the answers run off the screen under: " << Conversation.text;
    }

    // Answers and notes the answer; then waits for what follows.
    void Chose(i32 k) { transcript.push_back("> " + Answer(k)); }
    void ByNumber(i32 k) {
        Chose(k);
        Tap((u8)('1' + k));
    }
    void ByPointer(i32 k) {
        Chose(k);
        Click(100, RowTop(k) + DialogueFont.lineHeight / 2);
    }
    // From nothing selected: W goes to the last answer, S to the first; then down (or up
    // from the last) to k, and Enter.
    void ByKeys(i32 k) {
        Chose(k);
        ASSERT_EQ(Conversation.selected, -1);
        const i32 last = Conversation.choiceCount - 1;
        if (k == last) {
            Tap('W');
        } else if (k == last - 1) {
            Tap('W');
            Tap(VK_UP);
        } else {
            Tap('S');
            for (i32 i = 0; i < k; i++) Tap(VK_DOWN);
        }
        EXPECT_EQ(Conversation.selected, k);
        Tap(k % 2 ? (u8)'E' : (u8)VK_RETURN);
    }
    void Closes() {
        ASSERT_EQ(Conversation.phase, kPhaseClosing);
        EXPECT_EQ(MouseCaptured, 1) << "the mouse is taken back";
        Wait(0.25);
        EXPECT_EQ(Conversation.active, 0);
        EXPECT_EQ(PlatformMouseIsCaptured(), 1);
        transcript.push_back("(closed)");
    }

    static std::string Value(const char* name) {
        const Variable* v = FindVariable(name, (i32)strlen(name));
        return v ? v->value : "(none)";
    }
};

// Where the keeper and the scholar stand (x).
constexpr f32 kKeeperX = -1.4f;
constexpr f32 kScholarX = 1.3f;

TEST_F(DemoTalk, TheKeeperAndTheScholarShareWhatTheyKnow) {
    // The keeper: who he is, his keys, the rusty one.
    WalkUpAndTalk(kKeeperX, 0, 8.6f, 5.0f);
    ByNumber(0);
    Shown();
    ByKeys(0);
    Shown();
    ByPointer(0);
    Shown();
    ByNumber(0);
    Closes();

    // Again: the bones, twice.
    WalkUpAndTalk(kKeeperX, 0, 8.6f, 5.0f);
    ByKeys(1);
    Shown();
    std::string firstThrow = Value("roll");
    ByPointer(0);
    Shown();
    std::string secondThrow = Value("roll");
    ByNumber(1);
    Closes();

    // The scholar knows about the keys and writes a name in her register.
    WalkUpAndTalk(kScholarX, -1.2f, 17.2f, 20.0f);
    ByNumber(0);
    Shown();
    ByKeys(0);
    Shown();
    ByPointer(1);
    Closes();

    // The keeper reads the register.
    WalkUpAndTalk(kKeeperX, 0, 8.6f, 5.0f);
    ByNumber(2);
    Closes();

    // The scholar sends the player on; the keeper grumbles about her candle.
    WalkUpAndTalk(kScholarX, -1.2f, 17.2f, 20.0f);
    ByPointer(2);
    Closes();
    WalkUpAndTalk(kKeeperX, 0, 8.6f, 5.0f);
    ByKeys(2);
    Closes();

    auto IsRoll = [](const std::string& n) { return n.size() == 1 && n[0] >= '1' && n[0] <= '6'; };
    ASSERT_TRUE(IsRoll(firstThrow)) << firstThrow;
    ASSERT_TRUE(IsRoll(secondThrow)) << secondThrow;
    auto Throw = [](const std::string& n) {
        return "You throw the bones... " + n +
               (n == "6" ? "! The luck of the house is yours." : ". The house keeps its luck tonight.");
    };
    const std::vector<std::string> expected = {
        "Evening, stranger. I keep the keys of this house.",
        "  [Who are you? | Roll the bones with me? | Goodbye.]",
        "> Who are you?",
        "Only the keeper. Forty years I have kept this house, and lost two of its keys.",
        "  [Which keys did you lose? | Never mind.]",
        "> Which keys did you lose?",
        "The iron key opens the kitchen; I left it in the workshop.\n"
        "The brass key opens the library; the cook kept it.",
        "  [And the rusty one? | Thank you.]",
        "> And the rusty one?",
        "That one fits no door I know. Keep it for luck.",
        "  [Thank you.]",
        "> Thank you.",
        "(closed)",
        "Back again? The house has not moved since you left.",
        "  [Who are you? | Roll the bones with me? | Goodbye.]",
        "> Roll the bones with me?",
        Throw(firstThrow),
        "  [Again. | Enough.]",
        "> Again.",
        Throw(secondThrow),
        "  [Again. | Enough.]",
        "> Enough.",
        "(closed)",
        "So the keeper told you about his keys? He talks of little else.",
        "  [Who are you? | Have you seen an old book? | Goodbye.]",
        "> Who are you?",
        "A scholar. I came for one book and stayed for a thousand.",
        "  [Will you write my name in the register? | Goodbye.]",
        "> Will you write my name in the register?",
        "Tell me your name, then, and I shall write it down.",
        "  [Wanderer. | The night watchman. | I would rather not say.]",
        "> The night watchman.",
        "(closed)",
        "Her register says that you are the night watchman. Welcome.",
        "  [Who are you? | Roll the bones with me? | Goodbye.]",
        "> Goodbye.",
        "(closed)",
        "So the keeper told you about his keys? He talks of little else.",
        "  [Who are you? | Have you seen an old book? | Goodbye.]",
        "> Goodbye.",
        "(closed)",
        "So the scholar sent you down? She still owes me a candle.",
        "  [Who are you? | Roll the bones with me? | Goodbye.]",
        "> Goodbye.",
        "(closed)",
    };
    EXPECT_EQ(transcript, expected);
    EXPECT_EQ(Value("keeper_met"), "yes");
    EXPECT_EQ(Value("keys_told"), "yes");
    EXPECT_EQ(Value("visitor"), "the night watchman");
    EXPECT_EQ(Value("scholar_sent"), "yes");
}

TEST_F(DemoTalk, TheWorldHoldsStillWhileTalking) {
    WalkUpAndTalk(kKeeperX, 0, 8.6f, 5.0f);
    const Entity& player = Entities.records[Player.entity];
    const f32 x = Feet()[0], z = Feet()[2], yaw = player.yaw;
    const f32 fov = CurrentFov;

    // Movement keys, jump and crouch do not move the player (W and S move the selection).
    for (u8 key : {(u8)'A', (u8)'D', (u8)VK_SPACE, (u8)'C', (u8)VK_CONTROL}) Hold(key, 0.2);
    Hold('W', 0.2);
    EXPECT_EQ(Feet()[0], x);
    EXPECT_EQ(Feet()[2], z);
    EXPECT_EQ(Player.crouched, 0);
    // Mouse movement does not turn the player.
    Send(WM_MOUSEMOVE, 0, Point(10, 10));
    Wait(0.05);
    EXPECT_EQ(player.yaw, yaw);

    // A door set swinging stays where it is.
    ASSERT_GT(Doors.count, 0);
    const Entity& door = Entities.records[Doors.records[0].entity];
    OpenDoor(0);
    Wait(0.3);
    EXPECT_EQ(door.yaw, Doors.records[0].closedYaw) << "the doors do not swing";

    // Slow motion and fast forward leave the tick at its length.
    for (u8 key : {(u8)VK_BACK, (u8)VK_ADD}) {
        Send(WM_KEYDOWN, key);
        Wait(0.03);
        f32 before = GameTime;
        Wait(0.25);
        EXPECT_NEAR(GameTime - before, 0.25f, 0.026f) << "key " << (int)key;
        Send(WM_KEYUP, key);
        Wait(0.05);
    }
    // The zoom is released.
    Hold('Z', 0.5);
    EXPECT_NEAR(CurrentFov, fov, 1e-6f);
    EXPECT_NEAR(CurrentFov, Settings.fov * 0.017453292f, 1e-3f);
    // A click away from the answers does not capture the mouse.
    Click(100, 5);
    EXPECT_EQ(MouseCaptured, 0);
    EXPECT_EQ(Conversation.active, 1);
    // The function keys still switch: each flips its flag, and back.
    struct Switch {
        u8 key;
        i32* flag;
    } switches[] = {
        {VK_F1, &ShowDebugInfo},    {VK_F2, &Wireframe},       {VK_F3, &ShowColliders},
        {VK_F4, &ShowAreasAndPortals}, {VK_F5, &LightingEnabled}, {VK_F6, &ShowOcclusionBuffer},
        {VK_F7, &ShowLuts},         {VK_F8, &VisibilityUpdate}, {VK_F9, &Settings.lightDithering},
        {VK_F10, &Settings.textureInterpolation}, {VK_F11, &Settings.textureDithering},
    };
    for (const Switch& sw : switches) {
        const i32 before = *sw.flag;
        Tap(sw.key);
        EXPECT_EQ(*sw.flag, before ? 0 : 1) << "F" << sw.key - VK_F1 + 1;
        Tap(sw.key);
        EXPECT_EQ(*sw.flag, before) << "F" << sw.key - VK_F1 + 1;
    }
    EXPECT_EQ(Conversation.active, 1);

    // While the bars close the mouse is already captured: Escape then neither quits (the
    // window's rule) nor frees the mouse (the tick's controls are off).
    Send(WM_KEYDOWN, '3');
    Wait(0.03);
    Send(WM_KEYUP, '3');
    ASSERT_EQ(Conversation.phase, kPhaseClosing);
    Send(WM_KEYDOWN, VK_ESCAPE);
    Wait(0.06);
    EXPECT_EQ(Conversation.active, 1) << "still closing";
    EXPECT_EQ(MouseCaptured, 1);
    Send(WM_KEYUP, VK_ESCAPE);
    Wait(0.25);
    EXPECT_EQ(Conversation.active, 0);
    EXPECT_EQ(MouseCaptured, 1);

    // Afterwards the world moves again.
    EXPECT_EQ(door.yaw, Doors.records[0].swingTargetYaw) << "the door's swing has run out";
    EXPECT_NE(door.yaw, Doors.records[0].closedYaw);
    Hold('S', 0.3);
    EXPECT_LT(Feet()[2], z - 0.1f) << "S walks back once the talk is over";
}

}  // namespace
