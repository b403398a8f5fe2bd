// Fuzz target: the dialogue line splitter over the input bytes, then a conversation run
// through the script: the top level and a few answers, each picked by the input's bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dialogue/dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* bytes = (char*)malloc(size ? size : 1);
    if (!bytes) return 0;
    memcpy(bytes, data, size);
    ResourceHandle h = TakeSlot(&Dialogues);
    DialogueScript* script = &Dialogues.records[h];
    if (!ParseScript(script, bytes, size)) {
        free(bytes);
        ResetDialogueTable();
        return 0;
    }
    for (i32 i = 0; i < script->lineCount; i++) {
        const ScriptLine& l = script->lines[i];
        if (l.start < 0 || l.start > l.end || (u64)l.end > script->textSize) __builtin_trap();
    }
    if (StartConversation(h)) {
        for (size_t round = 0; round < 8 && round < size; round++) {
            if (Conversation.textLength >= kConversationTextSize || Conversation.text[Conversation.textLength] != 0)
                __builtin_trap();
            if (Conversation.choiceCount > kMaxChoices) __builtin_trap();
            ChooseOption(data[round] % (kMaxChoices + 1));
        }
    }
    ResetConversation();
    ResetVariables();
    ResetDialogueTable();
    return 0;
}
