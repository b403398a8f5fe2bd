// The minidump writer, in the layout Linux crash reporters use.
//
// A minidump is a 32-byte header, a directory of streams (type, size, offset) and the
// streams themselves; every offset is 32-bit, so the file stays under 4 GiB (memory that
// would not fit is left out). Integers are little-endian and the records packed. Linux
// producers add streams of their own for /proc files (0x4767xxxx) and describe the
// crashing thread with the x86-64 CONTEXT record, the signal standing in for the
// exception code. Debuggers match modules to files by path and the GNU build id.
//
// Everything here runs inside a fatal-signal handler: no heap, no stdio, no locks; only
// system calls on static buffers. Memory is copied through /proc/self/mem so that a page
// that cannot be read gives zeros instead of a second fault.
#include "platform/sdl/crash_minidump.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum : u32 {
    kStreamThreadList = 3,
    kStreamModuleList = 4,
    kStreamMemoryList = 5,
    kStreamException = 6,
    kStreamSystemInfo = 7,
    kStreamMiscInfo = 15,
    kStreamLinuxCpuInfo = 0x47670003,
    kStreamLinuxProcStatus = 0x47670004,
    kStreamLinuxCmdLine = 0x47670006,
    kStreamLinuxEnviron = 0x47670007,
    kStreamLinuxAuxv = 0x47670008,
    kStreamLinuxMaps = 0x47670009,
};

constexpr u32 kMaxStreams = 16;
constexpr u32 kHeaderSize = 32;
constexpr u32 kContextSize = 1232;  // x86-64 CONTEXT
constexpr u32 kContextFlags = 0x0010000F;  // AMD64: control, integer, segments, floating point
constexpr u32 kMaxRegions = 8192;
constexpr u64 kFileLimit = 0xFFFFFFFFull - (64u << 20);  // room for what follows the memory

struct Location {
    u32 size;
    u32 rva;
};

struct Region {
    u64 start;
    u64 end;
    u64 offset;
    u32 pathAt;   // index into gMaps of the path (0 when none)
    u32 pathLength;
    char read;
    char exec;
    i32 dumped;   // its bytes are in the memory list
    u32 rva;
};

// Static storage: a signal handler must not allocate.
char gMaps[512 * 1024];
u32 gMapsLength;
Region gRegions[kMaxRegions];
u32 gRegionCount;
u8 gCopy[1 << 20];
u8 gScratch[64 * 1024];
u8 gContext[kContextSize];

int gFile = -1;
int gMemory = -1;
u64 gCursor;
u32 gStreamCount;
u8 gDirectory[kMaxStreams * 12];
i32 gFailed;

void Put16(u8* p, u16 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); }
void Put32(u8* p, u32 v) { for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i)); }
void Put64(u8* p, u64 v) { for (int i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i)); }

void Zero(void* p, u64 n) {
    u8* b = (u8*)p;
    for (u64 i = 0; i < n; i++) b[i] = 0;
}

void Copy(void* destination, const void* source, u64 n) {
    u8* d = (u8*)destination;
    const u8* s = (const u8*)source;
    for (u64 i = 0; i < n; i++) d[i] = s[i];
}

i32 Equal(const char* a, u32 length, const char* b) {
    u32 i = 0;
    for (; i < length && b[i]; i++)
        if (a[i] != b[i]) return 0;
    return i == length && b[i] == 0;
}

i32 WriteAt(u64 offset, const void* data, u64 size) {
    const u8* p = (const u8*)data;
    while (size > 0) {
        ssize_t n = pwrite(gFile, p, size, (off_t)offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            gFailed = 1;
            return 0;
        }
        p += n;
        offset += (u64)n;
        size -= (u64)n;
    }
    return 1;
}

// Appends at the cursor (kept 8-byte aligned) and returns where the data went.
Location Append(const void* data, u32 size) {
    Location at = {size, (u32)gCursor};
    WriteAt(gCursor, data, size);
    gCursor = (gCursor + size + 7) & ~(u64)7;
    return at;
}

void AddStream(u32 type, Location at) {
    if (gStreamCount >= kMaxStreams) return;
    u8* entry = gDirectory + gStreamCount * 12;
    Put32(entry, type);
    Put32(entry + 4, at.size);
    Put32(entry + 8, at.rva);
    gStreamCount++;
}

// Reads a whole /proc file into buffer (cut at capacity). Returns the bytes read.
u32 ReadProcFile(const char* path, void* buffer, u32 capacity) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    u32 total = 0;
    while (total < capacity) {
        ssize_t n = read(fd, (u8*)buffer + total, capacity - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += (u32)n;
    }
    close(fd);
    return total;
}

// Copies a /proc file into the dump as a stream of its own.
void AddProcFileStream(u32 type, const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    Location at = {0, (u32)gCursor};
    for (;;) {
        ssize_t n = read(fd, gScratch, sizeof gScratch);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        WriteAt(gCursor + at.size, gScratch, (u64)n);
        at.size += (u32)n;
    }
    close(fd);
    gCursor = (gCursor + at.size + 7) & ~(u64)7;
    AddStream(type, at);
}

// Reads process memory; bytes that cannot be read come back as zeros. Returns 1 when
// everything was readable.
i32 ReadMemory(u64 address, void* destination, u64 size) {
    u8* d = (u8*)destination;
    u64 done = 0;
    while (done < size) {
        ssize_t n = -1;
        if (gMemory >= 0) n = pread(gMemory, d + done, size - done, (off_t)(address + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Zero(d + done, size - done);
            return 0;
        }
        done += (u64)n;
    }
    return 1;
}

u64 ParseHex(const char* text, u32* at, u32 end) {
    u64 v = 0;
    while (*at < end) {
        char c = text[*at];
        u32 digit;
        if (c >= '0' && c <= '9') digit = (u32)(c - '0');
        else if (c >= 'a' && c <= 'f') digit = (u32)(c - 'a' + 10);
        else break;
        v = v * 16 + digit;
        (*at)++;
    }
    return v;
}

void SkipTo(const char* text, u32* at, u32 end, char c) {
    while (*at < end && text[*at] != c) (*at)++;
}

// Parses /proc/self/maps: "start-end perms offset dev inode   path".
void ParseMaps(void) {
    gRegionCount = 0;
    u32 at = 0;
    while (at < gMapsLength && gRegionCount < kMaxRegions) {
        u32 lineEnd = at;
        SkipTo(gMaps, &lineEnd, gMapsLength, '\n');
        Region* r = &gRegions[gRegionCount];
        Zero(r, sizeof *r);
        u32 p = at;
        r->start = ParseHex(gMaps, &p, lineEnd);
        p++;  // '-'
        r->end = ParseHex(gMaps, &p, lineEnd);
        p++;  // ' '
        if (p + 4 <= lineEnd) {
            r->read = gMaps[p];
            r->exec = gMaps[p + 2];
        }
        p += 5;
        r->offset = ParseHex(gMaps, &p, lineEnd);
        // Skip the device and the inode, then the padding before the path.
        for (int field = 0; field < 2; field++) {
            while (p < lineEnd && gMaps[p] == ' ') p++;
            while (p < lineEnd && gMaps[p] != ' ') p++;
        }
        while (p < lineEnd && gMaps[p] == ' ') p++;
        if (p < lineEnd) {
            r->pathAt = p;
            r->pathLength = lineEnd - p;
        }
        if (r->end > r->start) gRegionCount++;
        at = lineEnd + 1;
    }
}

i32 SamePath(const Region* a, const Region* b) {
    if (a->pathLength != b->pathLength || a->pathLength == 0) return 0;
    for (u32 i = 0; i < a->pathLength; i++)
        if (gMaps[a->pathAt + i] != gMaps[b->pathAt + i]) return 0;
    return 1;
}

i32 Dumpable(const Region* r) {
    if (r->read != 'r') return 0;
    const char* path = gMaps + r->pathAt;
    // The kernel's own pages: not process memory, and vsyscall is not even readable.
    if (r->pathLength && (Equal(path, r->pathLength, "[vvar]") || Equal(path, r->pathLength, "[vsyscall]")))
        return 0;
    return 1;
}

void WriteMemoryRegions(void) {
    for (u32 i = 0; i < gRegionCount; i++) {
        Region* r = &gRegions[i];
        if (!Dumpable(r)) continue;
        u64 size = r->end - r->start;
        if (gCursor + size > kFileLimit) continue;
        r->rva = (u32)gCursor;
        for (u64 done = 0; done < size;) {
            u64 chunk = size - done < sizeof gCopy ? size - done : sizeof gCopy;
            ReadMemory(r->start + done, gCopy, chunk);
            if (!WriteAt(gCursor + done, gCopy, chunk)) return;
            done += chunk;
        }
        gCursor = (gCursor + size + 7) & ~(u64)7;
        r->dumped = 1;
    }
}

Location WriteMemoryList(void) {
    u32 count = 0;
    for (u32 i = 0; i < gRegionCount; i++) count += gRegions[i].dumped != 0;
    Location at = {4 + count * 16, (u32)gCursor};
    u8 record[16];
    Put32(record, count);
    WriteAt(gCursor, record, 4);
    u64 offset = gCursor + 4;
    for (u32 i = 0; i < gRegionCount; i++) {
        const Region* r = &gRegions[i];
        if (!r->dumped) continue;
        Put64(record, r->start);
        Put32(record + 8, (u32)(r->end - r->start));
        Put32(record + 12, r->rva);
        WriteAt(offset, record, 16);
        offset += 16;
    }
    gCursor = (offset + 7) & ~(u64)7;
    return at;
}

// The x86-64 CONTEXT record from the signal's machine context.
void FillContext(const ucontext_t* uc) {
    Zero(gContext, sizeof gContext);
    const greg_t* g = uc->uc_mcontext.gregs;
    Put32(gContext + 0x30, kContextFlags);
    u64 segments = (u64)g[REG_CSGSFS];
    Put16(gContext + 0x38, (u16)segments);          // cs
    Put16(gContext + 0x40, (u16)(segments >> 16));  // gs
    Put16(gContext + 0x3E, (u16)(segments >> 32));  // fs
    Put16(gContext + 0x42, (u16)(segments >> 48));  // ss
    Put32(gContext + 0x44, (u32)g[REG_EFL]);
    static const int kOrder[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                   REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                   REG_R12, REG_R13, REG_R14, REG_R15};
    for (int i = 0; i < 16; i++) Put64(gContext + 0x78 + 8 * i, (u64)g[kOrder[i]]);
    Put64(gContext + 0xF8, (u64)g[REG_RIP]);
    if (uc->uc_mcontext.fpregs) {
        // The kernel's floating-point save area is the FXSAVE image CONTEXT embeds.
        Copy(gContext + 0x100, uc->uc_mcontext.fpregs, 512);
        Put32(gContext + 0x34, uc->uc_mcontext.fpregs->mxcsr);
    }
}

Location WriteString(const char* text, u32 length) {
    // Length in bytes of UTF-16 without the terminator, then the characters and a NUL.
    u32 at = (u32)gCursor;
    u8 unit[4];
    Put32(unit, length * 2);
    WriteAt(gCursor, unit, 4);
    u64 offset = gCursor + 4;
    for (u32 i = 0; i < length; i++) {
        Put16(unit, (u8)text[i]);
        WriteAt(offset, unit, 2);
        offset += 2;
    }
    Put16(unit, 0);
    WriteAt(offset, unit, 2);
    offset += 2;
    gCursor = (offset + 7) & ~(u64)7;
    Location result = {(u32)(offset - at), at};
    return result;
}

// The GNU build id of the ELF image mapped at base, as a "BpEL" record; size 0 if none.
Location WriteBuildId(u64 base) {
    Location none = {0, 0};
    Elf64_Ehdr header;
    if (!ReadMemory(base, &header, sizeof header)) return none;
    if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 ||
        header.e_ident[EI_MAG2] != ELFMAG2 || header.e_ident[EI_MAG3] != ELFMAG3 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return none;
    Elf64_Phdr phdrs[64];
    u32 count = header.e_phnum < 64 ? header.e_phnum : 64;
    if (!ReadMemory(base + header.e_phoff, phdrs, count * sizeof(Elf64_Phdr))) return none;
    u64 firstLoad = ~(u64)0;
    for (u32 i = 0; i < count; i++)
        if (phdrs[i].p_type == PT_LOAD && phdrs[i].p_vaddr < firstLoad) firstLoad = phdrs[i].p_vaddr;
    if (firstLoad == ~(u64)0) return none;
    u64 bias = base - (firstLoad & ~(u64)0xFFF);
    for (u32 i = 0; i < count; i++) {
        if (phdrs[i].p_type != PT_NOTE) continue;
        u64 size = phdrs[i].p_memsz < sizeof gScratch ? phdrs[i].p_memsz : sizeof gScratch;
        if (!ReadMemory(bias + phdrs[i].p_vaddr, gScratch, size)) continue;
        u64 at = 0;
        while (at + 12 <= size) {
            u32 nameSize = *(u32*)(gScratch + at);
            u32 descSize = *(u32*)(gScratch + at + 4);
            u32 type = *(u32*)(gScratch + at + 8);
            u64 name = at + 12;
            u64 desc = name + ((nameSize + 3) & ~3u);
            u64 next = desc + ((descSize + 3) & ~3u);
            if (next > size) break;
            if (type == NT_GNU_BUILD_ID && nameSize == 4 && gScratch[name] == 'G' && gScratch[name + 1] == 'N' &&
                gScratch[name + 2] == 'U' && descSize > 0 && descSize <= 64) {
                u8 record[68];
                Put32(record, 0x4C457042);  // "BpEL"
                Copy(record + 4, gScratch + desc, descSize);
                return Append(record, 4 + descSize);
            }
            at = next;
        }
    }
    return none;
}

Location WriteModuleList(void) {
    // One module per mapped ELF file: from its mapping at file offset 0 to the end of its
    // last consecutive mapping.
    static u8 modules[1024 * 108];
    u32 count = 0;
    for (u32 i = 0; i < gRegionCount && count < 1024; i++) {
        const Region* r = &gRegions[i];
        if (r->offset != 0 || r->pathLength == 0 || gMaps[r->pathAt] != '/' || r->read != 'r') continue;
        u8 magic[4];
        if (!ReadMemory(r->start, magic, 4) || magic[0] != 0x7F || magic[1] != 'E' || magic[2] != 'L' ||
            magic[3] != 'F')
            continue;
        u64 end = r->end;
        for (u32 j = i + 1; j < gRegionCount; j++) {
            if (SamePath(&gRegions[j], r)) end = gRegions[j].end;
            else if (gRegions[j].pathLength != 0) break;  // anonymous gaps (.bss) may sit between
        }
        u8* m = modules + count * 108;
        Zero(m, 108);
        Put64(m, r->start);
        Put32(m + 8, (u32)(end - r->start));
        Location name = WriteString(gMaps + r->pathAt, r->pathLength);
        Put32(m + 20, name.rva);
        Put32(m + 24, 0xFEEF04BD);  // version information: signature and structure version
        Put32(m + 28, 0x00010000);
        Location cv = WriteBuildId(r->start);
        Put32(m + 76, cv.size);
        Put32(m + 80, cv.rva);
        count++;
    }
    u8 header[4];
    Put32(header, count);
    Location at = Append(header, 4);
    // The records must follow the count directly.
    WriteAt(at.rva + 4, modules, (u64)count * 108);
    at.size = 4 + count * 108;
    gCursor = (at.rva + at.size + 7) & ~(u64)7;
    return at;
}

Location WriteThreadList(u32 tid, u64 stackPointer, Location context) {
    // The stack: the dumped mapping that holds the stack pointer, from just below it (the
    // red zone) to the mapping's end; its bytes are already in the memory list.
    u64 stackStart = 0, stackSize = 0;
    u32 stackRva = 0;
    for (u32 i = 0; i < gRegionCount; i++) {
        const Region* r = &gRegions[i];
        if (!r->dumped || stackPointer < r->start || stackPointer >= r->end) continue;
        stackStart = stackPointer - 128 >= r->start ? stackPointer - 128 : r->start;
        stackStart &= ~(u64)15;
        if (stackStart < r->start) stackStart = r->start;
        stackSize = r->end - stackStart;
        stackRva = r->rva + (u32)(stackStart - r->start);
    }
    u8 list[4 + 48];
    Zero(list, sizeof list);
    Put32(list, 1);
    u8* t = list + 4;
    Put32(t, tid);
    Put64(t + 24, stackStart);
    Put32(t + 32, (u32)stackSize);
    Put32(t + 36, stackRva);
    Put32(t + 40, context.size);
    Put32(t + 44, context.rva);
    return Append(list, sizeof list);
}

}  // namespace

i32 WriteMinidump(int file, int signalNumber, const siginfo_t* info, const ucontext_t* context) {
    gFile = file;
    if (gFile < 0) return 0;
    gMemory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    gStreamCount = 0;
    gFailed = 0;
    gCursor = (kHeaderSize + kMaxStreams * 12 + 15) & ~(u64)15;
    u32 tid = (u32)syscall(SYS_gettid);
    u32 pid = (u32)getpid();

    gMapsLength = ReadProcFile("/proc/self/maps", gMaps, sizeof gMaps);
    ParseMaps();

    // System information: x86-64 Linux, with an empty service-pack text.
    Location csd = WriteString("", 0);
    u8 system[56];
    Zero(system, sizeof system);
    Put16(system, 9);  // AMD64
    Put32(system + 20, 0x8201);  // Linux
    Put32(system + 24, csd.rva);
    AddStream(kStreamSystemInfo, Append(system, sizeof system));

    u8 misc[24];
    Zero(misc, sizeof misc);
    Put32(misc, sizeof misc);
    Put32(misc + 4, 1);  // the process id is valid
    Put32(misc + 8, pid);
    AddStream(kStreamMiscInfo, Append(misc, sizeof misc));

    AddStream(kStreamLinuxMaps, Append(gMaps, gMapsLength));
    AddProcFileStream(kStreamLinuxProcStatus, "/proc/self/status");
    AddProcFileStream(kStreamLinuxCmdLine, "/proc/self/cmdline");
    AddProcFileStream(kStreamLinuxEnviron, "/proc/self/environ");
    AddProcFileStream(kStreamLinuxAuxv, "/proc/self/auxv");
    AddProcFileStream(kStreamLinuxCpuInfo, "/proc/cpuinfo");

    FillContext(context);
    Location contextAt = Append(gContext, sizeof gContext);

    // Exception: the signal as the code, si_code as the flags, the faulting address.
    u8 exception[168];
    Zero(exception, sizeof exception);
    Put32(exception, tid);
    Put32(exception + 8, (u32)signalNumber);
    Put32(exception + 12, info ? (u32)info->si_code : 0);
    Put64(exception + 24, info ? (u64)(uintptr_t)info->si_addr : 0);
    Put32(exception + 160, contextAt.size);
    Put32(exception + 164, contextAt.rva);
    AddStream(kStreamException, Append(exception, sizeof exception));

    AddStream(kStreamModuleList, WriteModuleList());
    WriteMemoryRegions();
    Location memoryList = WriteMemoryList();
    u64 stackPointer = (u64)context->uc_mcontext.gregs[REG_RSP];
    AddStream(kStreamThreadList, WriteThreadList(tid, stackPointer, contextAt));
    AddStream(kStreamMemoryList, memoryList);

    u8 header[kHeaderSize];
    Zero(header, sizeof header);
    Put32(header, 0x504D444D);  // "MDMP"
    Put32(header + 4, 0xA793);  // format version
    Put32(header + 8, gStreamCount);
    Put32(header + 12, kHeaderSize);
    WriteAt(0, header, sizeof header);
    WriteAt(kHeaderSize, gDirectory, gStreamCount * 12);

    if (gMemory >= 0) close(gMemory);
    gFile = -1;
    gMemory = -1;
    return !gFailed;
}
