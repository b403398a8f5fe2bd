// Growable tables of plain records: slot tables (free slots reused) and append lists.
//
// Slot tables hand out the lowest free slot (zero-filled) and grow by kSlotTableStep;
// append lists only grow, by the step their caller gives. Record addresses move when a
// table grows: hold indices, never pointers, across anything that may add a record. The
// records are plain data (copied by realloc, cleared by memset); an empty table is {}.
#pragma once

#include <cstdlib>
#include <cstring>

#include "base/types.h"

template <typename T>
struct SlotTable {
    i32 count;
    i32 capacity;
    T* records;
    i32* inUse;  // one flag per slot
};

template <typename T>
struct AppendList {
    i32 count;
    i32 capacity;
    T* records;
};

constexpr i32 kSlotTableStep = 10;

// Takes the lowest free slot (zero-filled) or appends one; -1 when the table cannot grow
// (the table is then left as it was).
template <typename T>
i32 TakeSlot(SlotTable<T>* table) {
    for (i32 i = 0; i < table->count; i++) {
        if (!table->inUse[i]) {
            memset((void*)&table->records[i], 0, sizeof(T));
            table->inUse[i] = 1;
            return i;
        }
    }
    if (table->count == table->capacity) {
        i32 capacity = table->capacity + kSlotTableStep;
        T* records = (T*)realloc((void*)table->records, sizeof(T) * (size_t)capacity);
        if (!records) return -1;
        table->records = records;
        i32* inUse = (i32*)realloc(table->inUse, sizeof(i32) * (size_t)capacity);
        if (!inUse) return -1;
        table->inUse = inUse;
        table->capacity = capacity;
    }
    i32 index = table->count++;
    memset((void*)&table->records[index], 0, sizeof(T));
    table->inUse[index] = 1;
    return index;
}

// Marks a slot free (contents left as they are); 1, or 0 for an index outside 0..count-1.
template <typename T>
i32 ReleaseSlot(SlotTable<T>* table, i32 index) {
    if (index < 0 || index >= table->count) return 0;
    table->inUse[index] = 0;
    return 1;
}

// Appends a zero-filled record; its index, or -1 when the list cannot grow.
template <typename T>
i32 AppendRecord(AppendList<T>* list, i32 step) {
    if (list->count == list->capacity) {
        T* records = (T*)realloc((void*)list->records, sizeof(T) * (size_t)(list->capacity + step));
        if (!records) return -1;
        list->records = records;
        list->capacity += step;
    }
    i32 index = list->count++;
    memset((void*)&list->records[index], 0, sizeof(T));
    return index;
}

// Frees a table's storage and empties it.
template <typename T>
void ResetSlotTable(SlotTable<T>* table) {
    free((void*)table->records);
    free(table->inUse);
    *table = {};
}

// Frees a list's storage and empties it.
template <typename T>
void ResetAppendList(AppendList<T>* list) {
    free((void*)list->records);
    *list = {};
}
