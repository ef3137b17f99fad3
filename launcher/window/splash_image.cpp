// Decoding of the splash image through the Windows Imaging Component, which ole32 creates:
// the launcher carries no image decoder of its own.
#include "window/splash_image.h"

#include <objbase.h>
#include <wincodec.h>

#include "base/system_libraries.h"
#include "contract/section_layout.h"

namespace {

// The identifiers, written out so that no import library has to provide them.
constexpr GUID kImagingFactoryClass = {
    0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr GUID kImagingFactoryInterface = {
    0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
constexpr GUID kPremultipliedBgra = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x10}};

template <typename Interface>
void release(Interface*& object) {
  if (object) object->Release();
  object = nullptr;
}

// The image file's bytes in the mapped executable.
bool find_splash_resource(const BYTE** bytes, DWORD* size) {
  HRSRC found = FindResourceW(/*hModule=*/nullptr, MAKEINTRESOURCEW(KORVEL_SPLASH_RESOURCE_ID),
                              MAKEINTRESOURCEW(KORVEL_SPLASH_RESOURCE_TYPE));
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  *bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  *size = found ? SizeofResource(nullptr, found) : 0;
  return *bytes != nullptr && *size > 0;
}

// A DIB section of `width` × `height` that `converter`'s pixels are copied into.
bool copy_into_bitmap(IWICFormatConverter* converter, SplashBitmap* splash) {
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return false;
  const auto create_dib = KORVEL_WINDOW_FUNCTION(gdi32, CreateDIBSection);
  const auto delete_object = KORVEL_WINDOW_FUNCTION(gdi32, DeleteObject);
  if (!create_dib || !delete_object) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as the decoder's rows come
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = create_dib(/*hdc=*/nullptr, &info, DIB_RGB_COLORS, &bits, /*hSection=*/nullptr, 0);
  if (!bitmap) return false;
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(/*prc=*/nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
    delete_object(bitmap);
    return false;
  }
  *splash = SplashBitmap{bitmap, static_cast<int>(width), static_cast<int>(height)};
  return true;
}

// The first frame of the image in `bytes`, converted to premultiplied BGRA.
bool decode_with_factory(IWICImagingFactory* factory, const BYTE* bytes, DWORD size, SplashBitmap* splash) {
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  const bool decoded =
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), size)) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, /*pguidVendor=*/nullptr,
                                                 WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, kPremultipliedBgra, WICBitmapDitherTypeNone,
                                      /*pIPalette=*/nullptr,
                                      /*alphaThresholdPercent=*/0.0, WICBitmapPaletteTypeCustom)) &&
      copy_into_bitmap(converter, splash);
  release(converter);
  release(frame);
  release(decoder);
  release(stream);
  return decoded;
}

}  // namespace

bool decode_splash_image(SplashBitmap* splash) {
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  if (!find_splash_resource(&bytes, &size)) return false;
  const auto initialize = KORVEL_WINDOW_FUNCTION(ole32, CoInitializeEx);
  const auto uninitialize = KORVEL_WINDOW_FUNCTION(ole32, CoUninitialize);
  const auto create_instance = KORVEL_WINDOW_FUNCTION(ole32, CoCreateInstance);
  if (!initialize || !uninitialize || !create_instance) return false;
  // COM for this thread only while the image is decoded; S_FALSE (already on) needs the
  // uninitialize as well.
  if (FAILED(initialize(/*pvReserved=*/nullptr, COINIT_APARTMENTTHREADED))) return false;
  IWICImagingFactory* factory = nullptr;
  bool decoded = false;
  if (SUCCEEDED(create_instance(kImagingFactoryClass, /*pUnkOuter=*/nullptr, CLSCTX_INPROC_SERVER,
                                kImagingFactoryInterface, reinterpret_cast<void**>(&factory)))) {
    decoded = decode_with_factory(factory, bytes, size, splash);
  }
  release(factory);
  uninitialize();
  return decoded;
}
