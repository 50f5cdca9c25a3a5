/* Prints what TIOCMGET answers on a fresh pseudo-terminal slave, as "bits 0x..." or
   "error <errno>". Run with the modem-line shim preloaded to check it; built without
   sanitizers so that the shim can be preloaded. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(void) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) return 2;
  int bits = 0;
  if (ioctl(slave, TIOCMGET, &bits) != 0) {
    printf("error %d\n", errno);
  } else {
    printf("bits 0x%x\n", bits);
  }
  int set = TIOCM_DTR;
  printf("bis %d\n", ioctl(slave, TIOCMBIS, &set));
  close(slave);
  close(master);
  return 0;
}
