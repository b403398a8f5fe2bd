// PNG decoding through the Windows Imaging Component: the first frame converted to
// 32-bit straight RGBA, which the content code then reduces to 5-5-5 itself (WIC's own
// 16bppBGRA5551 conversion rounds and dithers differently, and Wine refuses it).
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <windows.h>
#include <wincodec.h>

#include <stdlib.h>
#include <string.h>

#include "platform/win32/win32_internal.h"

static IWICImagingFactory* gFactory;
static const char* gImagingError = "";
static i32 gImagingTried;

// CLSID_WICImagingFactory2, and the first factory for systems that lack it.
static const GUID kFactory2 = {0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}};
static const GUID kFactory1 = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

IWICImagingFactory* Win32ImagingFactory(void) {
    if (gImagingTried) return gFactory;
    gImagingTried = 1;
    HRESULT result = CoInitializeEx(0, COINIT_MULTITHREADED);
    // S_FALSE: this thread had COM already, which is as good.
    if (FAILED(result)) {
        gImagingError = "Failed to initialize COM library";
        return 0;
    }
    void* factory = 0;
    if (FAILED(CoCreateInstance(kFactory2, 0, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IWICImagingFactory, &factory)) &&
        FAILED(CoCreateInstance(kFactory1, 0, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IWICImagingFactory, &factory))) {
        gImagingError = "Failed to initialize Windows Imaging Component library";
        return 0;
    }
    gFactory = (IWICImagingFactory*)factory;
    return gFactory;
}

const char* Win32ImagingError(void) { return gImagingError; }

template <typename T>
static void Release(T*& object) {
    if (object) object->Release();
    object = 0;
}

i32 PlatformDecodePng(const u8* bytes, size_t size, u32 maxSide, u8** rgba, u32* width,
                      u32* height) {
    IWICImagingFactory* factory = Win32ImagingFactory();
    if (!factory || !bytes || size == 0 || size > 0xFFFFFFFFu) return 0;
    IWICStream* stream = 0;
    IWICBitmapDecoder* decoder = 0;
    IWICBitmapFrameDecode* frame = 0;
    IWICFormatConverter* converter = 0;
    u8* pixels = 0;
    UINT w = 0, h = 0;
    GUID container = {};
    i32 ok = SUCCEEDED(factory->CreateStream(&stream)) &&
             SUCCEEDED(stream->InitializeFromMemory((BYTE*)bytes, (DWORD)size)) &&
             SUCCEEDED(factory->CreateDecoderFromStream(stream, 0, WICDecodeMetadataCacheOnLoad,
                                                        &decoder)) &&
             SUCCEEDED(decoder->GetContainerFormat(&container)) &&
             // Only PNG: the other platforms read nothing else either.
             IsEqualGUID(container, GUID_ContainerFormatPng) &&
             SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h)) &&
             w > 0 && h > 0 && w <= maxSide && h <= maxSide &&
             SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
             SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppRGBA,
                                             WICBitmapDitherTypeNone, 0, 0.0,
                                             WICBitmapPaletteTypeCustom));
    if (ok) {
        UINT stride = w * 4;
        UINT total = stride * h;
        pixels = (u8*)malloc(total);
        ok = pixels && SUCCEEDED(converter->CopyPixels(0, stride, total, pixels));
    }
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(stream);
    if (!ok) {
        free(pixels);
        return 0;
    }
    *rgba = pixels;
    *width = w;
    *height = h;
    return 1;
}
