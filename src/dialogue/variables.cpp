// The variable store shared by every script: names of up to 31 characters, text values of
// up to 95, kept for the whole run.
#include "dialogue/dialogue.h"

#include <cstdlib>
#include <cstring>

// Lookups scan one heap array that grows by one entry per new name, so creating a variable can
// move them all and leave earlier Variable pointers dangling.
VariableStore Variables;

Variable* FindVariable(const char* name, i32 length) {
    if (length < 0 || length >= kVariableNameSize) return nullptr;
    for (i32 i = 0; i < Variables.count; i++) {
        Variable* v = &Variables.entries[i];
        // The terminator check rejects longer names: looking up "ab" with length 2 fails on "abc",
        // whose byte 2 is 'c'.
        if (memcmp(v->name, name, (size_t)length) == 0 && v->name[length] == 0) return v;
    }
    return nullptr;
}

Variable* GetOrCreateVariable(const char* name, i32 length) {
    if (length < 0 || length >= kVariableNameSize) return nullptr;
    Variable* found = FindVariable(name, length);
    if (found) return found;
    Variable* grown = (Variable*)realloc(Variables.entries, sizeof(Variable) * (size_t)(Variables.count + 1));
    // A failed realloc leaves the old block valid and still owned by the store.
    if (!grown) return nullptr;
    Variables.entries = grown;
    Variable* v = &Variables.entries[Variables.count++];
    // Zeroing terminates the name copied next and makes the initial value empty.
    memset(v, 0, sizeof *v);
    memcpy(v->name, name, (size_t)length);
    return v;
}

i32 VariableEquals(const char* name, i32 nameLength, const char* value, i32 valueLength) {
    if (valueLength < 0 || valueLength >= kVariableValueSize) return 0;
    const Variable* v = FindVariable(name, nameLength);
    // An unset variable equals nothing, so the script's != test, which negates this result, holds
    // for it.
    if (!v) return 0;
    return memcmp(v->value, value, (size_t)valueLength) == 0 && v->value[valueLength] == 0;
}

void ResetVariables(void) {
    free(Variables.entries);
    Variables = {};
}
