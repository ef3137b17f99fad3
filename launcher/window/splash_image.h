// The splash image: the executable's resource, decoded by the system's imaging component.
#pragma once
#include <windows.h>

struct SplashBitmap {
  HBITMAP bitmap;  // a top-down 32-bit DIB section, premultiplied BGRA; opaque where the image has no alpha
  int width;
  int height;
};

// Decodes the splash resource. False, with nothing made, when the executable has none or the
// system cannot decode it: the run then goes on without a splash.
bool decode_splash_image(SplashBitmap* splash);
