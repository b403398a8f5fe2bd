// Synthesized sounds: footsteps and landings per ground material, the player's voice,
// the door sounds and the pickup sounds.
#include <cstdio>

#include "worldgen.h"

namespace {

const f32 kPi = 3.14159265f;

// RBJ biquad band-pass (constant peak gain) and low-pass filters.
struct Biquad {
    f32 b0, b1, b2, a1, a2;
    f32 x1, x2, y1, y2;
};

Biquad BandPass(f32 rate, f32 freq, f32 q) {
    f32 w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    return Biquad{alpha / a0, 0, -alpha / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0, 0, 0, 0, 0};
}

Biquad LowPass(f32 rate, f32 freq, f32 q) {
    f32 w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    return Biquad{(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0, 0, 0, 0, 0};
}

f32 Run(Biquad* f, f32 x) {
    f32 y = f->b0 * x + f->b1 * f->x1 + f->b2 * f->x2 - f->a1 * f->y1 - f->a2 * f->y2;
    f->x2 = f->x1;
    f->x1 = x;
    f->y2 = f->y1;
    f->y1 = y;
    return y;
}

Sound MakeSound(i32 rate, f32 seconds, i32 channels = 1, i32 bits = 16) {
    Sound s;
    s.rate = rate;
    s.channels = channels;
    s.bits = bits;
    s.samples.assign((size_t)(rate * seconds) * channels, 0.0f);
    return s;
}

i32 Frames(const Sound& s) { return (i32)s.samples.size() / s.channels; }

// Scales the sound so that its loudest sample is at the given peak, then fades the last
// few milliseconds so nothing clicks at the end.
void Normalise(Sound* s, f32 peak) {
    f32 top = 0;
    for (f32 v : s->samples) top = std::fmax(top, std::fabs(v));
    if (top > 0)
        for (f32& v : s->samples) v *= peak / top;
    i32 fade = s->rate / 200, n = Frames(*s);
    for (i32 i = 0; i < fade && i < n; i++)
        for (i32 c = 0; c < s->channels; c++) s->samples[(size_t)(n - 1 - i) * s->channels + c] *= (f32)i / fade;
}

// A decaying sine partial added to a mono sound.
void AddMode(Sound* s, f32 start, f32 freq, f32 amp, f32 decay) {
    i32 first = (i32)(start * s->rate);
    for (i32 i = first; i < Frames(*s); i++) {
        f32 t = (f32)(i - first) / s->rate;
        s->samples[i] += amp * std::exp(-t / decay) * std::sin(2 * kPi * freq * t);
    }
}

// Filtered noise burst with an exponential decay, added to a mono sound.
void AddNoise(Sound* s, Rng* rng, f32 start, f32 attack, f32 decay, Biquad filter, f32 amp) {
    i32 first = (i32)(start * s->rate);
    for (i32 i = first; i < Frames(*s); i++) {
        f32 t = (f32)(i - first) / s->rate;
        f32 env = (attack > 0 ? Clamp01(t / attack) : 1.0f) * std::exp(-t / decay);
        s->samples[i] += amp * env * Run(&filter, NextRange(rng, -1, 1));
    }
}

// Sharp impulse (a few samples of noise) for clicks and the heel strike.
void AddClick(Sound* s, Rng* rng, f32 start, f32 amp, f32 length) {
    i32 first = (i32)(start * s->rate), n = (i32)(length * s->rate) + 1;
    for (i32 i = 0; i < n && first + i < Frames(*s); i++)
        s->samples[first + i] += amp * NextRange(rng, -1, 1) * (1.0f - (f32)i / n);
}

// One strike of a foot on a material (0 stone .. 5 ceramic), added to out from `start` on,
// scaled by amp; g > 1 makes it heavier.
void Strike(Sound* out, Rng* rng, i32 material, f32 start, f32 pitch, f32 g, f32 amp) {
    const i32 rate = out->rate;
    Sound s = MakeSound(rate, (f32)Frames(*out) / rate);
    f32 scuff = start;
    switch (material) {
        case 0:  // stone: hard click, gritty high noise, a little body
            AddNoise(&s, rng, 0, 0.002f, 0.012f, BandPass(rate, 5000 * pitch, 1.0f), 0.3f);
            AddClick(&s, rng, scuff, 0.8f, 0.002f);
            AddNoise(&s, rng, scuff, 0.001f, 0.045f * g, BandPass(rate, 2400 * pitch, 1.4f), 1.0f);
            AddMode(&s, scuff, 140 * pitch, 0.35f * g, 0.03f * g);
            break;
        case 1:  // packed earth: muffled crunch of grains
            for (i32 k = 0; k < (i32)(14 * pitch); k++)
                AddClick(&s, rng, scuff + NextRange(rng, 0, 0.06f), NextRange(rng, 0.1f, 0.35f), 0.001f);
            AddNoise(&s, rng, scuff, 0.004f, 0.05f * g, LowPass(rate, 900 * pitch, 0.8f), 1.0f);
            AddMode(&s, scuff, 90 * pitch, 0.4f * g, 0.04f * g);
            for (f32& v : s.samples) v *= 0.9f;
            break;
        case 2:  // wood: hollow knock of the boards
            AddClick(&s, rng, scuff, 0.5f, 0.002f);
            AddMode(&s, scuff, 190 * pitch, 0.7f * g, 0.05f * g);
            AddMode(&s, scuff, 420 * pitch, 0.35f, 0.03f);
            AddMode(&s, scuff, 730 * pitch, 0.15f, 0.02f);
            AddNoise(&s, rng, scuff, 0.001f, 0.02f, BandPass(rate, 1500 * pitch, 1.0f), 0.4f);
            break;
        case 3: {  // metal plates: a ringing clang
            AddClick(&s, rng, scuff, 0.6f, 0.0015f);
            f32 modes[4] = {620, 1130, 1790, 2870};
            for (i32 m = 0; m < 4; m++)
                AddMode(&s, scuff, modes[m] * pitch * (1 + 0.15f * (pitch - 1) * m), 0.35f / (m + 1) * g,
                        0.12f / (m * 0.5f + 1) * g);
            AddNoise(&s, rng, scuff, 0.001f, 0.02f, BandPass(rate, 3500, 1.0f), 0.3f);
            break;
        }
        case 4:  // carpet: soft thud, no ring
            AddNoise(&s, rng, 0, 0.015f, 0.05f * g, LowPass(rate, 380 * pitch, 0.7f), 1.0f);
            AddMode(&s, 0.01f, 80 * pitch, 0.25f * g, 0.04f);
            for (f32& v : s.samples) v *= 0.6f;
            break;
        default:  // ceramic tiles: bright tick with a short glassy ring
            AddClick(&s, rng, scuff, 1.0f, 0.001f);
            AddMode(&s, scuff, 2900 * pitch, 0.3f, 0.02f);
            AddMode(&s, scuff, 4700 * pitch, 0.2f, 0.012f);
            AddNoise(&s, rng, scuff, 0.001f, 0.03f * g, BandPass(rate, 3200 * pitch, 2.0f), 0.7f);
            AddMode(&s, scuff, 160 * pitch, 0.2f * g, 0.025f);
            break;
    }
    for (size_t i = 0; i < s.samples.size(); i++) out->samples[i] += s.samples[i] * amp;
}

// Footstep or landing on a material; heavy is a landing. The four variants differ in
// pitch, in the scuff before the heel strikes, and in whether and when the toe follows.
Sound Step(i32 material, i32 variant, bool heavy) {
    const i32 rate = 22050;
    Sound s = MakeSound(rate, heavy ? 0.45f : 0.3f);
    Rng rng = MakeRng(1000 + material * 37 + variant * 11 + (heavy ? 500 : 0));
    f32 pitch = 1.0f + (variant - 1.5f) * 0.1f + NextRange(&rng, -0.03f, 0.03f);
    f32 g = heavy ? 1.6f : 1.0f;
    f32 heel = 0.004f + 0.012f * (variant % 2);
    Strike(&s, &rng, material, heel, pitch, g, 1.0f);
    if (!heavy && variant >= 2) Strike(&s, &rng, material, heel + 0.028f + 0.018f * (variant - 2), pitch * 1.12f, 0.7f, 0.45f);
    if (heavy) AddMode(&s, 0, 60, 0.6f, 0.08f);  // the body's weight
    Normalise(&s, material == 4 ? 0.45f : (heavy ? 0.85f : 0.7f));
    return s;
}

// A voiced sound: a glottal pulse train with a falling pitch through three formants, plus breath.
Sound Voice(f32 seconds, f32 f0Start, f32 f0End, const f32 formants[3], f32 breath, f32 vibrato, u32 seed) {
    const i32 rate = 22050;
    Sound s = MakeSound(rate, seconds);
    Rng rng = MakeRng(seed);
    Biquad f[3] = {BandPass(rate, formants[0], 5), BandPass(rate, formants[1], 7), BandPass(rate, formants[2], 9)};
    Biquad air = BandPass(rate, 1800, 0.7f);
    f32 phase = 0;
    i32 n = Frames(s);
    for (i32 i = 0; i < n; i++) {
        f32 t = (f32)i / rate, k = t / seconds;
        f32 f0 = Mix(f0Start, f0End, k) * (1 + vibrato * std::sin(2 * kPi * 5.5f * t));
        phase += f0 / rate;
        f32 pulse = 0;
        if (phase >= 1) {
            phase -= 1;
            pulse = 1;
        }
        f32 env = Clamp01(t / 0.03f) * std::pow(1 - k, 1.5f);
        f32 x = pulse * 4 + NextRange(&rng, -1, 1) * breath;
        f32 y = Run(&f[0], x) * 1.0f + Run(&f[1], x) * 0.6f + Run(&f[2], x) * 0.3f + Run(&air, x) * breath * 0.3f;
        s.samples[i] = y * env;
    }
    Normalise(&s, 0.8f);
    return s;
}

// The creak of a hinge: stick-slip pulses at a wandering rate through the body of the door.
void AddCreak(Sound* s, Rng* rng, f32 start, f32 length, f32 rateLo, f32 rateHi, f32 amp, bool stereoSweep) {
    Biquad body[3] = {BandPass(s->rate, 320, 6), BandPass(s->rate, 870, 9), BandPass(s->rate, 1750, 12)};
    f32 phase = 0;
    i32 first = (i32)(start * s->rate), n = (i32)(length * s->rate);
    f32 wobble = NextFloat(rng) * 6;
    for (i32 i = 0; i < n && first + i < Frames(*s); i++) {
        f32 t = (f32)i / s->rate, k = t / length;
        f32 rate = Mix(rateLo, rateHi, 0.5f + 0.5f * std::sin(k * 5.0f + wobble)) * (1 + 0.15f * NextRange(rng, -1, 1));
        phase += rate / s->rate;
        f32 x = 0;
        if (phase >= 1) {
            phase -= 1;
            x = 1;
        }
        f32 env = Clamp01(k / 0.08f) * Clamp01((1 - k) / 0.2f);
        f32 y = (Run(&body[0], x) + Run(&body[1], x) * 0.8f + Run(&body[2], x) * 0.5f) * env * amp;
        if (s->channels == 2) {
            f32 pan = stereoSweep ? Mix(0.25f, 0.75f, k) : 0.5f;
            s->samples[(size_t)(first + i) * 2] += y * (1 - pan) * 2;
            s->samples[(size_t)(first + i) * 2 + 1] += y * pan * 2;
        } else {
            s->samples[first + i] += y;
        }
    }
}

Sound DoorOpening() {
    Sound s = MakeSound(44100, 0.9f, 2);
    Rng rng = MakeRng(31);
    AddCreak(&s, &rng, 0.02f, 0.8f, 35, 110, 1.0f, true);
    // The latch lifting, in both channels.
    Sound click = MakeSound(44100, 0.9f);
    AddClick(&click, &rng, 0.0f, 0.12f, 0.002f);
    AddMode(&click, 0.0f, 2300, 0.05f, 0.015f);
    for (i32 i = 0; i < Frames(click); i++) {
        s.samples[(size_t)i * 2] += click.samples[i];
        s.samples[(size_t)i * 2 + 1] += click.samples[i];
    }
    Normalise(&s, 0.7f);
    return s;
}

Sound DoorClosing() {
    Sound s = MakeSound(22050, 0.7f);
    Rng rng = MakeRng(32);
    AddCreak(&s, &rng, 0.0f, 0.32f, 60, 140, 0.8f, false);
    AddMode(&s, 0.34f, 75, 1.0f, 0.08f);   // the leaf hitting the frame
    AddMode(&s, 0.34f, 210, 0.4f, 0.05f);
    AddClick(&s, &rng, 0.34f, 0.7f, 0.003f);
    AddClick(&s, &rng, 0.4f, 0.5f, 0.002f);  // the latch dropping
    AddMode(&s, 0.4f, 2100, 0.25f, 0.02f);
    Normalise(&s, 0.8f);
    return s;
}

Sound DoorLocked() {
    Sound s = MakeSound(22050, 0.5f);
    Rng rng = MakeRng(33);
    f32 times[4] = {0.0f, 0.07f, 0.15f, 0.21f};
    for (f32 t : times) {
        AddClick(&s, &rng, t, 0.8f, 0.002f);
        AddMode(&s, t, 1850 + NextRange(&rng, -150, 150), 0.25f, 0.02f);
        AddMode(&s, t, 160, 0.5f, 0.03f);  // the leaf knocking in its frame
    }
    Normalise(&s, 0.75f);
    return s;
}

Sound DoorUnlock() {
    Sound s = MakeSound(22050, 0.45f, 1, 8);
    Rng rng = MakeRng(34);
    AddNoise(&s, &rng, 0.0f, 0.02f, 0.08f, BandPass(22050, 3000, 1.5f), 0.25f);  // the key turning
    AddClick(&s, &rng, 0.12f, 0.7f, 0.002f);
    AddMode(&s, 0.12f, 1450, 0.3f, 0.04f);
    AddClick(&s, &rng, 0.22f, 1.0f, 0.003f);  // the bolt
    AddMode(&s, 0.22f, 980, 0.4f, 0.06f);
    AddMode(&s, 0.22f, 2650, 0.2f, 0.03f);
    Normalise(&s, 0.8f);
    return s;
}

Sound PickupJingle(u32 seed) {
    Sound s = MakeSound(22050, 0.5f);
    Rng rng = MakeRng(seed);
    for (i32 k = 0; k < 4; k++) {
        f32 t = k * 0.06f + NextRange(&rng, 0, 0.02f);
        AddClick(&s, &rng, t, 0.4f, 0.001f);
        AddMode(&s, t, NextRange(&rng, 2500, 4200), 0.3f, 0.08f);
        AddMode(&s, t, NextRange(&rng, 5000, 6500), 0.15f, 0.05f);
    }
    Normalise(&s, 0.6f);
    return s;
}

Sound PickupSoft(u32 seed, f32 freq) {
    Sound s = MakeSound(22050, 0.35f);
    Rng rng = MakeRng(seed);
    AddNoise(&s, &rng, 0.0f, 0.01f, 0.06f, BandPass(22050, freq, 0.8f), 1.0f);
    AddMode(&s, 0.0f, freq / 8, 0.4f, 0.05f);
    Normalise(&s, 0.6f);
    return s;
}

Sound PickupPages() {
    Sound s = MakeSound(22050, 0.6f);
    Rng rng = MakeRng(41);
    for (i32 k = 0; k < 6; k++)
        AddNoise(&s, &rng, k * 0.07f, 0.01f, 0.03f, BandPass(22050, NextRange(&rng, 2500, 5000), 0.7f), 0.6f);
    AddMode(&s, 0.42f, 120, 0.5f, 0.05f);  // the cover closing
    Normalise(&s, 0.6f);
    return s;
}

Sound PickupGlass() {
    Sound s = MakeSound(44100, 0.6f);
    Rng rng = MakeRng(42);
    AddClick(&s, &rng, 0.0f, 0.5f, 0.0005f);
    AddMode(&s, 0.0f, 1780, 0.4f, 0.15f);
    AddMode(&s, 0.0f, 4320, 0.25f, 0.09f);
    AddMode(&s, 0.0f, 7150, 0.1f, 0.05f);
    AddNoise(&s, &rng, 0.08f, 0.02f, 0.1f, BandPass(44100, 900, 2.0f), 0.3f);  // liquid slosh
    Normalise(&s, 0.6f);
    return s;
}

}  // namespace

void BuildSounds(const BuildPaths& paths) {
    auto put = [&](const char* name, const Sound& s) { WriteWav(paths, std::string("sounds/") + name, s); };
    const char* materials[6] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};
    put("door_opening.wav", DoorOpening());
    put("door_closing.wav", DoorClosing());
    put("door_locked.wav", DoorLocked());
    put("door_unlock.wav", DoorUnlock());
    char name[64];
    for (i32 m = 0; m < 6; m++)
        for (i32 v = 0; v < 4; v++) {
            snprintf(name, sizeof name, "pl_step_%s%02d.wav", materials[m], v + 1);
            put(name, Step(m, v, false));
        }
    for (i32 m = 0; m < 6; m++) {
        snprintf(name, sizeof name, "pl_land_%s01.wav", materials[m]);
        put(name, Step(m, 0, true));
    }
    const f32 uh[3] = {640, 1190, 2390}, ah[3] = {760, 1250, 2600}, hm[3] = {400, 900, 2300};
    put("pl_hurt01.wav", Voice(0.38f, 240, 170, uh, 0.3f, 0.0f, 51));
    put("pl_death01.wav", Voice(1.3f, 210, 85, ah, 0.5f, 0.04f, 52));
    put("pl_mantle01.wav", Voice(0.28f, 135, 115, hm, 0.8f, 0.0f, 53));
    // One for each item of the definitions.
    put("pickup_key.wav", PickupJingle(61));
    put("pickup_coins.wav", PickupJingle(62));
    put("pickup_apple.wav", PickupSoft(63, 1200));
    put("pickup_book.wav", PickupPages());
    put("pickup_bottle.wav", PickupGlass());
}
