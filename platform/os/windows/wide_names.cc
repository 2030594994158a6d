#include "platform/os/windows/wide_names.h"

#include <windows.h>

#include <algorithm>

#include "platform/text/codepage.h"

namespace dorvesta {

std::wstring WideText(std::string_view text) {
  const int size = static_cast<int>(text.size());
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
  return wide;
}

std::wstring WidePath(std::string_view path) {
  if (path.empty()) return L".";
  std::string utf8 =
      FirstInvalidUtf8(path) == std::string_view::npos ? std::string(path) : Cp1252ToUtf8(path);
  std::replace(utf8.begin(), utf8.end(), '/', '\\');
  return WideText(utf8);
}

std::string NarrowName(std::wstring_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int count =
      ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

}  // namespace dorvesta
