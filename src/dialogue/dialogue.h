// Conversations: the shared variable store, the script runtime, the conversation's phases
// and input. The dialogue folder's face, the one header other folders include.
//
// Owns: the variables scripts share, the run of a script's blocks (texts, answers,
// jumps), the conversation's phases and its answer keys. The script files themselves are
// read by content (content/dialoguescript.h); the dialogue screen is drawn by view.
// Includes: base, platform, core (the clocks, the input state) and content.
// Entry points: StartConversation, UpdateConversation (from the game's tick), the
// variable store (FindVariable, GetOrCreateVariable, ResetVariables).
#pragma once

#include "base/types.h"
#include "content/dialoguescript.h"

// ---------------------------------------------------------------------------------------
// Variable store: one for the whole run, shared by every script. Values are texts.

constexpr i32 kVariableNameSize = 32;   // at most 31 characters
constexpr i32 kVariableValueSize = 96;  // at most 95 characters

struct Variable {
    char name[kVariableNameSize];
    char value[kVariableValueSize];
};

struct VariableStore {
    i32 count;
    Variable* entries;  // grows by one entry per new variable
};

extern VariableStore Variables;

// The entry named exactly by the first length bytes, or nullptr (also for 32 or more).
Variable* FindVariable(const char* name, i32 length);
// The entry, created with an empty value when missing; nullptr when the name has 32 or
// more characters or the store cannot grow (nothing is created then).
Variable* GetOrCreateVariable(const char* name, i32 length);
// 1 when the variable exists and its value is exactly the given bytes (fewer than 96).
i32 VariableEquals(const char* name, i32 nameLength, const char* value, i32 valueLength);
// Empties the store (tests; the game never clears it).
void ResetVariables(void);

// ---------------------------------------------------------------------------------------
// Expressions and text

// Evaluates a test or an assignment over length bytes: "state.N", "!state.N",
// "state.N == V", "state.N != V", "state.N = V", "state.N = random(A, B)". 0 or 1;
// anything else is 0 without effect.
i32 EvaluateExpression(const char* text, i32 length);
// Writes the quoted text of a text line into output (capacity bytes, terminated), with
// each "{state.NAME}" replaced by the value and anything else in braces by "<?>". What
// does not fit is cut at a character boundary (*cut, when given, says whether it was).
// Returns the bytes written.
i32 SubstituteText(const DialogueScript* script, i32 line, char* output, i32 capacity, i32* cut = nullptr);
// Start (offset into the script's text) and length of the text between the first two
// double quotes of a line; length 0 when the line has fewer than two.
void ChoiceText(const DialogueScript* script, i32 line, i32* start, i32* length);

// ---------------------------------------------------------------------------------------
// The conversation

constexpr i32 kConversationTextSize = 4096;
constexpr i32 kMaxChoices = 8;
// Guards against scripts that would never finish: a jump to a label whose block is still
// running is not entered, blocks entered inside blocks (jumps included) go at most
// kMaxRunDepth deep, and one run visits at most kMaxRunLines lines (1024 x 1024; the
// conversation's manual says why no legal script comes near it).
constexpr i32 kMaxRunDepth = 64;
constexpr i32 kMaxRunLines = 1 << 20;

enum : i32 { kPhaseClosing = 0, kPhaseOpening = 1, kPhaseShowing = 2 };

struct ConversationState {
    i32 active;                // 1 while a conversation runs
    ResourceHandle dialogue;   // the running script
    i32 phase;                 // kPhase*
    f32 phaseStart;            // GameTime the phase began
    f32 progress;              // 0..1, computed by the dialogue screen every frame
    char text[kConversationTextSize];  // gathered lines joined by LF, terminated
    i32 textLength;
    i32 choices[kMaxChoices];  // line indices of the gathered choice headers
    i32 choiceCount;
    i32 selected;              // highlighted choice, -1 none
    i32 pointerChoice;         // 1 when the mouse pointer set selected
};

extern ConversationState Conversation;

// Seconds each phase lasts, by phase number.
extern const f32 kPhaseDurations[3];

// Runs the block of header line header (-1: the top level), appending to the
// conversation's text and choices; depth counts the blocks already running.
void RunBlock(const DialogueScript* script, i32 header, i32 depth);
// Clears the text and choices, runs the block, sets selected to -1. 1 if it offered a
// choice.
i32 RunFrom(const DialogueScript* script, i32 header);
// Starts the script's top level; 1 if the conversation started (it must offer a choice).
// Frees the mouse pointer so answers can be clicked.
i32 StartConversation(ResourceHandle dialogue);
// Once per update tick while active: the phases and the answer keys.
void UpdateConversation(void);
// Runs answer index (0-based) when it exists; an answer that offers nothing more closes
// the conversation and takes the mouse back.
void ChooseOption(i32 index);
// No conversation, nothing gathered (tests).
void ResetConversation(void);
