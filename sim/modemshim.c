/* LD_PRELOAD shim that gives a pseudo-terminal modem lines for tests. Linux ptys have none, so
   TIOCMGET fails and Wine's GetCommModemStatus reports an error; with this shim a failing
   TIOCMGET answers the bits written in the file named by MODEM_STATE_FILE (a number such as
   0x120: TIOCM_CTS 0x020, TIOCM_DSR 0x100), and TIOCMBIS/BIC/SET succeed without effect.
   Calls that work anyway (real serial ports) are passed through untouched. Some C libraries
   route ioctl through __ioctl_time64, so both names are provided. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

typedef int (*ioctl_fn)(int, unsigned long, void*);

static int read_bits(const char* path) {
  char text[32] = {0};
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? (int)strtoul(text, NULL, 0) : 0;
}

static int modem_ioctl(const char* name, ioctl_fn* real, int fd, unsigned long request, void* arg) {
  if (!*real) *real = (ioctl_fn)dlsym(RTLD_NEXT, name);
  if (!*real) {
    errno = ENOSYS;
    return -1;
  }
  int saved = errno;
  int r = (*real)(fd, request, arg);
  if (r == 0) return r;
  if (request != TIOCMGET && request != TIOCMBIS && request != TIOCMBIC && request != TIOCMSET)
    return r;
  const char* path = getenv("MODEM_STATE_FILE");
  if (!path || !isatty(fd)) return r;
  if (request == TIOCMGET && arg) *(int*)arg = read_bits(path);
  errno = saved;
  return 0;
}

int ioctl(int fd, unsigned long request, ...) {
  static ioctl_fn real;
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return modem_ioctl("ioctl", &real, fd, request, arg);
}

int __ioctl_time64(int fd, unsigned long request, ...) {
  static ioctl_fn real;
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (!real) real = (ioctl_fn)dlsym(RTLD_NEXT, "__ioctl_time64");
  if (!real) real = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
  return modem_ioctl("__ioctl_time64", &real, fd, request, arg);
}
