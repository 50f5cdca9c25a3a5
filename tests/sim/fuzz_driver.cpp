// Runs the fuzz target over every file of the folders (or files) named on the command line,
// for compilers without libFuzzer. Exit status 0 when every input ran.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Every rotation of the input as well: the first byte chooses the chunking.
  std::vector<char> r(bytes);
  for (size_t i = 1; i < r.size() && i < 32; ++i) {
    r.insert(r.begin(), r.back());
    r.pop_back();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(r.data()), r.size());
  }
  return 1;
}

int main(int argc, char** argv) {
  int ran = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat st{};
    if (stat(argv[i], &st) != 0) {
      std::fprintf(stderr, "no such input: %s\n", argv[i]);
      return 2;
    }
    if (!S_ISDIR(st.st_mode)) {
      ran += RunFile(argv[i]);
      continue;
    }
    DIR* d = opendir(argv[i]);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      ran += RunFile(std::string(argv[i]) + "/" + e->d_name);
    }
    closedir(d);
  }
  std::printf("%d inputs\n", ran);
  return ran > 0 ? 0 : 2;
}
