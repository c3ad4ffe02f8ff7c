// The front end's settings: the keys of the language's sub-dictionary "fecfg". A look-up that fails
// reads as an absent key and is remembered, so a stage reads all its settings and asks once:
//
//   FeSettings settings(dictionaries_);
//   part_count_ = settings["nrpart_tn"].NumberOr(1);
//   use_tag_ = settings["usetntag"].Only().StartsWithOne();
//   KX_TRY(default_map_.Assign(settings["normal"].TextOr("normal")));
//   return settings.status();
#pragma once

#include <array>

#include "common/base/numbers.h"
#include "fe/support/dictionaries.h"

namespace kx {

inline constexpr std::string_view kSettingsDictionary = "fecfg";

// A setting's value is the first field of its first entry. Like all that it hands out, it lasts
// until the dictionary service's next look-up.
class Setting {
 public:
  Setting() = default;
  explicit Setting(const DctEntries& entries)
      : entries_(entries), list_separators_{'|', entries.separator()} {}

  bool present() const { return !entries_.empty(); }
  // The setting, but absent unless it has exactly one entry.
  Setting Only() const { return entries_.size() == 1 ? *this : Setting(); }

  std::string_view TextOr(std::string_view fallback) const {
    return present() ? entries_.value() : fallback;
  }
  std::string_view Text() const { return entries_.value(); }
  i32 NumberOr(i32 fallback) const { return present() ? tts_kx_cstdlib_atoi(Text()) : fallback; }

  // The two ways in which flags are written.
  bool IsYes() const { return Text() == "yes" || Text() == "YES"; }
  bool StartsWithOne() const { return Text().starts_with('1'); }

  // The items of the first entry, which "|" or the field separator divides.
  Tokens List() const& { return {entries_[0].text, {list_separators_.data(), 2}}; }
  Tokens List() && = delete;  // the range refers to the setting
  bool ListHolds(std::string_view item) const {
    for (const std::string_view listed : List()) {
      if (listed == item) return true;
    }
    return false;
  }

  // For a key with several values.
  DctEntries entries() const { return entries_; }

 private:
  DctEntries entries_;
  std::array<char, 2> list_separators_{};
};

class FeSettings {
 public:
  // Other sub-dictionaries of settings, such as "lidcfg", are read in the same way.
  explicit FeSettings(const Dictionaries& dictionaries, std::string_view name = kSettingsDictionary,
                      DctSource source = DctSource::kLanguage)
      : dictionaries_(dictionaries), name_(name), source_(source) {}

  Setting operator[](std::string_view key) {
    DctEntries entries;
    status_.KeepFirstFailure(dictionaries_.Lookup(name_, key, entries, source_));
    return Setting(entries);
  }

  // The first failure of a look-up.
  ErrorCode status() const { return status_; }

 private:
  const Dictionaries& dictionaries_;
  std::string_view name_;
  DctSource source_;
  ErrorCode status_;
};

}  // namespace kx
