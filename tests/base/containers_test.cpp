// Slot tables and append lists: growth steps, slot reuse, zero-filled records, resets.
#include <gtest/gtest.h>

#include "base/containers.h"

namespace {

// Pairs an integer with a float array, so the zero-fill checks can look at both the first field
// and an element inside the array.
struct Record {
    i32 a;
    f32 b[3];
};

TEST(SlotTable, GrowsByTenAndReusesTheLowestFreeSlotZeroFilled) {
    SlotTable<Record> table = {};
    for (i32 i = 0; i < 10; i++) ASSERT_EQ(TakeSlot(&table), i);
    EXPECT_EQ(table.capacity, 10);
    EXPECT_EQ(TakeSlot(&table), 10);
    EXPECT_EQ(table.capacity, 20);
    EXPECT_EQ(table.count, 11);

    table.records[7].a = 70;
    table.records[2].a = 20;
    table.records[2].b[1] = 2.5f;
    // Releasing 7 before 2 separates lowest-first from oldest-first reuse: the next take must give
    // 2, then 7.
    EXPECT_EQ(ReleaseSlot(&table, 7), 1);
    EXPECT_EQ(ReleaseSlot(&table, 2), 1);
    EXPECT_EQ(table.records[7].a, 70) << "a released slot keeps its contents";
    EXPECT_EQ(TakeSlot(&table), 2);
    // The 20 and 2.5 written before the release are gone, so the clearing belongs to TakeSlot, not
    // to ReleaseSlot.
    EXPECT_EQ(table.records[2].a, 0);
    EXPECT_EQ(table.records[2].b[1], 0.0f);
    EXPECT_EQ(TakeSlot(&table), 7);
    // Both holes are filled again, so the next slot is 11, still within the capacity of 20.
    EXPECT_EQ(TakeSlot(&table), 11);
    EXPECT_EQ(table.count, 12);

    ResetSlotTable(&table);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.capacity, 0);
    EXPECT_EQ(table.records, nullptr);
    EXPECT_EQ(table.inUse, nullptr);
    // A reset table works like a fresh one, and this take gives it storage again, hence the second
    // reset.
    EXPECT_EQ(TakeSlot(&table), 0);
    ResetSlotTable(&table);
}

TEST(SlotTable, ReleaseOutsideTheTableFailsAndChangesNothing) {
    SlotTable<Record> table = {};
    TakeSlot(&table);
    TakeSlot(&table);
    // -1 lies below the table, 2 is inside the capacity of ten but was not taken, and 10 is the
    // first index past the capacity.
    for (i32 index : {-1, 2, 10}) EXPECT_EQ(ReleaseSlot(&table, index), 0) << index;
    EXPECT_EQ(table.inUse[0], 1);
    EXPECT_EQ(table.inUse[1], 1);
    ResetSlotTable(&table);
}

TEST(AppendList, GrowsByItsStepWithZeroFilledRecords) {
    // Capacity is the record count rounded up to whole steps: 17 records by 16 need two steps, 32,
    // and 21 by 10 need three, 30.
    const struct {
        i32 step, records, capacity;
    } cases[] = {{16, 16, 16}, {16, 17, 32}, {64, 1, 64}, {10, 21, 30}, {1, 3, 3}};
    for (const auto& c : cases) {
        AppendList<Record> list = {};
        for (i32 i = 0; i < c.records; i++) {
            ASSERT_EQ(AppendRecord(&list, c.step), i);
            EXPECT_EQ(list.records[i].a, 0);
            // Reached through list.records afresh each time, since growth can move the array. The
            // value i + 1 is never 0, so a record lost in growth would show.
            list.records[i].a = i + 1;
        }
        EXPECT_EQ(list.count, c.records) << c.step;
        EXPECT_EQ(list.capacity, c.capacity) << c.step << " step, " << c.records << " records";
        for (i32 i = 0; i < c.records; i++) EXPECT_EQ(list.records[i].a, i + 1) << "kept across growth";
        ResetAppendList(&list);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.capacity, 0);
        EXPECT_EQ(list.records, nullptr);
    }
}

}  // namespace
