// All component headers that the broker knows, by broker string and without regard to case. The
// registry only grows, so whatever it hands out lasts as long as it does.
#pragma once

#include "common/base/strings.h"
#include "common/broker/broker_codes.h"
#include "common/broker/tag_map.h"
#include "common/runtime/resource_bundle.h"

namespace kx {

struct BrokerAddOn {
  TagMap tags;
  std::string_view broker_string;  // the text of the tag "BROKERSTRING"
};

class Registry {
  using Map = mrblmap<std::string_view, BrokerAddOn, LessNoCase>;

 public:
  using Position = Map::ConstIterator;

  explicit Registry(const ResourceBundle& rsrc) : rsrc_(rsrc), headers_(rsrc.heap) {}
  ErrorCode Open() { return lock_.ObjOpen(rsrc_.critsec); }
  // The registry stays readable.
  ErrorCode Close() { return lock_.ObjClose(); }

  // Of several headers with one broker string the first stays. `source` labels a failure's event.
  ErrorCode Register(std::string_view source, TagMap tags);
  // Registers the headers of a broker text, up to the first that fails.
  ErrorCode Load(std::string_view text);
  // Writes all headers as a broker text.
  ErrorCode Write(mrblstring& text) const;

  ErrorCode Find(std::string_view broker_string, const BrokerAddOn*& header) const;
  // The text of a tag directly below HEADER.
  ErrorCode FindTag(std::string_view broker_string, std::string_view tag,
                    std::string_view& text) const;

  // The first header that begins with `prefix` or sorts behind those; Position() without one.
  ErrorCode Seek(std::string_view prefix, Position& position) const;
  // Gives the header at `position` and moves on.
  ErrorCode Next(Position& position, const BrokerAddOn*& header) const;

 private:
  const ResourceBundle& rsrc_;
  CritSec lock_;  // never held while the interface cache's is taken
  Map headers_;
};

}  // namespace kx
