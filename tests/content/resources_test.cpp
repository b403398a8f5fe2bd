// Slot tables, append lists, the name table and data paths.
#include <gtest/gtest.h>

#include <string>

#include "content/resources.h"

// Checks the global slot tables, the append lists, the name table and the helpers that build data
// paths. The tables are globals, so the fixture resets them before and after each test, and the
// expected indices can start at 0. Slot tables hand out the lowest free index and take released
// ones back, while append lists are only seen to grow. The path tests touch no table and run
// without the fixture.
class Tables : public ::testing::Test {
  protected:
    void SetUp() override { ResetTables(); }
    void TearDown() override { ResetTables(); }
};

TEST_F(Tables, ReleasedSlotIsReusedZeroFilledLowestFirst) {
    for (int i = 0; i < 5; i++) EXPECT_EQ(AllocateEntity(), i);
    // Nonzero marks, so that a reused slot that was not cleared would show.
    Entities.records[3].health = 20;
    Entities.records[1].health = 5;
    EXPECT_EQ(ReleaseEntity(3), 1);
    EXPECT_EQ(ReleaseEntity(1), 1);
    // Slots 3 and 1 are both free and 3 was released first, so getting 1 shows that the index
    // decides, not the order of release.
    EXPECT_EQ(AllocateEntity(), 1);
    EXPECT_EQ(Entities.records[1].health, 0);
    EXPECT_EQ(AllocateEntity(), 3);
    EXPECT_EQ(Entities.records[3].health, 0);
    EXPECT_EQ(Entities.count, 5);
    // Both holes are filled again, so this one has to go on the end.
    EXPECT_EQ(AllocateEntity(), 5);
}

TEST_F(Tables, SlotTablesGrowByTen) {
    for (int i = 0; i < 10; i++) AllocateModel();
    EXPECT_EQ(Models.capacity, 10);
    AllocateModel();
    EXPECT_EQ(Models.capacity, 20);
    EXPECT_EQ(Models.count, 11);
}

TEST_F(Tables, ReleaseOutsideTheTableFails) {
    AllocateDoor();
    AllocateDoor();
    EXPECT_EQ(ReleaseDoor(-1), 0);
    // With two doors in slots 0 and 1, index 2 is the first one past the end.
    EXPECT_EQ(ReleaseDoor(2), 0);
    EXPECT_EQ(Doors.inUse[0], 1);
    EXPECT_EQ(Doors.inUse[1], 1);
}

TEST_F(Tables, AppendListsGrowByTheirSteps) {
    // The first 16 fit in one step and the 17th forces a second, which gives 32.
    for (int i = 0; i < 17; i++) EXPECT_EQ(AddDynamicLight(), i);
    EXPECT_EQ(DynamicLights.capacity, 32);
    EXPECT_EQ(AddStaticLight(), 0);
    EXPECT_EQ(StaticLights.capacity, 64);
    // Returns 1 for success, not an index: this is the first entry and it lands at 0.
    EXPECT_EQ(AddUnassignedObject(42), 1);
    EXPECT_EQ(UnassignedObjects.records[0], 42);
    EXPECT_EQ(UnassignedObjects.capacity, 64);
}

TEST_F(Tables, NamesAreCaseSensitiveAndFoundInRegistrationOrder) {
    EXPECT_EQ(RegisterName(kKindModel, "crate.txt", 4), 1);
    // A duplicate name is accepted, but the lookup below still gives 4, the handle registered
    // first.
    EXPECT_EQ(RegisterName(kKindModel, "crate.txt", 9), 1);
    EXPECT_EQ(RegisterName(kKindTexture, "crate.txt", 2), 1);
    EXPECT_EQ(FindByName(kKindModel, "crate.txt"), 4);
    EXPECT_EQ(FindByName(kKindTexture, "crate.txt"), 2);
    EXPECT_EQ(FindByName(kKindModel, "Crate.txt"), -1);
    EXPECT_EQ(FindByName(kKindSound, "crate.txt"), -1);
}

TEST_F(Tables, NamesOf40CharactersAreRefused) {
    std::string longest(39, 'n');
    EXPECT_EQ(RegisterName(kKindSound, longest.c_str(), 1), 1);
    EXPECT_EQ(FindByName(kKindSound, longest.c_str()), 1);
    std::string tooLong(40, 'n');
    EXPECT_EQ(RegisterName(kKindSound, tooLong.c_str(), 2), 0);
    // Still 1, so the long name was refused and not stored in a shortened form.
    EXPECT_EQ(NameTable.count, 1);
    EXPECT_EQ(FindByName(kKindSound, tooLong.c_str()), -1);
}

TEST(DataPaths, BuiltUnderTheDataDirectoryAndCut) {
    char path[kPathCapacity];
    BuildDataPath(path, "sounds", "door_opening.wav");
    EXPECT_STREQ(path, "gloamwick_data/sounds/door_opening.wav");
    BuildDataPath(path, nullptr, "level.bsp");
    EXPECT_STREQ(path, "gloamwick_data/level.bsp");
    // "gloamwick_data/models/" takes 22 characters, so 237 of the 400 letters remain in the 259.
    BuildDataPath(path, "models", std::string(400, 'm').c_str());
    EXPECT_EQ(std::string(path).size(), 259u);
}

TEST(DataPaths, NamesThatLeaveTheDataDirectoryAreRefused) {
    // Two dots are refused only as a whole path component; as part of a longer name they are
    // ordinary characters.
    const char* allowed[] = {"a.png", "sub/a.png", "..a.png", "a..b", "x/..y/z"};
    const char* refused[] = {"/etc/passwd", "../a.png", "sub/../../a", "..", "a/..", "\\x", "a\\..\\b"};
    for (const char* name : allowed) EXPECT_EQ(NameStaysInDataDirectory(name), 1) << name;
    for (const char* name : refused) EXPECT_EQ(NameStaysInDataDirectory(name), 0) << name;
    char path[kPathCapacity];
    EXPECT_EQ(OpenDataFile("textures", "../settings.ini", path), -1);
}
