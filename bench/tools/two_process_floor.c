/* The floor of the two-process design, what any launcher of this shape pays on every
 * start: a GUI program that loads the shell library, asks it for the profile folder and
 * splits its own command line (as a parent must), starts itself again as a child that
 * returns at once, waits for it and ends with its exit code. */
#include <windows.h>
#include <shlobj.h>

typedef HRESULT(WINAPI* GetFolderPathFunction)(HWND, int, HANDLE, DWORD, LPWSTR);
typedef LPWSTR*(WINAPI* SplitCommandLineFunction)(LPCWSTR, int*);

static const wchar_t kChildVariable[] = L"KORVEL_BENCH_FLOOR_CHILD";

int main(void) {
  wchar_t flag[8];
  if (GetEnvironmentVariableW(kChildVariable, flag, 8) != 0) return 0;

  /* Bound at run time from the system folder, as the launcher binds them. */
  HMODULE shell32 = LoadLibraryExW(L"shell32.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shell32 == NULL) return 1;
  GetFolderPathFunction get_folder_path =
      (GetFolderPathFunction)(void*)GetProcAddress(shell32, "SHGetFolderPathW");
  SplitCommandLineFunction split =
      (SplitCommandLineFunction)(void*)GetProcAddress(shell32, "CommandLineToArgvW");
  if (get_folder_path == NULL || split == NULL) return 1;
  wchar_t profile[MAX_PATH];
  if (get_folder_path(NULL, CSIDL_PROFILE, NULL, SHGFP_TYPE_CURRENT, profile) != S_OK) return 1;
  int count = 0;
  LocalFree(split(GetCommandLineW(), &count));

  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  SetEnvironmentVariableW(kChildVariable, L"1");
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  if (!CreateProcessW(self, GetCommandLineW(), /*lpProcessAttributes=*/NULL, /*lpThreadAttributes=*/NULL,
                      /*bInheritHandles=*/TRUE, NORMAL_PRIORITY_CLASS, /*lpEnvironment=*/NULL,
                      /*lpCurrentDirectory=*/NULL, &startup, &child)) {
    return 1;
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exit_code = 1;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hProcess);
  return (int)exit_code;
}
