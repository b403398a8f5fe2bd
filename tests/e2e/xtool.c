/* What the end-to-end tests ask of an X window that xdotool cannot do.
     gw_xtool close WINDOW-ID        asks it to close as a window manager's close button
                                     does (a WM_DELETE_WINDOW client message)
     gw_xtool pixels WINDOW-ID N     reads its contents and prints
                                     "size WxH colours C mixed-blocks M": C distinct
                                     colours, M of the NxN blocks (from the top left) that
                                     are not one colour (0 for a picture stretched N times
                                     with nearest sampling)
     gw_xtool stretch WINDOW-ID W H  reads its contents, taken as a W x H picture stretched
                                     with nearest sampling to the window's size, and prints
                                     "size WxH colours C mismatched M": C distinct
                                     colours, M window pixels that differ from the first
                                     window pixel showing the same picture pixel (0 for an
                                     exact stretch, at any scale)
     gw_xtool ppm WINDOW-ID FILE     writes its contents as a binary PPM (8 bits a
                                     channel), so two pictures can be compared byte by
                                     byte
     gw_xtool count WINDOW-ID X Y W H RRGGBB
                                     prints "count N": the pixels of that rectangle of the
                                     window whose channels each lie within 8 of the colour
                                     (so any widening of 5-bit channels matches)
     gw_xtool named NAME             prints the id of each top-level window whose title is
                                     exactly NAME, in any encoding (xdotool cannot match
                                     a UTF-8 WM_NAME, which SDL's message boxes have);
                                     exits 1 when there is none
     gw_xtool cursor 0               prints "cursor WxH opaque N": the size of the cursor
                                     image on show where the pointer is and how many of
                                     its pixels are not fully transparent (0: hidden);
                                     exits 2 when built without XFixes */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef GW_XTOOL_XFIXES
#include <X11/extensions/Xfixes.h>
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Close(Display* display, Window window) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return sent ? 0 : 1;
}

static int CompareColours(const void* a, const void* b) {
    unsigned long x = *(const unsigned long*)a, y = *(const unsigned long*)b;
    return x < y ? -1 : x > y;
}

static long CountDistinct(unsigned long* colours, size_t count) {
    qsort(colours, count, sizeof(unsigned long), CompareColours);
    long distinct = 0;
    for (size_t i = 0; i < count; i++)
        if (i == 0 || colours[i] != colours[i - 1]) distinct++;
    return distinct;
}

static int Pixels(Display* display, Window window, int block) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    int w = attributes.width, h = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return 1;
    unsigned long* colours = malloc(sizeof(unsigned long) * (size_t)w * (size_t)h);
    if (!colours) return 1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) colours[(size_t)y * (size_t)w + (size_t)x] = XGetPixel(image, x, y);
    long mixed = 0;
    for (int by = 0; by + block <= h; by += block)
        for (int bx = 0; bx + block <= w; bx += block) {
            unsigned long corner = colours[(size_t)by * (size_t)w + (size_t)bx];
            int same = 1;
            for (int y = by; y < by + block && same; y++)
                for (int x = bx; x < bx + block && same; x++)
                    same = colours[(size_t)y * (size_t)w + (size_t)x] == corner;
            mixed += !same;
        }
    long distinct = CountDistinct(colours, (size_t)w * (size_t)h);
    printf("size %dx%d colours %ld mixed-blocks %ld\n", w, h, distinct, mixed);
    free(colours);
    XDestroyImage(image);
    return 0;
}

// The picture pixel a window pixel shows: the one whose centre is nearest its centre.
static int NearestSource(int d, int source, int dest) {
    return (int)(((2 * (long long)d + 1) * source) / (2 * (long long)dest));
}

/* The whole window, or (w > 0) only the region at x0, y0 of w x h, where the picture is. */
static int Stretch(Display* display, Window window, int sourceWidth, int sourceHeight, int x0, int y0,
                   int w, int h) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    if (w <= 0) {
        x0 = y0 = 0;
        w = attributes.width;
        h = attributes.height;
    }
    if (x0 < 0 || y0 < 0 || h <= 0 || x0 + w > attributes.width || y0 + h > attributes.height) return 1;
    XImage* image = XGetImage(display, window, x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return 1;
    // For each picture column and row, the first window column and row showing it.
    int* firstColumn = calloc((size_t)sourceWidth, sizeof(int));
    int* firstRow = calloc((size_t)sourceHeight, sizeof(int));
    unsigned long* colours = malloc(sizeof(unsigned long) * (size_t)w * (size_t)h);
    if (!firstColumn || !firstRow || !colours) return 1;
    for (int x = w - 1; x >= 0; x--) firstColumn[NearestSource(x, sourceWidth, w)] = x;
    for (int y = h - 1; y >= 0; y--) firstRow[NearestSource(y, sourceHeight, h)] = y;
    long mismatched = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            colours[(size_t)y * (size_t)w + (size_t)x] = pixel;
            int fx = firstColumn[NearestSource(x, sourceWidth, w)];
            int fy = firstRow[NearestSource(y, sourceHeight, h)];
            mismatched += XGetPixel(image, fx, fy) != pixel;
        }
    printf("size %dx%d colours %ld mismatched %ld\n", w, h, CountDistinct(colours, (size_t)w * (size_t)h),
           mismatched);
    free(firstColumn);
    free(firstRow);
    free(colours);
    XDestroyImage(image);
    return 0;
}

static int Ppm(Display* display, Window window, const char* path) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    int w = attributes.width, h = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return 1;
    FILE* f = fopen(path, "wb");
    if (!f) return 1;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(unsigned char)((p & image->red_mask) >> 16),
                                    (unsigned char)((p & image->green_mask) >> 8),
                                    (unsigned char)(p & image->blue_mask)};
            fwrite(rgb, 1, 3, f);
        }
    int failed = fclose(f) != 0;
    XDestroyImage(image);
    return failed;
}

/* The channel of a pixel under a mask of the visual, widened or narrowed to 8 bits. */
static int Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) shift++;
    while ((mask >> (shift + bits)) & 1) bits++;
    unsigned long v = (pixel & mask) >> shift;
    return bits >= 8 ? (int)(v >> (bits - 8)) : (int)(v << (8 - bits));
}

static int Count(Display* display, Window window, int x0, int y0, int w, int h, unsigned long rgb) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x0 + w > attributes.width) w = attributes.width - x0;
    if (y0 + h > attributes.height) h = attributes.height - y0;
    if (w <= 0 || h <= 0) {
        printf("count 0\n");
        return 0;
    }
    XImage* image = XGetImage(display, window, x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return 1;
    int want[3] = {(int)(rgb >> 16) & 255, (int)(rgb >> 8) & 255, (int)rgb & 255};
    long n = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned long p = XGetPixel(image, x, y);
            int got[3] = {Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask)};
            int near = 1;
            for (int k = 0; k < 3; k++) near = near && abs(got[k] - want[k]) <= 8;
            n += near;
        }
    printf("count %ld\n", n);
    XDestroyImage(image);
    return 0;
}

static int Named(Display* display, const char* name) {
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 1;
    int found = 0;
    for (unsigned int i = 0; i < count; i++) {
        XTextProperty title;
        if (!XGetWMName(display, children[i], &title)) continue;
        if (title.value && title.nitems == strlen(name) && memcmp(title.value, name, title.nitems) == 0) {
            printf("%lu\n", (unsigned long)children[i]);
            found = 1;
        }
        if (title.value) XFree(title.value);
    }
    if (children) XFree(children);
    return found ? 0 : 1;
}

static int CursorShown(Display* display) {
#ifdef GW_XTOOL_XFIXES
    int eventBase, errorBase;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return 1;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 1;
    long opaque = 0;
    for (long i = 0; i < (long)image->width * image->height; i++) opaque += (image->pixels[i] >> 24) != 0;
    printf("cursor %dx%d opaque %ld\n", image->width, image->height, opaque);
    XFree(image);
    return 0;
#else
    (void)display;
    fprintf(stderr, "built without XFixes\n");
    return 2;
#endif
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "pixels") == 0 && argc != 4) ||
        (strcmp(argv[1], "stretch") == 0 && argc != 5 && argc != 9) || (strcmp(argv[1], "ppm") == 0 && argc != 4) ||
        (strcmp(argv[1], "count") == 0 && argc != 8)) {
        fprintf(stderr, "usage: %s close WINDOW-ID | pixels WINDOW-ID N | stretch WINDOW-ID W H [X Y RW RH] | ppm WINDOW-ID FILE | "
                "count WINDOW-ID X Y W H RRGGBB | named NAME | cursor 0\n",
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    if (strcmp(argv[1], "cursor") == 0) {
        int cursor = CursorShown(display);
        XCloseDisplay(display);
        return cursor;
    }
    if (strcmp(argv[1], "named") == 0) {
        int named = Named(display, argv[2]);
        XCloseDisplay(display);
        return named;
    }
    Window window = (Window)strtoul(argv[2], NULL, 0);
    int result = 2;
    if (strcmp(argv[1], "close") == 0) result = Close(display, window);
    if (strcmp(argv[1], "pixels") == 0) result = Pixels(display, window, atoi(argv[3]) > 0 ? atoi(argv[3]) : 1);
    if (strcmp(argv[1], "stretch") == 0) {
        int sw = atoi(argv[3]), sh = atoi(argv[4]);
        int region = argc == 9;
        result = sw > 0 && sh > 0 ? Stretch(display, window, sw, sh, region ? atoi(argv[5]) : 0,
                                            region ? atoi(argv[6]) : 0, region ? atoi(argv[7]) : 0,
                                            region ? atoi(argv[8]) : 0)
                                  : 2;
    }
    if (strcmp(argv[1], "ppm") == 0) result = Ppm(display, window, argv[3]);
    if (strcmp(argv[1], "count") == 0)
        result = Count(display, window, atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]),
                       strtoul(argv[7], NULL, 16));
    XCloseDisplay(display);
    return result;
}
