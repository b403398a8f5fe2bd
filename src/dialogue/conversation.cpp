// The conversation: running a script's blocks to gather text and answers, the phases
// (opening, showing, closing) and the answer keys.
//
// A block is the run of lines after a header with the indent of the line right after it;
// deeper lines belong to nested blocks, a shallower one ends it. Running the top level or
// an answer's block gathers the texts (joined by line feeds, at most 4095 bytes, cut at a
// character boundary) and at most 8 answers; further answers are not offered. A jump runs
// a label's block like a call; its label was found when the script was loaded.
//
// Guards, for scripts that would never finish:
// - A jump to a label whose block is still running in this run (it is on the run's stack
//   of blocks) is not entered, and the block goes on with its next line: such a jump
//   would repeat without end.
// - Blocks nest at most kMaxRunDepth deep (jumps and conditions included); a block beyond
//   the depth is not entered.
// - One run visits at most kMaxRunLines lines (each line a block's loop passes counts,
//   those of nested blocks it skips too) and then stops where it is. Without cycles, only
//   jumps that branch need it: a label that jumps twice to a label that jumps twice, and so
//   on, runs 2^d blocks for d levels. A legal script stays far below it: a run passes each
//   line of a block once for each time the block is entered, so reaching 1,048,576 would
//   take 1,024 jumps each into a block of 1,024 lines, in a run that still shows no more
//   than 4095 bytes and 8 answers. A visit does not search the file for a label (the
//   labels are found at load), so the bound also bounds the run's time.
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "dialogue/dialogue.h"
#include "platform/platform.h"

ConversationState Conversation;

const f32 kPhaseDurations[3] = {0.2f, 0.0f, 0.25f};

namespace {

// The run in progress: lines visited, the headers of the blocks running (-1 the top
// level), stopped when out of lines, text cut when full.
i32 RunLines;
i32 RunStack[kMaxRunDepth];
bool RunStopped;
bool TextFull;

struct LineText {
    const char* text;
    i32 length;
};

LineText Content(const DialogueScript* script, i32 line) {
    const ScriptLine& l = script->lines[line];
    return {script->text + l.start, l.end - l.start};
}

bool BeginsWith(LineText t, const char* prefix) {
    i32 n = (i32)strlen(prefix);
    return t.length >= n && memcmp(t.text, prefix, (size_t)n) == 0;
}

bool IsHeader(LineText t) { return t.length > 0 && t.text[t.length - 1] == ':'; }

// Whether the block of this header is running, at depth or below.
bool Running(i32 header, i32 depth) {
    for (i32 d = 0; d <= depth; d++)
        if (RunStack[d] == header) return true;
    return false;
}

void AppendText(const DialogueScript* script, i32 line) {
    ConversationState& c = Conversation;
    if (TextFull) return;
    i32 room = kConversationTextSize - c.textLength;
    if (c.textLength != 0) {
        if (room <= 1) {
            TextFull = true;
            return;
        }
        c.text[c.textLength++] = '\n';
        room--;
    }
    i32 cut = 0;
    c.textLength += SubstituteText(script, line, c.text + c.textLength, room, &cut);
    if (cut) TextFull = true;
    c.text[c.textLength] = 0;
}

}  // namespace

void RunBlock(const DialogueScript* script, i32 header, i32 depth) {
    if (depth >= kMaxRunDepth || RunStopped) return;
    i32 first = header + 1;
    if (first < 0 || first >= script->lineCount) return;
    RunStack[depth] = header;
    const u8 indent = script->lines[first].indent;
    i32 lastIf = 0;
    for (i32 i = first; i < script->lineCount; i++) {
        if (++RunLines > kMaxRunLines) RunStopped = true;
        if (RunStopped) return;
        const ScriptLine& line = script->lines[i];
        if (line.indent < indent) return;
        if (line.indent > indent) continue;  // a nested block not entered
        LineText t = Content(script, i);
        if (IsHeader(t)) {
            if (BeginsWith(t, "if ")) {
                lastIf = EvaluateExpression(t.text + 3, t.length - 4);
                if (lastIf) RunBlock(script, i, depth + 1);
            } else if (BeginsWith(t, "else:")) {
                if (!lastIf) RunBlock(script, i, depth + 1);
            } else if (BeginsWith(t, "> ")) {
                if (Conversation.choiceCount < kMaxChoices) Conversation.choices[Conversation.choiceCount++] = i;
            }
            // A label's block runs only through a jump or as an answer.
        } else if (BeginsWith(t, "\"")) {
            AppendText(script, i);
        } else if (BeginsWith(t, "@")) {
            i32 target = script->targets[i];
            if (target < 0) return;  // a missing label ends the block
            if (!Running(target, depth)) RunBlock(script, target, depth + 1);
        } else {
            EvaluateExpression(t.text, t.length);
        }
    }
}

i32 RunFrom(const DialogueScript* script, i32 header) {
    ConversationState& c = Conversation;
    memset(c.text, 0, sizeof c.text);
    c.textLength = 0;
    c.choiceCount = 0;
    RunLines = 0;
    RunStopped = false;
    TextFull = false;
    RunBlock(script, header, 0);
    c.selected = -1;
    return c.choiceCount > 0;
}

i32 StartConversation(ResourceHandle dialogue) {
    if (dialogue < 0 || dialogue >= Dialogues.count || !Dialogues.inUse[dialogue]) return 0;
    ConversationState& c = Conversation;
    c.dialogue = dialogue;
    c.phaseStart = GameTime;
    c.phase = kPhaseOpening;
    c.progress = 0.0f;
    if (!RunFrom(&Dialogues.records[dialogue], -1)) return 0;
    c.active = 1;
    MouseCaptured = 0;  // the pointer picks answers
    return 1;
}

void ChooseOption(i32 index) {
    ConversationState& c = Conversation;
    if (index < 0 || index >= c.choiceCount) return;
    i32 more = RunFrom(&Dialogues.records[c.dialogue], c.choices[index]);
    c.phaseStart = GameTime;
    c.progress = 0.0f;
    if (more) {
        c.phase = kPhaseShowing;
    } else {
        // The last answer's text is not shown: the bars close.
        MouseCaptured = 1;
        c.phase = kPhaseClosing;
    }
}

void UpdateConversation(void) {
    ConversationState& c = Conversation;
    if (!c.active) return;
    if (c.phase == kPhaseClosing && c.progress >= 1.0f) {
        c.active = 0;
        return;
    }
    if (c.phase == kPhaseOpening && c.progress >= 1.0f) {
        c.phaseStart = GameTime;
        c.progress = 0.0f;
        c.phase = kPhaseShowing;
    }
    // Answers are taken once the text is complete.
    if (c.progress < 1.0f) return;
    for (i32 k = 1; k <= kMaxChoices; k++)
        if (KeyState['0' + k] == 1 && c.choiceCount >= k) ChooseOption(k - 1);
    if (KeyState[(u8)'W'] == 1 || KeyState[VK_UP] == 1) {
        c.selected -= 1;
        if (c.selected < 0) c.selected = c.choiceCount - 1;
        c.pointerChoice = 0;
    }
    if (KeyState[(u8)'S'] == 1 || KeyState[VK_DOWN] == 1) {
        c.pointerChoice = 0;
        if (c.choiceCount >= 1) c.selected = (c.selected + 1) % c.choiceCount;
    }
    if (KeyState[(u8)'E'] == 1 || KeyState[VK_RETURN] == 1) ChooseOption(c.selected);
    if (KeyState[VK_LBUTTON] != 0 && c.pointerChoice == 1) ChooseOption(c.selected);
}

void ResetConversation(void) {
    memset(&Conversation, 0, sizeof Conversation);
    Conversation.selected = -1;
}
