#pragma once
// What a library writes to the debugger output, caught in the test's own process.
#include <windows.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testco {

// The texts the library writes to the debugger output, caught where a debugger gets them (the
// exception OutputDebugStringA raises; WINEDEBUG=+debugstr prints the same texts), each with
// the tick count it came at.
class DebuggerTexts {
 public:
  DebuggerTexts() : handler_(AddVectoredExceptionHandler(1, &Catch)) {
    std::lock_guard<std::mutex> lock(Mutex());
    Texts().clear();
  }
  ~DebuggerTexts() { RemoveVectoredExceptionHandler(handler_); }
  DebuggerTexts(const DebuggerTexts&) = delete;
  DebuggerTexts& operator=(const DebuggerTexts&) = delete;
  std::vector<std::pair<DWORD, std::string>> Seen() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Texts();
  }
  // The texts that begin with `prefix`.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& t : Seen())
      if (t.second.compare(0, prefix.size(), prefix) == 0) found.push_back(t.second);
    return found;
  }
  // The tick counts of the texts equal to `text`.
  std::vector<DWORD> Times(const std::string& text) const {
    std::vector<DWORD> at;
    for (const auto& t : Seen())
      if (t.second == text) at.push_back(t.first);
    return at;
  }

 private:
  static constexpr DWORD kPrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<DWORD, std::string>>& Texts() {
    static std::vector<std::pair<DWORD, std::string>> t;
    return t;
  }
  static LONG CALLBACK Catch(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (r->ExceptionCode == kPrintException && r->NumberParameters >= 2 &&
        r->ExceptionInformation[1] != 0) {
      std::lock_guard<std::mutex> lock(Mutex());
      Texts().emplace_back(GetTickCount(),
                           reinterpret_cast<const char*>(r->ExceptionInformation[1]));
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  PVOID handler_;
};

}  // namespace testco
