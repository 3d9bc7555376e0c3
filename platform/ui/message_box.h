// The one way the program shows a message box.
//
// Logic code calls MsgBox without knowing about windows: the program installs
// a handler that shows a real box (platform/ui/qt_message_box.h); tests
// install a MsgRecorder that records each request and gives queued answers.
// Without a handler (the command-line tools) the text goes to standard error
// and the box's default answer is returned.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vu::ui {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The title a box without a title of its own shows.
inline constexpr const char* kProgramTitle = "Vu";

struct MsgRequest {
  std::string text;   // UTF-8; "\r" or "\n" break lines
  std::string title;  // never empty once MsgBox has filled it
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  int default_button = 0;  // 0 = first button
};

using MsgHandler = std::function<MsgAnswer(const MsgRequest&)>;

MsgAnswer MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None, const std::string& title = "",
                 int default_button = 0);

// The answer a box gives when nobody can be asked: its default button.
MsgAnswer DefaultAnswer(MsgButtons buttons, int default_button);

// Installs the handler; returns the one it replaces.
MsgHandler SetMsgHandler(MsgHandler handler);

// For tests: while alive, records every box and answers from the queue
// (the default answer once the queue is empty).
class MsgRecorder {
 public:
  MsgRecorder();
  ~MsgRecorder();
  MsgRecorder(const MsgRecorder&) = delete;
  MsgRecorder& operator=(const MsgRecorder&) = delete;

  void Answer(MsgAnswer a) { answers_.push_back(a); }
  const std::vector<MsgRequest>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  MsgHandler previous_;
  std::deque<MsgAnswer> answers_;
  std::vector<MsgRequest> shown_;
};

}  // namespace vu::ui
