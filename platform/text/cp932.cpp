#include "platform/text/cp932.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <vector>

namespace vu::text {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per thread: opening one costs far more than a short name.
UConverter* Cp932() {
  thread_local Converter conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &err));
    if (U_SUCCESS(err)) {
      // "?" for what the code page cannot hold, never ICU's default substitute.
      ucnv_setSubstChars(c.get(), "?", 1, &err);
      ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    }
    return c;
  }();
  return conv.get();
}

UConverter* Utf8() {
  thread_local Converter conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("UTF-8", &err));
    if (U_SUCCESS(err)) {
      ucnv_setSubstChars(c.get(), "?", 1, &err);
      ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    }
    return c;
  }();
  return conv.get();
}

std::string Convert(UConverter* to, UConverter* from, std::string_view in) {
  if (in.empty()) return {};
  std::string out(in.size() * 3 + 4, '\0');
  ucnv_resetToUnicode(from);
  ucnv_resetFromUnicode(to);
  char* target = out.data();
  const char* source = in.data();
  UErrorCode err = U_ZERO_ERROR;
  // A pivot buffer on the stack; ucnv_convertEx loops over it.
  UChar pivot[1024];
  UChar* ps = pivot;
  UChar* pt = pivot;
  ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, in.data() + in.size(),
                 pivot, &ps, &pt, pivot + 1024, /*reset=*/true, /*flush=*/true, &err);
  if (U_FAILURE(err)) return std::string(in.size(), '?');
  out.resize(static_cast<size_t>(target - out.data()));
  return out;
}

}  // namespace

std::string Cp932FromUtf8(std::string_view utf8) { return Convert(Cp932(), Utf8(), utf8); }

std::string Utf8FromCp932(std::string_view cp932) { return Convert(Utf8(), Cp932(), cp932); }

}  // namespace vu::text
