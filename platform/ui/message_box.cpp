/*
 * Routes each message box request through one replaceable handler, held in a function-local
 * static. MsgBox fills in the title and calls the handler, or prints and takes the default answer
 * when none is set. MsgRecorder swaps itself in and puts the earlier handler back when destroyed.
 */
#include "platform/ui/message_box.h"

#include <cstdio>

namespace vu::ui {
namespace {

MsgHandler& Handler() {
  static MsgHandler handler;
  return handler;
}

int ButtonCount(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok: return 1;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNo:
    case MsgButtons::RetryCancel: return 2;
    case MsgButtons::YesNoCancel:
    case MsgButtons::AbortRetryIgnore: return 3;
  }
  return 1;
}

}  // namespace

MsgAnswer DefaultAnswer(MsgButtons buttons, int default_button) {
  // Rows follow the order of MsgButtons, whose value is the index, so both must change together.
  // Short rows are padded.
  static const MsgAnswer kOrder[][3] = {
      {MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::Ok},
      {MsgAnswer::Ok, MsgAnswer::Cancel, MsgAnswer::Cancel},
      {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::No},
      {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel},
      {MsgAnswer::Retry, MsgAnswer::Cancel, MsgAnswer::Cancel},
      {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore},
  };
  int i = default_button;
  // A button the box lacks falls back to the first: YesNo with 2 has only two buttons and gives
  // Yes.
  if (i < 0 || i >= ButtonCount(buttons)) i = 0;
  return kOrder[static_cast<int>(buttons)][i];
}

MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                 const std::string& title, int default_button) {
  MsgRequest r{text, title.empty() ? kProgramTitle : title, icon, buttons, default_button};
  if (Handler()) return Handler()(r);
  std::fprintf(stderr, "%s: %s\n", r.title.c_str(), r.text.c_str());
  return DefaultAnswer(buttons, default_button);
}

MsgHandler SetMsgHandler(MsgHandler handler) {
  MsgHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

MsgRecorder::MsgRecorder() {
  // The handler holds this, so nested recorders must end in reverse order.
  previous_ = SetMsgHandler([this](const MsgRequest& r) {
    shown_.push_back(r);
    if (answers_.empty()) return DefaultAnswer(r.buttons, r.default_button);
    MsgAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  });
}

MsgRecorder::~MsgRecorder() { SetMsgHandler(std::move(previous_)); }

}  // namespace vu::ui
