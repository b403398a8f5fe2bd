// Golden frames of the HUD over the demo world: the prompts over a door and a pickup, the
// inventory bar with one, three and seven items, the Cyrillic caption, the key flying into
// the hand and at rest, and the health readout.
#include "content/resources.h"
#include "demo_frames.h"
#include "game/inventory.h"
#include "view/view.h"

class HudFrames : public DemoFrames {
  protected:
    void SetUp() override {
        DemoFrames::SetUp();
        GameTime = 20.0f;
        saved = Player;
        Player.inventoryCount = 0;
        Player.inventoryShown = 0;
        Player.heldSlot = -1;
        Player.useTarget = -1;
    }
    void TearDown() override {
        Player = saved;
        DemoFrames::TearDown();
    }

    // Looks from the feet position along yaw and pitch (degrees) and lets the use ray pick
    // the target, as the tick would.
    void Look(f32 x, f32 y, f32 z, f32 yawDegrees, f32 pitchDegrees) {
        PlacePlayer(x, y, z, yawDegrees * 0.017453292f, pitchDegrees * 0.017453292f);
        UpdateUseTarget();
    }

    static ResourceHandle Item(const char* key) { return FindByName(kKindItemDefinition, key); }

    void Give(std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            ASSERT_GT(Item(key), 0) << key;
            Player.inventory[Player.inventoryCount].item = Item(key);
            Player.inventory[Player.inventoryCount].quantity = 1;
            Player.inventoryCount++;
        }
    }

    // The bar open on a slot, its last action just now.
    void OpenBarAt(f32 displayed) {
        ShowInventoryBar();
        Player.targetSelection = Player.displayedSelection = displayed;
    }

    PlayerState saved;
};

TEST_F(HudFrames, PromptOverTheFrontDoor) {
    Look(0.3f, 0.0f, 3.3f, 0.0f, 0.0f);
    ASSERT_GE(Player.useTarget, 0);
    ASSERT_EQ(Entities.records[Player.useTarget].interactionKind, kInteractDoor);
    RenderFrame();
    ExpectGolden("hud_prompt_door");
}

TEST_F(HudFrames, PromptOverThePouchWithItsName) {
    Look(0.6f, 0.0f, 10.6f, 32.5f, 35.0f);
    ASSERT_GE(Player.useTarget, 0);
    ASSERT_EQ(Entities.records[Player.useTarget].item, Item("pouch"));
    RenderFrame();
    ExpectGolden("hud_prompt_pouch");
}

TEST_F(HudFrames, BarWithOneItem) {
    Give({"key_iron"});
    OpenBarAt(0.0f);
    Look(0.0f, 0.0f, 8.0f, 0.0f, 0.0f);
    RenderFrame();
    ExpectGolden("hud_bar_1");
}

TEST_F(HudFrames, BarWithThreeItemsAndTheCyrillicCaption) {
    Give({"pouch", "key_iron", "book"});
    OpenBarAt(2.0f);
    Look(0.0f, 0.0f, 8.0f, 0.0f, 0.0f);
    RenderFrame();
    ExpectGolden("hud_bar_3_book");
}

TEST_F(HudFrames, BarWithSevenItemsTurning) {
    Give({"bottle", "pouch", "key_iron", "key_rusty", "apple", "key_brass", "book"});
    // Scrolled below slot 0 onto the last slot, the book; the bottle and the brass key to
    // either side, the pouch behind.
    OpenBarAt(-1.0f);
    Look(0.0f, 0.0f, 8.0f, 0.0f, 0.0f);
    RenderFrame();
    ExpectGolden("hud_bar_7");
}

TEST_F(HudFrames, KeyFlyingIntoTheHandAndAtRest) {
    Give({"pouch", "key_iron"});
    OpenBarAt(1.0f);
    Look(0.0f, 0.0f, 8.0f, 0.0f, 0.0f);
    RenderFrame();  // the bar's box, where the key starts from
    Player.inventoryShown = 0;
    Player.heldSlot = 1;
    Player.heldSince = GameTime;
    GameTime += 0.12f;
    RenderFrame();
    ExpectGolden("hud_key_flying");
    GameTime += 1.5708f;  // at rest, turned half a turn further
    RenderFrame();
    ExpectGolden("hud_key_in_hand");
}

TEST_F(HudFrames, HealthReadoutAfterAFall) {
    Entities.records[Player.entity].health = 14;
    ShowHealth();
    GameTime += 3.1f;  // half way through the fade
    Look(0.0f, 0.0f, 8.0f, 0.0f, 0.0f);
    RenderFrame();
    Entities.records[Player.entity].health = 20;
    ExpectGolden("hud_health");
}
