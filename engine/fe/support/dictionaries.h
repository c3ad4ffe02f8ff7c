// A stage's reference to the shared dictionary service. interfaces/fe_dctlkp.h has the details of
// each operation.
//
//   DctEntries entries;
//   KX_TRY(dictionaries_.PartLookup("g2p", word, part_count_, entries));
//   for (const DctEntry entry : entries) Consider(entry.Field(0), entry.Field(1));
#pragma once

#include "common/base/strings.h"
#include "common/runtime/shared_object.h"
#include "interfaces/fe_dctlkp.h"

namespace kx {

struct DctEntry {
  std::string_view text;  // with a NUL behind it
  char separator = '\0';

  // Counted from 0; empty beyond the last.
  constexpr std::string_view Field(size_t index) const {
    std::string_view rest = text;
    for (; index > 0 && !rest.empty(); --index) TakeField(rest, separator);
    return TakeField(rest, separator);
  }
};

// Whether an entry's comma-separated list of text-normalisation types holds this one.
constexpr bool ListsDomain(std::string_view domains, std::string_view domain) {
  for (const std::string_view listed : Tokens(domains, ",")) {
    if (listed == domain) return true;
  }
  return false;
}

// The entries of a key, in stored order. They last until the service's next look-up.
class DctEntries {
 public:
  struct Iterator {
    const DctEntries* entries;
    size_t index;

    DctEntry operator*() const { return (*entries)[index]; }
    void operator++() { ++index; }
    bool operator==(const Iterator&) const = default;
  };

  DctEntries() = default;
  explicit DctEntries(const DctLkpResult& result) : result_(result) {}

  size_t size() const { return result_.count; }
  bool empty() const { return size() == 0; }
  char separator() const { return result_.separator; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  // Empty beyond the last.
  DctEntry operator[](size_t index) const {
    return {index < size() ? result_.entries[index] : "", separator()};
  }
  // The first field of the first entry.
  std::string_view value() const { return (*this)[0].Field(0); }

 private:
  DctLkpResult result_;
};

class Dictionaries {
 public:
  ErrorCode Open(const ResourceBundle& rsrc) { return object_.Open(rsrc, IFeDctLkp::kObjectName); }
  void Close() { object_.Close(); }
  explicit operator bool() const { return bool(object_); }

  // After a failure there are no entries.
  ErrorCode Lookup(std::string_view name, std::string_view key, DctEntries& entries,
                   DctSource source = DctSource::kLanguage) const;
  ErrorCode PartLookup(std::string_view name, std::string_view key, u8 parts, DctEntries& entries,
                       DctSource source = DctSource::kLanguage) const;
  ErrorCode PartLookupAddon(std::string_view name, std::string_view key, u8 parts,
                            DctEntries& entries) const;
  ErrorCode LookupMultiword(std::string_view name, std::string_view word, std::string_view tag,
                            DctEntries& entries) const;

  bool Exists(std::string_view name) const;
  bool ExistsForLid(std::string_view name, DctSource source) const;
  // Whether the language's data say that they are older than version 5.2.5.
  ErrorCode HasOldData(bool& old) const;

  ErrorCode MakeCanonicalToken(std::string_view map, mrblstring& text) const {
    return object_.Call(&IFeDctLkp::ConvertToCanonicalTokenUtf, map, text);
  }
  ErrorCode MakeCanonicalWord(std::string_view map, mrblstring& text) const {
    return object_.Call(&IFeDctLkp::ConvertToCanonicalWordUtf, map, text);
  }
  bool IsPunctuation(std::string_view text) const {
    return object_.Call(&IFeDctLkp::IsPunctUtf, text);
  }
  ErrorCode Tokenize(SafeHandle lingdb, std::span<const MarkerT> markers) const {
    return object_.Call(&IFeDctLkp::Tokenize, lingdb, markers);
  }
  ErrorCode GetDataBlock(std::string_view name, ByteSpan& block) const {
    return object_.Call(&IFeDctLkp::GetDataBlock, name, block);
  }

 private:
  SharedObject<IFeDctLkp> object_;
};

}  // namespace kx
