// Frames of the demo world from the start and from inside every room, rendered headless
// and written to build/demo_frames/ to be looked at. Each must be drawn everywhere: a pixel
// that neither the sky nor a surface wrote is a hole in the world.
#include <cmath>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "demo_world.h"
#include "render/draw2d.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render/tables.h"
#include "view/view.h"

namespace {

const u16 kUnwritten = 0x1234;  // bit 15 clear: nothing the frame draws can equal it


struct View {
    const char* name;
    f32 x, y, z;     // feet
    f32 yawDegrees, pitchDegrees;
    f32 eye;         // camera height above the feet
    bool doorsOpen;
};

class DemoFrames : public DemoWorld {
protected:
    // Renders a view (written to a PNG when it has a name) and counts the pixels the sky
    // painted: those no surface gave a depth.
    void Render(const View& view, f32 fovDegrees = 90.0f) {
        const i32 width = 640, height = 480;
        std::vector<u16> pixels((size_t)width * height, kUnwritten);
        std::vector<f32> depth((size_t)width * height, 0.0f);
        Framebuffer = pixels.data();
        FramebufferWidth = width;
        FramebufferHeight = height;
        DepthBuffer = depth.data();
        ASSERT_TRUE(InitOcclusion());
        BuildLightTables();
        CurrentFov = fovDegrees * 0.017453292f;
        RenderAlpha = 1.0f;
        GameTime = 2.0f;
        ShowDebugInfo = 0;
        Settings.lightFlares = 1;
        // Doors at rest, or swung wide open to look through.
        for (i32 d = 0; d < Doors.count; d++) {
            Entity& e = Entities.records[Doors.records[d].entity];
            e.yaw = e.previousYaw = Doors.records[d].closedYaw + (view.doorsOpen ? 1.3962634f : 0.0f);
        }
        Entity& player = Entities.records[Player.entity];
        f32 feet[3] = {view.x, view.y, view.z};
        for (i32 k = 0; k < 3; k++) player.position[k] = player.previousPosition[k] = feet[k];
        player.yaw = player.previousYaw = view.yawDegrees * 0.017453292f;
        player.pitch = player.previousPitch = view.pitchDegrees * 0.017453292f;
        Player.cameraHeight = Player.previousCameraHeight = view.eye;
        RenderFrame();
        skyPixels = 0;
        for (f32 d : depth) skyPixels += d == 0.0f;
        if (view.name[0]) {
            std::filesystem::path dir = std::filesystem::path(GW_RUN_DIR) / ".." / "demo_frames";
            std::filesystem::create_directories(dir);
            WriteFramePng((dir / (std::string(view.name) + ".png")).string(), pixels, width, height);
        }
        i32 holes = 0, firstHole = -1;
        for (i32 i = 0; i < width * height; i++)
            if (pixels[i] == kUnwritten) {
                if (!holes++) firstHole = i;
            }
        EXPECT_EQ(holes, 0) << view.name << ": pixels drawn by nothing, the first at (" << firstHole % width << ", "
                            << firstHole / width << ")";
        std::vector<u16> sorted(pixels);
        std::sort(sorted.begin(), sorted.end());
        colours = (i32)(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
        Settings.lightFlares = 0;
        Framebuffer = nullptr;
        DepthBuffer = nullptr;
    }
    i32 skyPixels = 0;
    i32 colours = 0;  // distinct pixel values
};

TEST_F(DemoFrames, EveryViewIsDrawnWithoutHoles) {
    const View views[] = {
        {"start", 0, 0, 0, 0, 0, 1.75f, false},
        {"start_sky", 0, 0, 0, 10, -30, 1.75f, false},
        {"sky_corner_up", 0, 0, 0, 45, -55, 1.75f, false},
        {"sky_corner_behind", 0, 0, 0, -135, -40, 1.75f, false},
        {"courtyard_north", 12, 0, 23, 225, -5, 1.75f, false},
        {"courtyard_west_tree", -12.5f, 0, 5, 5, -15, 1.75f, false},
        {"courtyard_crate", 6.5f, 0, -2.5f, 50, 0, 1.75f, false},
        {"courtyard_corner", -12, 0, -8, 38, -5, 1.75f, false},
        {"courtyard_from_crate", 10.2f, -1.4f, 1.5f, -60, 5, 1.75f, false},
        {"hall", 0, 0, 6.6f, 0, 0, 1.75f, false},
        {"hall_back", 0.5f, 0, 13.2f, 180, 0, 1.75f, true},
        {"kitchen", 3.8f, 0, 7, 40, 5, 1.75f, false},
        {"workshop", -3.6f, 0, 12.5f, -130, 5, 1.75f, false},
        {"workshop_crawl_hole", -5, 0, 10, -20, 10, 1.75f, false},
        {"library", 0, 0, 14.6f, 0, -5, 1.75f, false},
        {"library_platform", -2.3f, -1.2f, 19.3f, 150, 15, 1.75f, false},
        {"crawlway", -6.4f, 0, 14.4f, 0, 0, 0.95f, false},
        {"hall_doors_open", -2, 0, 9.5f, 95, 0, 1.75f, true},
        {"close_keeper", -1.4f, 0, 9.6f, 0, 5, 1.75f, false},
        {"close_iron_key", -4.6f, 0, 12.3f, 0, 45, 1.75f, false},
        {"close_kitchen_table", 5.4f, 0, 8.0f, 0, 40, 1.75f, false},
        {"close_book", -0.9f, -1.2f, 17.8f, 0, 45, 1.75f, false},
    };
    for (const View& v : views) {
        Render(v);
        EXPECT_GT(colours, 32) << v.name;
    }
}

// A shut door closes its doorway's portal, so nothing of the room behind it is drawn: any
// crack between the leaf and its frame would show the sky. Looked at from both sides,
// head-on and aslant, standing and crouched, near and far (down at the threshold too), in
// views narrow enough to hold no window.
TEST_F(DemoFrames, ShutDoorsShowNoSkyBesideThem) {
    ASSERT_EQ(Doors.count, 3);
    for (i32 d = 0; d < Doors.count; d++) {
        const Entity& door = Entities.records[Doors.records[d].entity];
        const Model& leaf = Models.records[door.model];
        f32 w = Doors.records[d].closedYaw, half = (leaf.boxMin[0] + leaf.boxMax[0]) * 0.5f;
        f32 along[2] = {std::cos(w), std::sin(w)}, normal[2] = {-std::sin(w), std::cos(w)};
        f32 middle[2] = {door.position[0] + along[0] * half, door.position[2] + along[1] * half};
        for (i32 side : {-1, 1})
            for (f32 distance : {1.5f, 3.0f, 5.0f})
                for (f32 aside : {-0.9f, 0.0f, 0.9f})
                    for (f32 eye : {1.75f, 0.95f}) {
                        f32 x = middle[0] + normal[0] * distance * side + along[0] * aside;
                        f32 z = middle[1] + normal[1] * distance * side + along[1] * aside;
                        // Far off, look down at the threshold; nearer, at the middle of the leaf.
                        f32 target = distance > 4.0f ? 0.0f : 1.1f;
                        f32 yaw = std::atan2(middle[0] - x, middle[1] - z) / 0.017453292f;
                        f32 flat = std::sqrt(distance * distance + aside * aside);
                        f32 pitch = std::atan2(eye - target, flat) / 0.017453292f;
                        std::string name = aside == 0.0f && eye > 1.0f && distance == 3.0f
                                               ? "door" + std::to_string(d) + (side > 0 ? "_front" : "_back")
                                               : "";
                        View view = {name.c_str(), x, door.position[1], z, yaw, pitch, eye, false};
                        Render(view, 40.0f);
                        EXPECT_EQ(skyPixels, 0) << "door " << d << " seen from " << x << ", " << z << ", eye " << eye;
                    }
    }
}

// Both fonts on one picture, Cyrillic included, to see that the glyphs sit on their
// baseline and space out evenly.
TEST_F(DemoFrames, TextOfBothFonts) {
    const i32 width = 320, height = 120;
    std::vector<u16> pixels((size_t)width * height, 0x8000);
    Framebuffer = pixels.data();
    FramebufferWidth = width;
    FramebufferHeight = height;
    const char* sample = "Gloamwick: Iron key, Hg \xd0\xa1\xd1\x82\xd0\xb0\xd1\x80\xd0\xb0\xd1\x8f "
                         "\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0 \xd0\x81\xd1\x91";
    i32 end1 = DrawText(8, 8, sample, -1, &SystemFont, 0xFFFF);
    i32 end2 = DrawText(8, 40, sample, -1, &DialogueFont, 0xFFFF);
    EXPECT_GT(end1, 8 + 100);
    EXPECT_GT(end2, end1);
    EXPECT_EQ(end2 - 8, MeasureText(sample, -1, &DialogueFont));
    i32 ink = 0;
    for (u16 p : pixels) ink += p == 0xFFFF;
    EXPECT_GT(ink, 200);
    std::filesystem::path dir = std::filesystem::path(GW_RUN_DIR) / ".." / "demo_frames";
    std::filesystem::create_directories(dir);
    WriteFramePng((dir / "text.png").string(), pixels, width, height);
    Framebuffer = nullptr;
}

}  // namespace
