// The user dictionaries of a pipeline, the shared object "FE_UDWL". The word parser passes the
// resource operations on to it; docs/formats/user-dictionary.md describes the data.
#pragma once

#include <array>

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kUserDictionaryType = "application/cdct-bin-dictionary";

// A text that begins and ends so is Pinyin.
inline constexpr std::string_view kUdctPinyinMark = "\x11/>";

enum class UdctContent : u32 { kTranscription = 1, kText = 4 };

struct UdctMatch {
  UdctContent content = UdctContent::kTranscription;
  size_t length = 0;               // of the output
  std::array<char, 4> language{};  // three letters and a NUL, or empty
};

struct IFeUdwl : ComponentInterface {
  static constexpr std::string_view kType = "IFeUdwl";
  static constexpr std::string_view kObjectName = "FE_UDWL";

  ErrorCode (*IsUDictAvailable)(SafeHandle service, bool& available) = nullptr;

  // Copies the entry of exactly this key, from the dictionary loaded last that has one: kNotFound
  // without an entry, kNoRoom when it does not fit. `latin` says that the key is Latin text.
  ErrorCode (*MatchUDctWord)(SafeHandle service, bool latin, std::string_view key,
                             std::span<char> output, UdctMatch& match) = nullptr;
};

}  // namespace kx
