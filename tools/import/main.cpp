// gloamwick-import: glTF 2.0 models and characters into a game data directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gltf_level.h"

// Turns the command line into one import call, then turns its result into output and an exit
// status. Each argument is looked up in a table of options whose setters write into one Settings
// object; whatever is not an option fills two positional slots, the input first and the data
// directory second. Once parsing is done the settings go to ImportLevel or ImportGltf, and both
// fill the same ImportResult. Warnings and errors go to stderr and the written paths to stdout, so
// a script can read the list of files undisturbed.
static const char kHelp[] =
    "Usage: gloamwick-import [OPTIONS] INPUT.gltf|INPUT.glb DATA_DIR\n"
    "       gloamwick-import --level [--base DIR] [--overwrite] LEVEL.glb DATA_DIR\n"
    "\n"
    "Writes every mesh of the glTF 2.0 file's scene as a model of the game into\n"
    "DATA_DIR/models/ (NAME_OBJECT.mdl, one per named object) with each material's\n"
    "base colour as a PNG in DATA_DIR/textures/ (NAME_MATERIAL.png). DATA_DIR is\n"
    "made when missing. Nothing is written unless everything could be.\n"
    "\n"
    "Options:\n"
    "  --character NAME  the file is one character: its skinned meshes (and meshes hung\n"
    "                on their joints) become models/NAME.mdl with the skin's weights,\n"
    "                each animation animations/NAME_ANIMATION.anm (resampled at 30 keys\n"
    "                per second), and animations/NAME_idle.anm is the one named idle\n"
    "                (else the first; else the character standing still). Its *_collider\n"
    "                objects are its collider; without any, it is as solid as drawn.\n"
    "                In scene.xml:\n"
    "                <actor model=\"NAME.mdl\" animation=\"NAME_idle.anm\" .../>\n"
    "  --name NAME   base of the written names (default: the input's file name)\n"
    "  --merge       one model, NAME.mdl, of the whole scene instead of one per object\n"
    "  --scale S     multiply every position by S (default 1: a glTF metre is a world unit)\n"
    "  --overwrite   replace files of the same names instead of refusing\n"
    "  --quiet       print no warnings\n"
    "  --help        show this text\n"
    "\n"
    "Objects (nodes, or their meshes) named *_collider become the collider of the\n"
    "model of the same name without the suffix, with the ground material in their\n"
    "extras.material (stone, ground, wood, metal, carpet, ceramic; default stone);\n"
    "*_occluder objects become its occluder. extras \"collider\": true or\n"
    "\"occluder\": true do the same for any name. Every other object is drawn, not solid.\n"
    "\n"
    "Levels (--level): the file is a whole level and DATA_DIR becomes the game's data\n"
    "directory (scene.xml, world.bsp, defs.xml, models/, textures/), by node names:\n"
    "  area:NAME            a convex mesh (a box) is a room's volume; the first area\n"
    "                       is the outdoors holding the rest; areas below an area nest\n"
    "  portal:A:B           a quad mesh, the opening between areas A and B\n"
    "                       (extras.closed: true blocks the view through it)\n"
    "  door:NAME[:LOCK]     a door (extras.lock: the lock its key opens)\n"
    "  item:KEY             a pickup; the item's extras: name, sound, type \"key\", lock\n"
    "  actor:NAME           a character: a skinned mesh below it is imported as\n"
    "                       --character NAME would (the scene plays NAME_idle.anm);\n"
    "                       or extras.model and extras.animation name files of --base;\n"
    "                       extras.dialogue (default NAME.dlg) names its dialogue\n"
    "  object:NAME          a movable object; any other mesh is a fixed prop\n"
    "  start                the player's start (a node, or a camera looking along -z)\n"
    "  KHR_lights_punctual  lights; extras radius, brightness, shadow, flare, flicker\n"
    "Colliders and occluders below a door, item, actor or prop belong to its model;\n"
    "a material's extras.texture names the game texture file it becomes (flags and all).\n"
    "  --base DIR    copy fonts/, sounds/, dialogues/, animations/, the sky and corona\n"
    "                textures and the models the actors name (with their textures)\n"
    "                from the data directory DIR\n"
    "\n"
    "Exit status: 0 imported, 1 refused (the reason names file, object and cause), 2 usage.\n";

// Both kinds of import have their options here because --level may stand anywhere among the
// arguments, so the choice is known only after the last one. --base writes straight into level;
// the input, data directory and overwrite flag are kept in options and copied over by main.
struct Settings {
    ImportOptions options;
    LevelOptions level;
    bool isLevel = false;
    bool quiet = false;
};

// One line per option: its name, whether it takes a value, and what it sets. A setter
// returns 0 when the value is refused.
struct OptionRow {
    const char* name;
    bool takesValue;
    // A plain function pointer, so a lambda in the table must capture nothing. value is null for
    // rows whose takesValue is false, and their setters must not read it.
    int (*set)(Settings* s, const char* value);
};

// The number must use up the whole text: "2.5" leaves end on the terminator and is accepted,
// "2.5x" leaves it on the x and is refused, and an empty text leaves end equal to value and is
// refused too. Only the form is judged here, not the range.
static int SetScale(Settings* s, const char* value) {
    char* end = nullptr;
    s->options.scale = strtof(value, &end);
    return end && end != value && !*end;
}

// A new option needs a row here and its text in kHelp, which is not built from this table. The
// one-line setters use the comma operator to store the value and yield 1, so they accept whatever
// they get.
static const OptionRow kOptions[] = {
    {"--character", true,
     [](Settings* s, const char* v) {
         s->options.character = v;
         return *v ? 1 : 0;
     }},
    {"--level", false, [](Settings* s, const char*) { return (s->isLevel = true, 1); }},
    {"--base", true,
     [](Settings* s, const char* v) {
         s->level.base = v;
         return *v ? 1 : 0;
     }},
    {"--name", true, [](Settings* s, const char* v) { return (s->options.name = v, 1); }},
    {"--merge", false, [](Settings* s, const char*) { return (s->options.merge = true, 1); }},
    {"--scale", true, SetScale},
    {"--overwrite", false, [](Settings* s, const char*) { return (s->options.overwrite = true, 1); }},
    {"--quiet", false, [](Settings* s, const char*) { return (s->quiet = true, 1); }},
};

int main(int argc, char** argv) {
    Settings settings;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Help is tested before the table and ends the run at once, but only when the loop reaches
        // it: a bad argument further left is reported first, and in "--name --help" the word is
        // taken as the name.
        if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            fputs(kHelp, stdout);
            return 0;
        }
        const OptionRow* row = nullptr;
        // Names must match exactly, so a value has to be an argument of its own: "--scale 2" is
        // found, while "--scale=2" ends up as an unknown option.
        for (const OptionRow& r : kOptions)
            if (!strcmp(a, r.name)) row = &r;
        if (row) {
            // This has to come before the setter call, which steps to the next argument without
            // looking at argc.
            if (row->takesValue && i + 1 >= argc) {
                fprintf(stderr, "gloamwick-import: %s needs a value (see --help)\n", a);
                return 2;
            }
            // The increment consumes the value, so the loop does not see it again as an argument,
            // and a value such as "-1" is not mistaken for an option. It also leaves argv[i] on
            // the value for the message below.
            if (!row->set(&settings, row->takesValue ? argv[++i] : nullptr)) {
                fprintf(stderr, "gloamwick-import: %s %s is not a valid value (see --help)\n", a, argv[i]);
                return 2;
            }
        } else if (a[0] == '-' && a[1]) {
            // A lone "-" does not come here, since it has no second character; it counts as a
            // positional argument.
            fprintf(stderr, "gloamwick-import: unknown option %s (see --help)\n", a);
            return 2;
        } else if (count < 2) {
            positional[count++] = a;
        } else {
            fprintf(stderr, "gloamwick-import: too many arguments (see --help)\n");
            return 2;
        }
    }
    // A third positional argument has already ended the run, so this catches none or one.
    if (count != 2) {
        fprintf(stderr, "gloamwick-import: needs INPUT and DATA_DIR (see --help)\n");
        return 2;
    }
    ImportOptions& options = settings.options;
    options.input = positional[0];
    options.dataDir = positional[1];
    ImportResult result;
    int ok = 0;
    if (settings.isLevel) {
        settings.level.input = options.input;
        settings.level.dataDir = options.dataDir;
        settings.level.overwrite = options.overwrite;
        ok = ImportLevel(settings.level, &result);
    } else {
        ok = ImportGltf(options, &result);
    }
    // Warnings are printed before the result is tested, so a refused import shows them as well.
    // --quiet silences these but not the error.
    if (!settings.quiet)
        for (const std::string& w : result.warnings) fprintf(stderr, "warning: %s\n", w.c_str());
    if (!ok) {
        fprintf(stderr, "error: %s\nNothing was written.\n", result.error.c_str());
        return 1;
    }
    // The entries are relative to the data directory: with DATA_DIR "data", "models/a.mdl" is
    // printed as data/models/a.mdl.
    for (const std::string& w : result.written) printf("%s/%s\n", options.dataDir.c_str(), w.c_str());
    return 0;
}
