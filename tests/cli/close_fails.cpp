// Preloaded into a program by the command-line tables: standard output's
// close does its work, then fails with EIO, as a close that NFS or a quota
// refuses does. (A preloaded close would never see glibc's own close of
// the descriptor, so it is fclose.)
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

extern "C" int fclose(FILE* stream) {
    using fclose_function = int (*)(FILE*);
    static auto real_fclose = reinterpret_cast<fclose_function>(dlsym(RTLD_NEXT, "fclose"));
    bool is_standard_output = stream == stdout;
    int result = real_fclose(stream);
    if (!is_standard_output) return result;
    errno = EIO;
    return EOF;
}
