// The script's expressions (variable tests, assignments, the clock's random number) and
// the texts it shows: substitution of {state.NAME} and the answers between quotes.
#include <cmath>
#include <cstring>

#include "base/strings.h"
#include "core/clock.h"
#include "dialogue/dialogue.h"

namespace {

constexpr char kStatePrefix[] = "state.";
constexpr i32 kStatePrefixLength = 6;
constexpr char kUnknown[] = "<?>";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool BeginsWith(const char* text, i32 length, const char* prefix) {
    i32 n = (i32)strlen(prefix);
    return length >= n && memcmp(text, prefix, (size_t)n) == 0;
}

// Integer value of a double, kept within i32 (NaN gives 0) so the conversion is defined.
i32 TruncateToI32(f64 value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return (i32)0x80000000u;
    return (i32)value;
}

// One number of a random(...) call: from position *i past spaces, '(' and ',', to the
// next ',', ')' or blank. Unparsable is 0.
f32 ReadArgument(const char* value, i32 length, i32* i) {
    while (*i < length && (IsBlank(value[*i]) || value[*i] == '(' || value[*i] == ',')) (*i)++;
    i32 start = *i;
    while (*i < length && value[*i] != ',' && value[*i] != ')' && !IsBlank(value[*i])) (*i)++;
    f32 number = 0.0f;
    if (!ParseFloat(value + start, *i - start, &number)) number = 0.0f;
    return number;
}

// "random(A, B)": trunc(f x (B - A) + A), f the fractional part of GameTime, as "%d".
i32 EvaluateRandom(Variable* variable, const char* value, i32 length, i32 paren) {
    if (paren != 6 || !BeginsWith(value, length, "random")) return 0;
    i32 i = paren;
    f32 a = ReadArgument(value, length, &i);
    f32 b = ReadArgument(value, length, &i);
    f64 f = fmod((f64)GameTime, 1.0);
    FormatBounded(variable->value, sizeof variable->value, "%d",
                  TruncateToI32(f * ((f64)b - (f64)a) + (f64)a));
    return 1;
}

i32 Assign(const char* name, i32 nameLength, const char* value, i32 length) {
    if (value[length - 1] == ')') {
        const char* paren = (const char*)memchr(value, '(', (size_t)length);
        if (!paren) return 0;
        Variable* v = GetOrCreateVariable(name, nameLength);
        if (!v) return 0;
        return EvaluateRandom(v, value, length, (i32)(paren - value));
    }
    Variable* v = GetOrCreateVariable(name, nameLength);
    if (!v) return 0;
    i32 kept = length < kVariableValueSize - 1 ? length : kVariableValueSize - 1;
    memcpy(v->value, value, (size_t)kept);
    v->value[kept] = 0;
    return kept == length;
}

// Appends to a terminated buffer; what does not fit is cut before the character it would
// split, and nothing is added after a cut.
struct TextWriter {
    char* out;
    i32 capacity;
    i32 length;
    bool full;

    void Put(const char* bytes, i32 n) {
        if (full || n <= 0) return;
        i32 room = capacity - 1 - length;
        i32 kept = n;
        if (n > room) {
            kept = room;
            while (kept > 0 && ((u8)bytes[kept] & 0xC0) == 0x80) kept--;
            full = true;
        }
        memcpy(out + length, bytes, (size_t)kept);
        length += kept;
        out[length] = 0;
    }
};

}  // namespace

i32 EvaluateExpression(const char* text, i32 length) {
    i32 i = 0;
    while (i < length && IsBlank(text[i])) i++;
    if (i == length) return 0;
    const char* token = text + i;
    while (i < length && !IsBlank(text[i])) i++;
    i32 tokenLength = (i32)(text + i - token);

    if (i == length) {
        if (BeginsWith(token, tokenLength, "!state."))
            return FindVariable(token + 7, tokenLength - 7) == nullptr;
        if (BeginsWith(token, tokenLength, kStatePrefix))
            return FindVariable(token + kStatePrefixLength, tokenLength - kStatePrefixLength) != nullptr;
        return 0;
    }

    while (i < length && IsBlank(text[i])) i++;
    if (i == length) return 0;
    const char* op = text + i;
    while (i < length && !IsBlank(text[i])) i++;
    i32 opLength = (i32)(text + i - op);
    if (i == length) return 0;  // the operator needs blanks and a value after it
    while (i < length && IsBlank(text[i])) i++;
    if (i == length) return 0;
    const char* value = text + i;
    i32 valueLength = length - i;
    if (!BeginsWith(token, tokenLength, kStatePrefix)) return 0;
    const char* name = token + kStatePrefixLength;
    i32 nameLength = tokenLength - kStatePrefixLength;

    if (opLength == 2 && op[0] == '=' && op[1] == '=') return VariableEquals(name, nameLength, value, valueLength);
    if (opLength == 2 && op[0] == '!' && op[1] == '=') return !VariableEquals(name, nameLength, value, valueLength);
    if (opLength == 1 && op[0] == '=') return Assign(name, nameLength, value, valueLength);
    return 0;
}

i32 SubstituteText(const DialogueScript* script, i32 line, char* output, i32 capacity, i32* cut) {
    if (cut) *cut = 0;
    if (capacity <= 0) return 0;
    output[0] = 0;
    if (line < 0 || line >= script->lineCount) return 0;
    i32 start = 0, length = 0;
    ChoiceText(script, line, &start, &length);
    if (length == 0) return 0;
    const char* q = script->text + start;

    TextWriter w = {output, capacity, 0, false};
    i32 literal = 0;  // start of the bytes copied as they stand
    for (i32 i = 0; i < length;) {
        if (q[i] != '{') {
            i++;
            continue;
        }
        w.Put(q + literal, i - literal);
        i32 contents = i + 1, close = contents;
        while (close < length && q[close] != '}') close++;
        const char* shown = kUnknown;
        i32 shownLength = 3;
        if (BeginsWith(q + contents, close - contents, kStatePrefix)) {
            const Variable* v = FindVariable(q + contents + kStatePrefixLength, close - contents - kStatePrefixLength);
            // A value that does not fit in what is left shows as unknown.
            if (v && (i32)strlen(v->value) < capacity - w.length) {
                shown = v->value;
                shownLength = (i32)strlen(v->value);
            }
        }
        w.Put(shown, shownLength);
        i = close < length ? close + 1 : length;
        literal = i;
    }
    w.Put(q + literal, length - literal);
    if (cut) *cut = w.full;
    return w.length;
}

void ChoiceText(const DialogueScript* script, i32 line, i32* start, i32* length) {
    *start = 0;
    *length = 0;
    if (line < 0 || line >= script->lineCount) return;
    const ScriptLine& l = script->lines[line];
    const char* open = (const char*)memchr(script->text + l.start, '"', (size_t)(l.end - l.start));
    if (!open) return;
    i32 from = (i32)(open - script->text) + 1;
    const char* close = (const char*)memchr(script->text + from, '"', (size_t)(l.end - from));
    if (!close) return;
    *start = from;
    *length = (i32)(close - script->text) - from;
}
