// The worker pool: a job handed to the workers through one word, spin a little, then sleep.
//
// A job lives in one of a few slots, taken in turn. RunOnWorkers fills the next slot, then
// publishes the job by storing one word: the job's number and how many workers take part,
// together. A worker that finished a job watches the word for a short while, which catches
// the next job of the same frame without a system call, then sleeps on a word of its own
// (std::atomic wait: a futex on Linux). The sleepers are woken as a tree: the caller wakes
// workers 0 and 1, and worker i, once it sees the job, wakes 2i + 2 and 2i + 3, each only if
// it takes part and sleeps, so that the caller makes two system calls at most, not one a
// worker, and the workers are all up after a few wake-ups' time.
//
// The caller waits for the job's items, not for its workers: the items are handed out by
// the slot's counter and counted as they finish, so a worker the system has not run yet
// (the machine is busy, or it is still waking) holds nobody up; when it comes it finds the
// items taken. A worker holds the slot (a count of holders) while it takes items, and checks
// after taking hold that the slot still carries its job, so that a late worker never takes an
// item of a later job; the caller refills a slot only when nobody holds it. The words sit on
// cache lines of their own, as every thread reads them and writing one would otherwise move
// its neighbours too.
#include "base/workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The job word: the job's number above, the workers taking part in its low bits.
constexpr u32 kActiveBits = 7;
static_assert(kMaxWorkers < (1 << kActiveBits), "the worker count fits the job word");
constexpr u32 kStopWord = 0xFFFFFFFFu;
constexpr u32 kNoJob = 0xFFFFFFFFu;
constexpr i32 kSlots = 4;

// How long a thread watches a word before it sleeps. A frame's jobs follow one another
// within a few tens of microseconds when the work between them is short; a wake from sleep
// costs about as much, and an idle game spends this once a job on every worker.
constexpr i64 kWorkerSpinNs = 5000;
constexpr i64 kCallerSpinNs = 20000;

struct alignas(64) JobSlot {
    std::atomic<u32> number;  // the job it carries (kNoJob while being filled)
    std::atomic<i32> holders;
    void (*work)(void* context, i32 index);
    void* context;
    i32 count;
    alignas(64) std::atomic<i32> next;  // the next item to take
    alignas(64) std::atomic<i32> done;  // items finished
};

// Sleeping on a word. On Linux std::atomic wait is a futex on the word itself. Elsewhere
// the standard library of our compilers builds it from a shared table of condition
// variables that can lose a wake-up (seen as a worker that never woke under Windows), so
// there each word has its own mutex and condition variable: the waiter checks the word
// under the lock, and the waker changes the word first and passes through the lock before
// it notifies, so the wake-up cannot fall between the check and the wait.
#if defined(__linux__)
constexpr bool kFutexWait = true;
#else
constexpr bool kFutexWait = false;
#endif

struct Sleeper {
    std::mutex lock;
    std::condition_variable woken;
};

// Returns once word no longer holds value (or spuriously; callers look again).
template <typename T>
void SleepWhile(std::atomic<T>& word, T value, Sleeper* sleeper) {
    if constexpr (kFutexWait) {
        word.wait(value, std::memory_order_seq_cst);
        return;
    }
    std::unique_lock<std::mutex> hold(sleeper->lock);
    while (word.load(std::memory_order_seq_cst) == value) sleeper->woken.wait(hold);
}

// Wakes the thread sleeping on word, which the caller has just changed.
template <typename T>
void WakeSleeper(std::atomic<T>& word, Sleeper* sleeper) {
    if constexpr (kFutexWait) {
        word.notify_all();
        return;
    }
    { std::lock_guard<std::mutex> pass(sleeper->lock); }
    sleeper->woken.notify_all();
}

struct alignas(64) PaddedWord {
    std::atomic<u32> value;
    Sleeper sleeper;
};

struct WorkerPool {
    PaddedWord job;      // the job word (kStopWord: workers return)
    PaddedWord asleep[kMaxWorkers];  // 1: the worker sleeps on it, or is about to
    PaddedWord callerAsleep;
    JobSlot slots[kSlots];
    u32 number;   // the last job's number
    i32 workers;  // started so far
    std::thread threads[kMaxWorkers];
};

// Heap-held so that no destructor runs under waiting workers at exit.
WorkerPool* Pool;

inline void Relax(void) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Watches word while it holds seen, for at most spinNs; returns its value then.
template <typename T>
T SpinWhile(const std::atomic<T>& word, T seen, i64 spinNs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (i32 i = 0; i < 64; i++) {
            T now = word.load(std::memory_order_acquire);
            if (now != seen) return now;
            Relax();
        }
        if (std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() >=
            spinNs)
            return seen;
    }
}

u32 JobNumber(u32 word) { return word >> kActiveBits; }
i32 JobWorkers(u32 word) { return (i32)(word & ((1u << kActiveBits) - 1)); }

void WakeWorker(WorkerPool* pool, i32 index) {
    std::atomic<u32>& asleep = pool->asleep[index].value;
    if (asleep.load(std::memory_order_seq_cst) && asleep.exchange(0, std::memory_order_seq_cst))
        WakeSleeper(asleep, &pool->asleep[index].sleeper);
}

// Wakes the two workers below first in the tree, those of them that take part.
void WakeBranch(WorkerPool* pool, i32 first, i32 workers) {
    for (i32 i = first; i < first + 2 && i < workers; i++) WakeWorker(pool, i);
}

// Takes items of job number until none is left, if the slot still carries it.
void TakeItems(WorkerPool* pool, JobSlot* slot, u32 number) {
    slot->holders.fetch_add(1, std::memory_order_seq_cst);
    if (slot->number.load(std::memory_order_seq_cst) == number) {
        for (;;) {
            i32 index = slot->next.fetch_add(1, std::memory_order_relaxed);
            if (index >= slot->count) break;
            slot->work(slot->context, index);
            if (slot->done.fetch_add(1, std::memory_order_seq_cst) + 1 == slot->count &&
                pool->callerAsleep.value.load(std::memory_order_seq_cst))
                WakeSleeper(slot->done, &pool->callerAsleep.sleeper);
        }
    }
    slot->holders.fetch_sub(1, std::memory_order_release);
}

void WorkerMain(WorkerPool* pool, i32 index, u32 seen) {
    for (;;) {
        u32 word = SpinWhile(pool->job.value, seen, kWorkerSpinNs);
        if (word == seen) {
            // Asleep first, then the word looked at again: the caller stores the word, then
            // looks at this, so one of the two sees the other.
            std::atomic<u32>& asleep = pool->asleep[index].value;
            asleep.store(1, std::memory_order_seq_cst);
            if (pool->job.value.load(std::memory_order_seq_cst) == seen)
                while (asleep.load(std::memory_order_seq_cst)) SleepWhile(asleep, 1u, &pool->asleep[index].sleeper);
            asleep.store(0, std::memory_order_relaxed);
            continue;
        }
        if (word == kStopWord) return;
        seen = word;
        if (JobWorkers(word) <= index) continue;  // not in this job
        WakeBranch(pool, 2 * index + 2, JobWorkers(word));
        const u32 number = JobNumber(word);
        TakeItems(pool, &pool->slots[number % kSlots], number);
    }
}

}  // namespace

void RunOnWorkers(void (*work)(void* context, i32 index), void* context, i32 count, i32 threads) {
    if (count <= 0) return;
    if (threads > count) threads = count;
    if (threads > kMaxWorkers) threads = kMaxWorkers;
    if (threads <= 1) {
        for (i32 i = 0; i < count; i++) work(context, i);
        return;
    }
    if (!Pool) {
        Pool = new WorkerPool();
        Pool->job.value.store(0);
        for (JobSlot& s : Pool->slots) s.number.store(kNoJob);
    }
    WorkerPool* pool = Pool;
    const u32 last = pool->job.value.load(std::memory_order_relaxed);
    while (pool->workers < threads - 1) {
        pool->threads[pool->workers] = std::thread(WorkerMain, pool, pool->workers, last);
        pool->workers++;
    }
    // The job number fills the word above the worker count and never makes the stop word
    // (no job has kMaxWorkers or more workers) nor the last word.
    const u32 number = (pool->number + 1) & (0xFFFFFFFFu >> kActiveBits);
    pool->number = number;
    JobSlot* slot = &pool->slots[number % kSlots];
    // Marked empty first: a worker that takes hold of it from now on sees that it does not
    // carry its job; one that took hold before is waited for (one still at a job kSlots back).
    slot->number.store(kNoJob, std::memory_order_seq_cst);
    while (slot->holders.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    slot->work = work;
    slot->context = context;
    slot->count = count;
    slot->next.store(0, std::memory_order_relaxed);
    slot->done.store(0, std::memory_order_relaxed);
    slot->number.store(number, std::memory_order_seq_cst);
    pool->job.value.store((number << kActiveBits) | (u32)(threads - 1), std::memory_order_seq_cst);
    WakeBranch(pool, 0, threads - 1);

    TakeItems(pool, slot, number);
    i32 done = slot->done.load(std::memory_order_acquire);
    if (done != count) done = SpinWhile(slot->done, done, kCallerSpinNs);
    while (done != count) {
        done = SpinWhile(slot->done, done, kCallerSpinNs);
        if (done == count) break;
        pool->callerAsleep.value.store(1, std::memory_order_seq_cst);
        done = slot->done.load(std::memory_order_seq_cst);
        if (done != count) SleepWhile(slot->done, done, &pool->callerAsleep.sleeper);
        pool->callerAsleep.value.store(0, std::memory_order_relaxed);
        done = slot->done.load(std::memory_order_acquire);
    }
}

void StopWorkers(void) {
    WorkerPool* pool = Pool;
    if (!pool) return;
    pool->job.value.store(kStopWord, std::memory_order_seq_cst);
    for (i32 i = 0; i < pool->workers; i++) WakeWorker(pool, i);
    for (i32 i = 0; i < pool->workers; i++) pool->threads[i].join();
    Pool = nullptr;
    delete pool;
}

i32 HardwareThreads(void) { return (i32)std::thread::hardware_concurrency(); }
