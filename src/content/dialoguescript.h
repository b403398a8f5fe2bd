// Dialogue scripts as loaded: the file's bytes cut into indented lines, and the dialogue
// table. Running scripts belongs to the conversation.
#pragma once

#include "base/types.h"
#include "content/resources.h"

struct ScriptLine {
    u8 indent;  // blanks (spaces or tabs, 1 each) before the content
    i32 start;  // offset of the content's first byte in the text
    i32 end;    // one past its last byte
};

struct DialogueScript {
    char* text;        // the whole file, owned, not NUL-terminated
    u64 textSize;
    i32 lineCount;
    ScriptLine* lines;
    i32* targets;      // per line: for a jump, the line of the label it runs; else -1
};

extern SlotTable<DialogueScript> Dialogues;

// Reads the whole file and cuts it into lines. 1, or 0 when it cannot be read, holds a NUL
// byte, or the lines cannot be stored.
i32 ReadDialogueFile(DialogueScript* script, const char* path);

// Cuts bytes into lines and finds every jump's label; on success the script takes over the
// bytes (heap, malloc). 1, or 0 (bytes not taken) on a NUL byte or when the lists cannot
// be stored.
i32 ParseScript(DialogueScript* script, char* bytes, u64 size);

void FreeDialogueScript(DialogueScript* script);

// Looks the name up, else reads "gloamwick_data/dialogues/<name>". The handle or -1 (no
// message: the scene reports it).
ResourceHandle LoadDialogue(const char* name);

// Empties the dialogue table (tests).
void ResetDialogueTable(void);
