// Scripts written in a test, added to the dialogue table as if loaded from a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogue/dialogue.h"

inline ResourceHandle AddScript(const std::string& source) {
    ResourceHandle h = TakeSlot(&Dialogues);
    char* bytes = (char*)malloc(source.size() ? source.size() : 1);
    memcpy(bytes, source.data(), source.size());
    EXPECT_EQ(ParseScript(&Dialogues.records[h], bytes, source.size()), 1);
    return h;
}
