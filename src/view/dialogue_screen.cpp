// The dialogue screen: black bars over the picture, the character's text typed out in the
// bottom bar, the numbered answers below it with the selected one highlighted; it also
// advances the phase's progress and lets the pointer pick an answer.
#include "view/dialogue_screen.h"

#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "dialogue/dialogue.h"
#include "game/state.h"
#include "render/draw2d.h"

namespace {

constexpr u16 kBarColour = 0;
constexpr u16 kTextColour = 0xFFFF;
constexpr u16 kAnswerColour = 0x4148;

i32 BarHeight(f64 share) { return (i32)((f64)FramebufferHeight * share); }

// The pointer's row in framebuffer pixels (the window procedure maps it there).
i32 PointerY(void) { return MousePosition[1]; }

void PickAnswerUnderPointer(i32 firstRow, i32 lineHeight) {
    ConversationState& c = Conversation;
    if (MouseDeltaX == 0.0f && MouseDeltaY == 0.0f) return;  // keys keep their selection
    i32 y = PointerY();
    for (i32 k = 0; k < c.choiceCount; k++) {
        i32 top = firstRow + k * lineHeight;
        if (y >= top && y <= top + lineHeight) {
            c.selected = k;
            c.pointerChoice = 1;
            return;
        }
    }
    if (c.pointerChoice == 1) c.selected = -1;
}

void DrawAnswers(i32 firstRow, i32 lineHeight) {
    const ConversationState& c = Conversation;
    const DialogueScript* script = &Dialogues.records[c.dialogue];
    for (i32 k = 0; k < c.choiceCount; k++) {
        i32 top = firstRow + k * lineHeight;
        bool selected = k == c.selected;
        if (selected) FillRectClipped(0, top, FramebufferWidth, top + lineHeight, kAnswerColour);
        u16 colour = selected ? kTextColour : kAnswerColour;
        char label[4] = {(char)('1' + k), '.', ' ', 0};
        i32 x = DrawText(12, top, label, 3, &DialogueFont, colour);
        i32 start = 0, length = 0;
        ChoiceText(script, c.choices[k], &start, &length);
        DrawText(x, top, script->text + start, length, &DialogueFont, colour);
    }
}

}  // namespace

void DrawBars(f32 f) {
    if (!(f > 0.0f)) f = 0.0f;
    const i32 top = BarHeight(0.15), bottom = BarHeight(0.25);
    i32 bottomBegin;
    if (f >= 1.0f) {
        FillRect(0, 0, FramebufferWidth, top, kBarColour);
        bottomBegin = FramebufferHeight - bottom;
    } else {
        FillRect(0, 0, FramebufferWidth, (i32)((f32)top * f), kBarColour);
        bottomBegin = FramebufferHeight - (i32)((f32)bottom * f);
    }
    FillRect(0, bottomBegin, FramebufferWidth, FramebufferHeight, kBarColour);
}

void DrawDialogueScreen(void) {
    ConversationState& c = Conversation;
    if (!c.active || c.phase < kPhaseClosing || c.phase > kPhaseShowing) return;
    const f32 duration = kPhaseDurations[c.phase];
    f32 progress = 1.0f;
    if (duration != 0.0f) {
        progress = (GameTime - c.phaseStart) / duration;
        if (progress < 0.0f) progress = 0.0f;
        if (progress > 1.0f) progress = 1.0f;
    }
    c.progress = progress;

    if (c.phase == kPhaseClosing) {
        DrawBars(1.0f - progress);
        return;
    }
    if (c.phase == kPhaseOpening) {
        DrawBars(progress);
        return;
    }

    DrawBars(1.0f);
    i32 shown = (i32)((f32)c.textLength * progress);
    if (shown > c.textLength) shown = c.textLength;
    const i32 lineHeight = DialogueFont.lineHeight;
    i32 y = DrawTextWrapped(12, FramebufferHeight - BarHeight(0.25) + 12, FramebufferWidth - 24, c.text, shown,
                            &DialogueFont, lineHeight + 2, kTextColour);
    if (progress < 1.0f) return;  // the answers wait for the whole text

    // One and a half line heights below the top of the text's last line.
    const i32 firstRow = y - (i32)((f32)lineHeight * -1.5f);
    PickAnswerUnderPointer(firstRow, lineHeight);
    DrawAnswers(firstRow, lineHeight);
}
