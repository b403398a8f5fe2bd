// The window's message queue: a ring of posted messages plus the quit and paint flags.
#include "platform/common/message_queue.h"

// Posted messages wait in a fixed ring, head marking the oldest and count the number held. Quit
// and paint are flags outside it, so they take no room but wait until the ring is empty.
static const i32 kCapacity = (i32)(sizeof(MessageQueue::items) / sizeof(PlatformMessage));

i32 QueuePush(MessageQueue* queue, u32 message, u64 wParam, i64 lParam) {
    if (queue->count >= kCapacity) return 0;
    // With head 1023 and count 1, the slot is 1024 % 1024 = 0.
    PlatformMessage* slot = &queue->items[(queue->head + queue->count) % kCapacity];
    slot->message = message;
    slot->wParam = wParam;
    slot->lParam = lParam;
    queue->count++;
    return 1;
}

i32 QueueSpace(const MessageQueue* queue) { return kCapacity - queue->count; }

i32 QueueTake(MessageQueue* queue, i32 windowExists, PlatformMessage* message) {
    if (queue->count > 0) {
        *message = queue->items[queue->head];
        queue->head = (queue->head + 1) % kCapacity;
        queue->count--;
        return 1;
    }
    if (queue->quitPosted) {
        queue->quitPosted = 0;
        *message = PlatformMessage{WM_QUIT, (u64)(i64)queue->quitCode, 0};
        return 1;
    }
    // Without a window the request stays pending for a later call.
    if (queue->paintPending && windowExists) {
        queue->paintPending = 0;
        *message = PlatformMessage{WM_PAINT, 0, 0};
        return 1;
    }
    return 0;
}

// Must keep the same conditions as QueueTake.
i32 QueueHasMessage(const MessageQueue* queue, i32 windowExists) {
    return queue->count > 0 || queue->quitPosted || (queue->paintPending && windowExists);
}
