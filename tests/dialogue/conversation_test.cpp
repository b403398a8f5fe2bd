// The script runtime: the variable store, expressions, text substitution, running blocks,
// the conversation's phases and answer keys, and the guards against runaway scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/input.h"
#include "dialogue/dialogue.h"
#include "platform/platform.h"
#include "script_fixture.h"

namespace {


std::string Value(const char* name) {
    const Variable* v = FindVariable(name, (i32)strlen(name));
    return v ? v->value : "(none)";
}

// Writes straight into the store, past the expression parser, so a test can use a name like "x=1"
// that an assignment would not produce. The copy has no length check: the value must fit the
// variable's buffer. A failed ASSERT here leaves this helper, not the test that called it.
void Set(const char* name, const char* value) {
    Variable* v = GetOrCreateVariable(name, (i32)strlen(name));
    ASSERT_NE(v, nullptr);
    strcpy(v->value, value);
}

// Built from textLength instead of the terminator, so a wrong length shows up as a wrong string.
std::string Text() { return std::string(Conversation.text, (size_t)Conversation.textLength); }

// The answer is a slice of the script's own source, found through the line that choices[k] refers
// to. References such as {state.door} therefore come back unreplaced. k must be below choiceCount,
// and the script must still be in the table.
std::string Answer(i32 k) {
    const DialogueScript* script = &Dialogues.records[Conversation.dialogue];
    i32 start = 0, length = 0;
    ChoiceText(script, Conversation.choices[k], &start, &length);
    return std::string(script->text + start, (size_t)length);
}

// Gathers the answers in the order offered, which is also the index that ChooseOption takes and,
// counted from 1, the digit key.
std::vector<std::string> Answers() {
    std::vector<std::string> all;
    for (i32 k = 0; k < Conversation.choiceCount; k++) all.push_back(Answer(k));
    return all;
}

// The sample conversation: a greeting that depends on met, two answers, and a label at the
// top level whose answer is reached only through the jump.
const char kSample[] =
    "\"Good evening.\"\n"
    "if state.met == yes:\n"
    "    \"Back again?\"\n"
    "else:\n"
    "    \"I have not seen you before.\"\n"
    "    state.met = yes\n"
    "> \"Who are you?\":\n"
    "    \"Only the keeper.\"\n"
    "    @more\n"
    "> \"Goodbye.\":\n"
    "    state.left = yes\n"
    "more:\n"
    "    > \"Keeper of what?\":\n"
    "        \"Of this house.\"\n";

// The runtime keeps its state in globals, so the fixture resets them around each test. Tests that
// run a table of scripts also call SetUp by hand between cases to get the same clean start.
class Conversations : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDialogueTable();
        ResetVariables();
        ResetConversation();
        memset(KeyState, 0, sizeof KeyState);
        GameTime = 0.0f;
        // Captured at the start, so that a conversation freeing the pointer is a visible change
        // from 1 to 0.
        MouseCaptured = 1;
    }
    void TearDown() override {
        ResetDialogueTable();
        ResetVariables();
        ResetConversation();
        memset(KeyState, 0, sizeof KeyState);
        GameTime = 0.0f;
        MouseCaptured = 0;
    }

    // One tick of the conversation with the keys pressed in it, the text complete.
    static void Press(std::initializer_list<u8> keys) {
        // Answers are ignored until the phase reports itself complete. In the opening phase a full
        // progress moves on to showing instead of answering, which is why tests of the keys first
        // set the phase to kPhaseShowing.
        Conversation.progress = 1.0f;
        // 1 marks a key that went down in this tick and 2 one that is held. Clearing it to 0
        // afterwards makes the next Press of the same key a fresh one.
        for (u8 k : keys) KeyState[k] = 1;
        UpdateConversation();
        for (u8 k : keys) KeyState[k] = 0;
    }
};

// ---------------------------------------------------------------------------------------
// The sample conversation

TEST_F(Conversations, FirstMeetingThenSecond) {
    // The same handle is started twice. The first run takes the else branch, which sets met after
    // its text; the second finds met == yes and takes the other branch.
    ResourceHandle h = AddScript(kSample);
    ASSERT_EQ(StartConversation(h), 1);
    EXPECT_EQ(Text(), "Good evening.\nI have not seen you before.");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Who are you?", "Goodbye."})) << "the label's answer is skipped";
    EXPECT_EQ(Value("met"), "yes");
    EXPECT_EQ(Conversation.active, 1);
    EXPECT_EQ(Conversation.phase, kPhaseOpening);
    // No answer is preselected: -1 means none, so E or Return do nothing until a key or the
    // pointer picks one.
    EXPECT_EQ(Conversation.selected, -1);
    EXPECT_EQ(MouseCaptured, 0) << "the pointer is freed for the answers";

    // Resets the conversation but not the variables; what the first meeting stored must survive
    // for the second greeting to differ.
    ResetConversation();
    ASSERT_EQ(StartConversation(h), 1);
    EXPECT_EQ(Text(), "Good evening.\nBack again?");
}

TEST_F(Conversations, WhoAreYouLeadsThroughTheJumpAndClosesWithoutItsLastText) {
    ASSERT_EQ(StartConversation(AddScript(kSample)), 1);
    // A clock value that differs from the start, so that phaseStart can be seen to be taken at the
    // choice.
    GameTime = 3.0f;
    ChooseOption(0);
    EXPECT_EQ(Text(), "Only the keeper.");
    EXPECT_EQ(Answers(), std::vector<std::string>{"Keeper of what?"});
    EXPECT_EQ(Conversation.phase, kPhaseShowing);
    EXPECT_EQ(Conversation.phaseStart, 3.0f);
    EXPECT_EQ(MouseCaptured, 0);

    GameTime = 4.0f;
    // "Keeper of what?" has a text but offers no further answer. An empty list of answers is what
    // closes the conversation, whether or not the block gathered text.
    ChooseOption(0);
    EXPECT_EQ(Conversation.choiceCount, 0);
    EXPECT_EQ(Conversation.phase, kPhaseClosing) << "no answer left: the bars close";
    EXPECT_EQ(Conversation.phaseStart, 4.0f);
    EXPECT_EQ(MouseCaptured, 1) << "the mouse is taken back";
    EXPECT_EQ(Conversation.active, 1) << "until the closing bars are gone";
}

TEST_F(Conversations, GoodbyeSetsLeftAndCloses) {
    ASSERT_EQ(StartConversation(AddScript(kSample)), 1);
    EXPECT_EQ(Value("left"), "(none)");
    // The block of the chosen answer runs before the conversation decides to close, so its
    // assignment is kept even though nothing more is shown.
    ChooseOption(1);
    EXPECT_EQ(Value("left"), "yes");
    EXPECT_EQ(Conversation.phase, kPhaseClosing);
}

TEST_F(Conversations, ChoicesOutOfRangeDoNothing) {
    ASSERT_EQ(StartConversation(AddScript(kSample)), 1);
    // -1 is also the value of selected when nothing is picked, 2 is the first index past the two
    // answers, and 8 the first past the most answers a conversation keeps.
    for (i32 k : {-1, 2, 8}) {
        ChooseOption(k);
        EXPECT_EQ(Conversation.phase, kPhaseOpening) << k;
        EXPECT_EQ(Conversation.choiceCount, 2) << k;
    }
}

TEST_F(Conversations, OnlyAScriptWithAnAnswerAtTheTopStarts) {
    struct Case {
        const char* source;
        i32 started;
        const char* why;
    } cases[] = {
        {"\"Hello.\"\nstate.spoken = yes\n", 0, "text only"},
        {"", 0, "empty"},
        {"label:\n    > \"Hidden.\":\n        \"x\"\n", 0, "the answer sits under a label"},
        {"# nothing but a comment\n", 0, "a comment"},
        {"> \"Only when asked.\":\n", 1, "the last line is an answer with no block"},
    };
    for (const Case& c : cases) {
        ResetConversation();
        // Set again for each case, because a case that started has freed the pointer. The expected
        // value is then 1 - started: 0 after a start, still 1 after a refusal.
        MouseCaptured = 1;
        EXPECT_EQ(StartConversation(AddScript(c.source)), c.started) << c.why;
        EXPECT_EQ(Conversation.active, c.started) << c.why;
        EXPECT_EQ(MouseCaptured, 1 - c.started) << c.why;
    }
    // Starting has to run the script to learn whether it offers an answer, so assignments take
    // effect even when the result is 0. The variables are not reset inside the loop, so the value
    // set by the first case is still there.
    EXPECT_EQ(Value("spoken"), "yes") << "the statements of a script that did not start still ran";
    // Dialogues.count is the first handle past the scripts just added, so the check covers the
    // near edge as well as negative and far values.
    for (ResourceHandle bad : {-1, Dialogues.count, 1000}) EXPECT_EQ(StartConversation(bad), 0) << bad;
}

// ---------------------------------------------------------------------------------------
// Expressions

struct ExpressionCase {
    const char* expression;
    i32 result;
    const char* variable;  // checked afterwards, nullptr: nothing to check
    const char* value;     // "(none)": does not exist
};

// The cases run in order on one store and later rows depend on earlier ones: state.name is
// assigned before it is compared. Reordering the table, or adding a row that assigns met, changes
// the results further down.
TEST_F(Conversations, ExpressionForms) {
    Set("met", "yes");
    // A name containing '='. Without blanks around it, state.x=1 is a single token and asks
    // whether a variable called "x=1" exists, so it yields 1 here, while state.y=2 yields 0 and
    // creates nothing.
    Set("x=1", "");
    const ExpressionCase cases[] = {
        {"state.met", 1, nullptr, nullptr},
        {"state.unknown", 0, "unknown", "(none)"},
        {"!state.met", 0, nullptr, nullptr},
        {"!state.unknown", 1, "unknown", "(none)"},
        {"   state.met", 1, nullptr, nullptr},
        {"state.met == yes", 1, nullptr, nullptr},
        {"state.met == no", 0, nullptr, nullptr},
        {"state.met == yes ", 0, nullptr, nullptr},  // the blank belongs to the value
        {"state.met != no", 1, nullptr, nullptr},
        {"state.met != yes", 0, nullptr, nullptr},
        {"state.gone != yes", 1, "gone", "(none)"},
        {"state.gone == yes", 0, "gone", "(none)"},
        {"state.name = Old Tom", 1, "name", "Old Tom"},
        {"state.name == Old Tom", 1, nullptr, nullptr},
        {"state.name == Old Tom ", 0, nullptr, nullptr},
        {"state.a =   spaced  out ", 1, "a", "spaced  out "},
        {"state.x=1", 1, nullptr, nullptr},  // one token: does x=1 exist?
        {"state.y=2", 0, "y=2", "(none)"},
        {"state.y=2", 0, "y", "(none)"},
        {"state.met ==", 0, nullptr, nullptr},
        {"state.met == ", 0, nullptr, nullptr},
        {"state.met", 1, "met", "yes"},
        {"state.b := 1", 0, "b", "(none)"},
        {"other.b = 1", 0, "b", "(none)"},
        {"", 0, nullptr, nullptr},
        {"   ", 0, nullptr, nullptr},
        {"# a comment after blanks", 0, nullptr, nullptr},
        {"state.f = call(1, 2)", 0, "f", ""},  // an unknown function creates the variable empty
        {"state.met = call(1, 2)", 0, "met", "yes"},  // and leaves an existing one alone
        {"state.g = oops)", 0, "g", "(none)"},  // ')' without '('
        {"state.0123456789012345678901234567890 = 1", 1, "0123456789012345678901234567890", "1"},
        {"state.01234567890123456789012345678901 = 1", 0, "01234567890123456789012345678901", "(none)"},
    };
    for (const ExpressionCase& c : cases) {
        // The result is 1 for a condition that holds and for an assignment that stored its value
        // whole, otherwise 0. A 0 does not prove that the store is unchanged: an unknown function
        // can still create an empty variable.
        EXPECT_EQ(EvaluateExpression(c.expression, (i32)strlen(c.expression)), c.result) << c.expression;
        if (c.variable) {
            EXPECT_EQ(Value(c.variable), c.value) << c.expression;
        }
    }
}

TEST_F(Conversations, AValueLongerThan95CharactersIsCut) {
    std::string value(120, 'v');
    std::string statement = "state.long = " + value;
    // Returns 0 although the first 95 characters are stored. The result reports that the value was
    // cut, not that the assignment was skipped.
    EXPECT_EQ(EvaluateExpression(statement.c_str(), (i32)statement.size()), 0);
    EXPECT_EQ(Value("long"), value.substr(0, 95));
    std::string fits = "state.long = " + value.substr(0, 95);
    EXPECT_EQ(EvaluateExpression(fits.c_str(), (i32)fits.size()), 1);
    // Compares at the full stored length, so the longest value that can be kept can also be
    // matched.
    std::string equal = "state.long == " + value.substr(0, 95);
    EXPECT_EQ(EvaluateExpression(equal.c_str(), (i32)equal.size()), 1);
}

struct RandomCase {
    f32 gameTime;
    const char* call;
    const char* value;
};

// The number is the low bound plus the fraction of GameTime times the range, with the decimals
// dropped. At 12.34, random(0, 10) gives 0 + 0.34 x 10 = 3.4, so 3; at 0.75, random(2.5, 4.5)
// gives 2.5 + 0.75 x 2 = 4. The upper bound is not reached: at 0.999, random(1, 7) gives 6.994, so
// 6.
TEST_F(Conversations, RandomComesFromTheClock) {
    const RandomCase cases[] = {
        {12.34f, "random(0, 10)", "3"},
        {12.34f, "random(0,10)", "3"},
        {12.34f, "random(0 10)", "3"},  // blanks separate as well
        {0.0f, "random(1, 7)", "1"},
        {0.999f, "random(1, 7)", "6"},
        {5.5f, "random(1, 6)", "3"},
        {0.5f, "random(-10, 0)", "-5"},
        {0.75f, "random(2.5, 4.5)", "4"},
        {0.5f, "random(x, 10)", "5"},  // an unreadable number is 0
        // Too large for a float: refused like any unreadable number, so 0.
        {0.5f, "random(0, 99999999999999999999999999999999999999999)", "0"},
        {0.5f, "random(0, 9999999999)", "2147483647"},  // finite, clamped to i32
    };
    for (const RandomCase& c : cases) {
        // The clock is the sole source of chance, so fixing it fixes the result. Two calls in the
        // same tick with the same bounds agree.
        GameTime = c.gameTime;
        std::string statement = std::string("state.n = ") + c.call;
        EXPECT_EQ(EvaluateExpression(statement.c_str(), (i32)statement.size()), 1) << c.call;
        EXPECT_EQ(Value("n"), c.value) << c.call << " at " << c.gameTime;
    }
    GameTime = 12.34f;
    // The function name has to match whole: a longer name, a shorter one and one with a prefix are
    // all unknown. The variable is put back to "kept" before each, to show that an unknown
    // function leaves an existing value alone.
    const char* notRandom[] = {"state.n = randoms(0, 10)", "state.n = rand(0, 10)", "state.n = xrandom(0, 10)"};
    for (const char* statement : notRandom) {
        Set("n", "kept");
        EXPECT_EQ(EvaluateExpression(statement, (i32)strlen(statement)), 0) << statement;
        EXPECT_EQ(Value("n"), "kept") << statement;
    }
}

TEST_F(Conversations, TheConditionWithABlankBeforeItsColonIsFalse) {
    // The condition reaches up to the colon, so the first one compares with "Old Tom " including
    // the blank, which is not the stored value. The second, without the blank, matches.
    ResourceHandle h = AddScript(
        "state.name = Old Tom\n"
        "if state.name == Old Tom :\n"
        "    \"with the blank\"\n"
        "if state.name == Old Tom:\n"
        "    \"without\"\n"
        "> \"ok\":\n");
    ASSERT_EQ(StartConversation(h), 1);
    EXPECT_EQ(Value("name"), "Old Tom");
    EXPECT_EQ(Text(), "without");
}

TEST_F(Conversations, ElseFollowsTheLastConditionOfItsBlock) {
    // An else looks at the result of the latest condition in its block; before the first one it
    // runs. The second condition fails, giving "not a"; once a is set the third holds, so its else
    // is skipped. The condition that assigns really stores "assigned", which is also why the last
    // inline text appears.
    ResourceHandle h = AddScript(
        "else:\n"
        "    \"no condition yet\"\n"
        "if state.a:\n"
        "    \"a\"\n"
        "else:\n"
        "    \"not a\"\n"
        "state.a = 1\n"
        "if state.a:\n"
        "    \"a now\"\n"
        "else:\n"
        "    \"never\"\n"
        "if state.a = assigned:\n"
        "    \"an assignment that succeeds is true\"\n"
        "if state.b: \"inline\"\n"
        "if state.a: \"inline too\"\n"
        "> \"ok\":\n");
    ASSERT_EQ(StartConversation(h), 1);
    EXPECT_EQ(Text(), "no condition yet\nnot a\na now\nan assignment that succeeds is true\ninline too");
    EXPECT_EQ(Value("a"), "assigned");
}

// ---------------------------------------------------------------------------------------
// Text

TEST_F(Conversations, ReferencesAreReplacedByValuesOrUnknown) {
    ResourceHandle h = AddScript(
        "\"The door is {state.door}.\"\n"
        "\"{state.door}{state.door} and {nonsense} and {state.} and {state.door\"\n"
        "\"\"\n"
        "\"no closing quote\n"
        "\"Choice texts are not {state.door}\"\n"
        "> \"Ask about {state.door}\":\n");
    ASSERT_EQ(StartConversation(h), 1);
    // An unclosed reference at the end of a text is still replaced. The empty text and the one
    // without a closing quote each add an empty line, hence the three line breaks in a row.
    EXPECT_EQ(Text(),
              "The door is <?>.\n<?><?> and <?> and <?> and <?>\n\n\nChoice texts are not <?>");
    EXPECT_EQ(Answer(0), "Ask about {state.door}");
    Set("door", "open");
    // Replacement happens while the script runs, so the new value of door shows only after the
    // conversation is started again.
    ResetConversation();
    ASSERT_EQ(StartConversation(h), 1);
    EXPECT_EQ(Text(), "The door is open.\nopenopen and <?> and <?> and open\n\n\nChoice texts are not open");
}

TEST_F(Conversations, SubstituteTextStaysWithinItsCapacity) {
    Set("v", "0123456789");
    ResourceHandle h = AddScript("\"ab{state.v}cd\"\n");
    const DialogueScript* s = &Dialogues.records[h];
    struct Case {
        i32 capacity;
        const char* text;
        i32 cut;
    } cases[] = {
        {100, "ab0123456789cd", 0}, {15, "ab0123456789cd", 0}, {14, "ab0123456789c", 1},
        {12, "ab<?>cd", 0},  // the value does not fit what is left: unknown
        {4, "ab<", 1},       {1, "", 1},
    };
    for (const Case& c : cases) {
        char out[128];
        // Filled with a marker so that the byte at the capacity reveals an overrun. The capacities
        // in the table must stay below the size of this array.
        memset(out, 'x', sizeof out);
        // Starts at a value that is neither result, so the check also shows that the flag is
        // written when nothing was cut.
        i32 cut = -1;
        i32 n = SubstituteText(s, 0, out, c.capacity, &cut);
        EXPECT_EQ(std::string(out, (size_t)n), c.text) << c.capacity;
        EXPECT_EQ(out[n], 0) << c.capacity;
        EXPECT_EQ(cut, c.cut) << c.capacity;
        EXPECT_EQ(out[c.capacity], 'x') << "nothing written past the capacity " << c.capacity;
    }
}

// ---------------------------------------------------------------------------------------
// Keys

TEST_F(Conversations, SelectionWrapsWithWAndS) {
    ResourceHandle h = AddScript("> \"a\":\n> \"b\":\n> \"c\":\n");
    ASSERT_EQ(StartConversation(h), 1);
    ASSERT_EQ(Conversation.choiceCount, 3);
    // Skips the opening phase, in which the keys do not move the selection.
    Conversation.phase = kPhaseShowing;
    struct Step {
        u8 key;
        i32 selected;
    } steps[] = {{'S', 0}, {'W', 2}, {'W', 1}, {VK_UP, 0}, {VK_UP, 2}, {VK_DOWN, 0}, {'S', 1}, {'S', 2}, {'S', 0}};
    for (const Step& s : steps) {
        // Set before each step, so that every key press has to clear it again and not just the
        // first.
        Conversation.pointerChoice = 1;
        Press({s.key});
        EXPECT_EQ(Conversation.selected, s.selected) << "key " << (int)s.key;
        EXPECT_EQ(Conversation.pointerChoice, 0) << "the keys take over from the pointer";
    }
}

TEST_F(Conversations, PhasesAdvanceOnlyAsTheScreenReportsProgress) {
    ResourceHandle h = AddScript(kSample);
    ASSERT_EQ(StartConversation(h), 1);
    // Written directly instead of through Press, which would mark the phase complete. The key
    // stays newly pressed over the next three updates, so any of them that accepted answers would
    // replace the greeting.
    KeyState[(u8)'1'] = 1;
    UpdateConversation();  // the opening has not been drawn yet
    EXPECT_EQ(Conversation.phase, kPhaseOpening);
    Conversation.progress = 1.0f;  // the screen drew the opening bars
    GameTime = 2.0f;
    UpdateConversation();
    EXPECT_EQ(Conversation.phase, kPhaseShowing);
    EXPECT_EQ(Conversation.phaseStart, 2.0f);
    // Progress starts over with each phase. Without this the full value left by the opening bars
    // would count as a finished text and let the next tick answer.
    EXPECT_EQ(Conversation.progress, 0.0f);
    EXPECT_EQ(Conversation.choiceCount, 2) << "no answer in the tick that began the showing phase";
    Conversation.progress = 0.5f;
    UpdateConversation();
    EXPECT_EQ(Text(), "Good evening.\nI have not seen you before.") << "nor while the text is typed out";
    KeyState[(u8)'1'] = 0;

    Press({'2'});
    EXPECT_EQ(Conversation.phase, kPhaseClosing);
    EXPECT_EQ(Value("left"), "yes");
    // Half-drawn closing bars keep the conversation active; it ends at full progress, not at the
    // choice.
    Conversation.progress = 0.5f;
    UpdateConversation();
    EXPECT_EQ(Conversation.active, 1);
    Conversation.progress = 1.0f;
    UpdateConversation();
    EXPECT_EQ(Conversation.active, 0) << "the closing bars are gone";
}

TEST_F(Conversations, AnswerKeys) {
    struct Case {
        std::initializer_list<u8> keys;
        i32 selected;
        i32 pointerChoice;
        const char* text;  // after the keys
    } cases[] = {
        {{'1'}, -1, 0, "Only the keeper."},
        {{'2'}, -1, 0, ""},                 // Goodbye. closes: the last run gathered nothing
        {{'3'}, -1, 0, "Good evening.\nI have not seen you before."},  // only two answers
        {{'9'}, -1, 0, "Good evening.\nI have not seen you before."},
        {{'E'}, 0, 0, "Only the keeper."},
        {{VK_RETURN}, 1, 0, ""},
        {{'E'}, -1, 0, "Good evening.\nI have not seen you before."},  // nothing selected
        {{VK_LBUTTON}, 0, 1, "Only the keeper."},
        {{VK_LBUTTON}, 0, 0, "Good evening.\nI have not seen you before."},  // selected by keys
        {{'1', '2'}, -1, 0, "Only the keeper."},  // after 1 there is one answer left
    };
    ResourceHandle h = AddScript(kSample);
    for (const Case& c : cases) {
        ResetConversation();
        // The greeting sets met, so without this reset the later cases would open with "Back
        // again?" and fail to match.
        ResetVariables();
        ASSERT_EQ(StartConversation(h), 1);
        Conversation.phase = kPhaseShowing;
        // selected says which answer, pointerChoice whether the pointer picked it. A click counts
        // only with both: the two VK_LBUTTON rows differ in pointerChoice alone and only the first
        // one answers.
        Conversation.selected = c.selected;
        Conversation.pointerChoice = c.pointerChoice;
        Press(c.keys);
        EXPECT_EQ(Text(), c.text) << "first key " << (int)*c.keys.begin() << " selected " << c.selected;
    }
}

TEST_F(Conversations, HeldKeysDoNotAnswer) {
    ASSERT_EQ(StartConversation(AddScript(kSample)), 1);
    Conversation.phase = kPhaseShowing;
    Conversation.selected = 0;
    Conversation.progress = 1.0f;
    // 2 is a key still down from an earlier tick. If it counted, the key that chose one answer
    // would go on to choose from the next list.
    for (u8 key : {(u8)'1', (u8)'E', (u8)VK_RETURN, (u8)'S', (u8)'W'}) KeyState[key] = 2;
    UpdateConversation();
    EXPECT_EQ(Conversation.choiceCount, 2);
    EXPECT_EQ(Conversation.selected, 0);
    KeyState[VK_LBUTTON] = 2;  // the button counts while held, once the pointer picked
    Conversation.pointerChoice = 1;
    UpdateConversation();
    EXPECT_EQ(Text(), "Only the keeper.");
}

// ---------------------------------------------------------------------------------------
// Guards against scripts that would run away

TEST_F(Conversations, AJumpBackIntoARunningBlockIsNotEntered) {
    struct Case {
        const char* name;
        std::string source;
        i32 answer;  // -1: the top level's text; else the text of this answer
        const char* text;
    };
    // The answer stands first, so it is gathered before the nesting reaches its limit and the
    // conversation can start.
    std::string deep = "> \"ok\":\nstate.a = 1\n", deepText;
    // Each level is indented one blank more and opens a condition for the next. The top level is
    // depth 0, so the texts d0 up to kMaxRunDepth - 1 appear and the rest of the 100 are refused.
    for (i32 k = 0; k < 100; k++) {
        std::string indent((size_t)k, ' ');
        deep += indent + "\"d" + std::to_string(k) + "\"\n" + indent + "if state.a:\n";
        if (k < kMaxRunDepth) deepText += (k ? "\nd" : "d") + std::to_string(k);
    }
    // A jump works like a call: when the label's block ends, the run goes on after the jump. A
    // jump to a block that is still running is passed over, so for the two labels A enters B, B's
    // jump back is skipped, and "B done", "A done" and "After." follow. The last case points into
    // deepText, which must not change from here on.
    const Case cases[] = {
        {"a label jumping to itself",
         "> \"ok\":\n@loop\n\"After.\"\nloop:\n    \"Round.\"\n    @loop\n    \"Again.\"\n", -1,
         "Round.\nAgain.\nAfter."},
        {"two labels jumping to each other",
         "> \"ok\":\n@a\n\"After.\"\na:\n    \"A\"\n    @b\n    \"A done\"\n"
         "b:\n    \"B\"\n    @a\n    \"B done\"\n",
         -1, "A\nB\nB done\nA done\nAfter."},
        {"a condition jumping to its label",
         "> \"ok\":\nstate.x = 1\n@loop\nloop:\n    if state.x:\n        \"In\"\n        @loop\n"
         "        \"Still in\"\n",
         -1, "In\nStill in"},
        {"an answer jumping to itself", "> \"Go.\":\n    \"Went.\"\n    @> \"Go\n    \"Back.\"\n", 0,
         "Went.\nBack."},
        {"a label entered twice in turn is no cycle", "> \"ok\":\n@twice\n@twice\ntwice:\n    \"T\"\n", -1,
         "T\nT"},
        {"nesting deeper than the limit", deep, -1, deepText.c_str()},
    };
    for (const Case& c : cases) {
        // Clears the table, the variables and the conversation, since several cases use the same
        // variable and label names.
        SetUp();
        SCOPED_TRACE(c.name);
        ASSERT_EQ(StartConversation(AddScript(c.source)), 1);
        if (c.answer >= 0) ChooseOption(c.answer);
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(Conversations, AChainOfLabelsStopsAtTheDepthLimit) {
    // No cycle: 70 labels, each showing its name and jumping to the next. The top level
    // runs at depth 0, so labels l0 to l62 are entered.
    std::string source = "> \"ok\":\n@l0\n\"After.\"\n", expected;
    for (i32 k = 0; k < 70; k++) {
        source += "l" + std::to_string(k) + ":\n    \"L" + std::to_string(k) + "\"\n    @l" + std::to_string(k + 1) + "\n";
        // One less than in the nesting test, because the top level already takes depth 0. Refusing
        // a label does not stop its callers, so "After." is still shown.
        if (k < kMaxRunDepth - 1) expected += "L" + std::to_string(k) + "\n";
    }
    ASSERT_EQ(StartConversation(AddScript(source)), 1);
    EXPECT_EQ(Text(), expected + "After.");
}

// levels labels, each jumping twice to the next, then a last label: label k is entered
// 2^k times and visits three lines (two jumps and the line that ends it), the last one
// two, some 5 x 2^levels lines in all.
std::string BranchingJumps(i32 levels) {
    // The answer comes first so that it is offered before any bound is met. "After." stands behind
    // the jump and appears only if the whole tree of jumps came back.
    std::string source = "> \"ok\":\n\"Before.\"\n@b0\n\"After.\"\n";
    for (i32 k = 0; k < levels; k++) {
        std::string next = "    @b" + std::to_string(k + 1) + "\n";
        source += "b" + std::to_string(k) + ":\n" + next + next;
    }
    return source + "b" + std::to_string(levels) + ":\n    state.leaf = yes\n";
}

TEST_F(Conversations, BranchingJumpsEndAtTheLineBound) {
    // The most levels whose visits fit the bound run to the end; one level more stops
    // where the bound falls, and so do 60 (2^60 blocks).
    i32 fits = 0;
    while (5 * ((i64)1 << (fits + 1)) + 100 <= kMaxRunLines) fits++;
    struct Case { i32 levels; const char* text; };
    // Unlike the depth limit, the line bound ends the entire run, the top level included, so
    // "After." is missing. Sixty levels still fit the depth limit, so it is the line bound that
    // stops them.
    const Case cases[] = {{fits, "Before.\nAfter."}, {fits + 1, "Before."}, {60, "Before."}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.levels);
        ASSERT_EQ(StartConversation(AddScript(BranchingJumps(c.levels))), 1);
        EXPECT_EQ(Text(), c.text);
        // The first path goes straight down to the last label, so the leaf is reached early even
        // when the run is cut off later.
        EXPECT_EQ(Value("leaf"), "yes");
        EXPECT_EQ(Conversation.choiceCount, 1);
    }
}

TEST_F(Conversations, ALongScriptWithManyJumpsRunsWhole) {
    // 1,202 lines: 400 jumps at the top level, each to its own label further down that
    // sets one variable, then the answer. Searching the file at each jump visited would
    // cost some 320,000 lines.
    char name[8];
    std::string jumps, labels;
    for (i32 k = 0; k < 400; k++) {
        snprintf(name, sizeof name, "v%03d", k);
        jumps += std::string("@") + name + "\n";
        labels += std::string(name) + ":\n    state." + name + " = 1\n";
    }
    ResourceHandle h = AddScript(jumps + labels + "> \"ok\":\n    \"fine\"\n");
    ASSERT_EQ(Dialogues.records[h].lineCount, 1202);
    ASSERT_EQ(StartConversation(h), 1);
    i32 set = 0;
    for (i32 k = 0; k < 400; k++) {
        snprintf(name, sizeof name, "v%03d", k);
        set += Value(name) == "1";
    }
    // A jump that missed its label or a run stopped early would leave some of the variables unset.
    EXPECT_EQ(set, 400);
}

TEST_F(Conversations, EveryJumpFindsTheFirstHeaderBeginningWithItsName) {
    // The labels found at load against the search from line 0 they stand for, on names of
    // 0 to 3 letters of "key" (many share prefixes, in every order) written as headers,
    // jumps and texts.
    u32 seed = 12345;
    // A fixed seed with unsigned wrap-around gives the same script on each run, so a failure can
    // be repeated. The shift drops the low bits, which repeat quickly in this kind of generator.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::string source;
    for (i32 i = 0; i < 400; i++) {
        std::string name;
        for (u32 n = next() % 4; n > 0; n--) name += "key"[next() % 3];
        u32 kind = next() % 3;
        source += std::string(next() % 2, ' ');
        // The three forms give at least one character even for an empty name, so looking at the
        // first and last character of a line below is valid.
        source += kind == 0 ? name + ":\n" : kind == 1 ? "@" + name + "\n" : "\"" + name + "\"\n";
    }
    ResourceHandle h = AddScript(source);
    const DialogueScript* script = &Dialogues.records[h];
    i32 jumps = 0, found = 0;
    for (i32 i = 0; i < script->lineCount; i++) {
        std::string line(script->text + script->lines[i].start,
                         (size_t)(script->lines[i].end - script->lines[i].start));
        // -1 is expected both for a line that is no jump and for a jump whose name matches no
        // header.
        i32 expected = -1;
        // Relies on the line ranges starting after the indentation, since about half of the lines
        // begin with a blank.
        if (line[0] == '@') {
            jumps++;
            std::string name = line.substr(1);
            for (i32 j = 0; j < script->lineCount && expected < 0; j++) {
                std::string header(script->text + script->lines[j].start,
                                   (size_t)(script->lines[j].end - script->lines[j].start));
                // Compares just the length of the jump's name, so "@k" matches "key:", and an
                // empty name matches the first header of all.
                if (header.back() == ':' && header.compare(0, name.size(), name) == 0) expected = j;
            }
            found += expected >= 0;
        }
        EXPECT_EQ(script->targets[i], expected) << "line " << i << ": " << line;
    }
    // These counts make sure the generated script holds plenty of jumps, both with and without a
    // label; otherwise the comparison could pass without testing much.
    EXPECT_GT(jumps, 100);
    EXPECT_GT(found, 50);
    EXPECT_LT(found, jumps) << "some names have no label";
}

TEST_F(Conversations, SameIndentConditionsDoNotNestWithoutEnd) {
    // Every condition's block is the rest of the file: they nest as deep as the limit.
    std::string source = "state.a = 1\n> \"ok\":\n";
    for (i32 i = 0; i < 5000; i++) source += "if state.a:\n";
    ResourceHandle h = AddScript(source);
    ASSERT_EQ(StartConversation(h), 1);
    // The answer lies above the conditions and so in none of their blocks; however deep they nest,
    // it is gathered once.
    EXPECT_EQ(Conversation.choiceCount, 1);
}

TEST_F(Conversations, MoreThanEightAnswersKeepTheFirstEight) {
    std::string source;
    // Answers nine to eleven are dropped without failing the start, and the digit 8 still reaches
    // the last one kept.
    for (i32 k = 1; k <= 11; k++) source += "> \"" + std::to_string(k) + "\":\n    \"answer " + std::to_string(k) + "\"\n";
    ASSERT_EQ(StartConversation(AddScript(source)), 1);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    Conversation.phase = kPhaseShowing;
    Press({'8'});
    EXPECT_EQ(Text(), "answer 8");
}

TEST_F(Conversations, TextBeyondTheBufferIsCutAtACharacterBoundary) {
    // Lines of two-byte letters, shifted by an odd prefix so that the cut falls inside a
    // letter in one of the cases.
    for (const char* prefix : {"", "a", "ab"}) {
        ResetConversation();
        std::string line = prefix;
        for (i32 i = 0; i < 300; i++) line += "\xD0\x96";  // Ж
        std::string source, full;
        // The ten lines are meant to overflow the buffer, and full holds what an unlimited one
        // would contain up to that point. The ASCII line is left out of full, because single-byte
        // letters could still fit into a byte left free by the cut and must not be added there.
        for (i32 i = 0; i < 10; i++) {
            source += "\"" + line + "\"\n";
            full += (i ? "\n" : "") + line;
        }
        source += "\"" + std::string("ASCII after the cut") + "\"\n> \"ok\":\n";
        ASSERT_EQ(StartConversation(AddScript(source)), 1);
        const i32 n = Conversation.textLength;
        // One byte is kept for the terminator. Dropping a split letter costs a little more, which
        // is why the length may fall slightly short of that.
        EXPECT_LE(n, kConversationTextSize - 1) << prefix;
        EXPECT_GE(n, kConversationTextSize - 3) << prefix;
        EXPECT_EQ(Text(), full.substr(0, (size_t)n)) << "a prefix, with nothing after the cut: " << prefix;
        // In UTF-8 the second byte of a letter has 10 as its top two bits. If the next byte is not
        // of that kind, the cut did not split a letter.
        EXPECT_NE((u8)full[(size_t)n] & 0xC0, 0x80) << "the next byte begins a character: " << prefix;
        EXPECT_EQ(Conversation.text[n], 0);
    }
}

TEST_F(Conversations, AnAnswerWithoutTwoQuotesHasAnEmptyText) {
    ResourceHandle h = AddScript("> no quotes:\n    \"first\"\n> \"one quote:\n    \"second\"\n> \"\":\n    \"third\"\n");
    ASSERT_EQ(StartConversation(h), 1);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"", "", ""}));
    Conversation.phase = kPhaseShowing;
    // Answers are chosen by position, not by text, so one with an empty text still runs its block.
    Press({'2'});
    EXPECT_EQ(Text(), "second") << "the answer still works";
}

TEST_F(Conversations, AJumpToAMissingLabelEndsItsBlock) {
    ResourceHandle h = AddScript("\"one\"\n@nowhere\n\"two\"\n> \"never offered\":\n");
    // Unlike a jump refused because its block is running, one without a label stops the block. The
    // answer behind it is never gathered, so the conversation does not start, though the text
    // gathered before the jump remains.
    EXPECT_EQ(StartConversation(h), 0);
    EXPECT_EQ(Text(), "one");
}

TEST_F(Conversations, AJumpMatchesTheFirstHeaderBeginningWithItsName) {
    ResourceHandle h = AddScript(
        "@ke\n"
        "> \"ok\":\n"
        "kept:\n"
        "    \"kept\"\n"
        "keys:\n"
        "    \"keys\"\n");
    ASSERT_EQ(StartConversation(h), 1);
    // The name after @ needs to be only the beginning of a label. Both "kept" and "keys" fit, and
    // the earlier one wins, so adding a label above others can redirect an existing jump.
    EXPECT_EQ(Text(), "kept");
}

// ---------------------------------------------------------------------------------------
// The variable store

TEST_F(Conversations, VariableStore) {
    EXPECT_EQ(FindVariable("a", 1), nullptr);
    Variable* a = GetOrCreateVariable("a", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->value, "");
    EXPECT_EQ(Variables.count, 1);
    // The same entry comes back, not a second one of that name, and the count stays at 1.
    EXPECT_EQ(GetOrCreateVariable("a", 1), FindVariable("a", 1));
    EXPECT_EQ(Variables.count, 1);
    EXPECT_EQ(FindVariable("ab", 1), FindVariable("a", 1)) << "only length bytes count";
    EXPECT_EQ(FindVariable("ab", 2), nullptr);
    EXPECT_EQ(FindVariable("A", 1), nullptr) << "names are case-sensitive";
    std::string longest(31, 'n'), tooLong(32, 'n');
    EXPECT_NE(GetOrCreateVariable(longest.c_str(), 31), nullptr);
    EXPECT_EQ(GetOrCreateVariable(tooLong.c_str(), 32), nullptr);
    // The refused name of 32 characters took up no entry: "a" and the name of 31 characters are
    // the two.
    EXPECT_EQ(Variables.count, 2);
    Set("a", "yes");
    EXPECT_EQ(VariableEquals("a", 1, "yes", 3), 1);
    // Lengths must agree as well as bytes, so neither a beginning of the value nor a longer text
    // is equal.
    EXPECT_EQ(VariableEquals("a", 1, "ye", 2), 0);
    EXPECT_EQ(VariableEquals("a", 1, "yes!", 4), 0);
    // A variable that does not exist is not equal to the empty text, although one just created
    // would hold exactly that.
    EXPECT_EQ(VariableEquals("b", 1, "", 0), 0);
    // One character more than the longest value that can be stored, so it cannot equal any
    // variable.
    std::string big(96, 'x');
    EXPECT_EQ(VariableEquals("a", 1, big.c_str(), 96), 0);
}

}  // namespace
