// The window's message queue, shared by both backends: posted input in order, then the
// quit message, then one paint for any number of repaint requests (Windows' order).
#pragma once

#include "platform/platform.h"

struct MessageQueue {
    PlatformMessage items[1024];
    i32 head;
    i32 count;
    i32 quitPosted;
    i32 quitCode;
    i32 paintPending;
};

// Appends a message; returns 0 (dropping it) when the queue is full.
i32 QueuePush(MessageQueue* queue, u32 message, u64 wParam, i64 lParam);

// Room left for pushes.
i32 QueueSpace(const MessageQueue* queue);

// Takes the next message: queued input, else WM_QUIT if posted, else WM_PAINT if a
// repaint is pending and a window exists to paint. Returns 0 when there is none.
i32 QueueTake(MessageQueue* queue, i32 windowExists, PlatformMessage* message);

// Whether QueueTake would return a message now.
i32 QueueHasMessage(const MessageQueue* queue, i32 windowExists);
