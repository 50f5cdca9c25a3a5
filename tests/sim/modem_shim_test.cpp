// The modem-line shim, preloaded into a small program that is not built with sanitizers: a
// pseudo-terminal's TIOCMGET must answer the bits of the state file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string RunShell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

TEST(ModemShim, AnswersTheStateFileForAPseudoTerminal) {
  char pattern[] = "/tmp/escpos-modem.XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  const std::string state = pattern;
  const std::string run = std::string("MODEM_STATE_FILE=") + state +
                          " LD_PRELOAD=" + MODEMSHIM_PATH + " " + MODEMSHIM_PROBE_PATH;
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {{"0x120\n", "bits 0x120\nbis 0\n"},
               {"0x20", "bits 0x20\nbis 0\n"},
               {"0x100\n", "bits 0x100\nbis 0\n"},
               {"0\n", "bits 0x0\nbis 0\n"}};
  for (const auto& c : cases) {
    std::ofstream(state, std::ios::trunc) << c.file;
    EXPECT_EQ(RunShell(run), c.expected) << c.file;
  }
  std::remove(state.c_str());
  EXPECT_EQ(RunShell(run), "bits 0x0\nbis 0\n") << "a missing file reads as no lines";
  // Without the state file named, the pty's own answer stands.
  const std::string plain =
      RunShell(std::string("LD_PRELOAD=") + MODEMSHIM_PATH + " " + MODEMSHIM_PROBE_PATH);
  EXPECT_EQ(plain.compare(0, 6, "error "), 0) << plain;
}

}  // namespace
