/* The floor of showing a splash: a GUI program that shows one layered, topmost popup of
   480 x 270 pixels from a 32-bit bitmap, handles its messages once and ends. Under wine most of
   its cost is the display driver's start, which every first window of a process pays. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)previous, (void)command_line, (void)show;
  WNDCLASSEXW window_class;
  ZeroMemory(&window_class, sizeof window_class);
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"WindowFloor";
  RegisterClassExW(&window_class);
  HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST, L"WindowFloor", L"floor", WS_POPUP, 0, 0, 480,
                                270, NULL, NULL, instance, NULL);
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 480;
  info.bmiHeader.biHeight = -270;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  for (int i = 0; i < 480 * 270; ++i) ((DWORD*)bits)[i] = 0xFF204080;
  HDC screen = GetDC(NULL), memory = CreateCompatibleDC(screen);
  SelectObject(memory, bitmap);
  POINT origin = {0, 0}, source = {0, 0};
  SIZE size = {480, 270};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, screen, &origin, &size, memory, &source, 0, &blend, ULW_ALPHA);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  MSG message;
  while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  DestroyWindow(window);
  return 0;
}
