// Holds a file open as a spreadsheet holds an open CSV file: for reading, shared for reading only,
// so that nobody else may rename, replace or remove it meanwhile.
//   tarvonix-hold-file FILE [MILLISECONDS]
// Prints "held" once the file is open, then lets go after MILLISECONDS, or when killed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tarvonix-hold-file FILE [MILLISECONDS]\n");
        return 2;
    }
    const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "tarvonix-hold-file: cannot open the file: error %lu\n",
                     ::GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    ::Sleep(argc == 3 ? DWORD(std::wcstoul(argv[2], nullptr, 10)) : INFINITE);
    ::CloseHandle(file);
    return 0;
}
