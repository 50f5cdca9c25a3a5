/*
 * Test double for tool::ResultSink that stores each Show call in a public vector as a Message,
 * which compares by state and text and prints readably so tests can assert on results.
 */
#pragma once
// Collects what the engine would show, in order.
#include <ostream>
#include <string>
#include <vector>

#include "tool/settings_engine.h"

struct Message {
  tool::ResultState state;
  std::string text;
  bool operator==(const Message& o) const { return state == o.state && text == o.text; }
};

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
  // Any state other than Success prints with the failure prefix.
  return out << (m.state == tool::ResultState::Success ? "success: " : "failure: ") << m.text;
}

class RecordingSink : public tool::ResultSink {
 public:
  void Show(tool::ResultState state, const std::string& text) override {
    messages.push_back({state, text});
  }
  std::vector<Message> messages;
};
