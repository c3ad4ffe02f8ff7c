// The broker's iterators, opened by a Broker and closed with their owners. Next answers
// kEndOfIteration behind the last entry:
//
//   for (BrokerTag tag; iterator.Next(tag).ok();) ...
#pragma once

#include "common/broker/registry.h"

namespace kx {

class Broker;
class BrokerClass;

// The texts here are NUL-terminated and last as long as the broker class.
struct BrokerTag {
  std::string_view name;
  std::string_view text;  // empty, with a null data(), when the element has children
  const HdrTag* element = nullptr;
};

class TagIterator {
 public:
  TagIterator() = default;
  TagIterator(const TagIterator&) = delete;
  TagIterator& operator=(const TagIterator&) = delete;
  ~TagIterator() { Close(); }

  ErrorCode Next(BrokerTag& tag);
  void Close();

 private:
  friend Broker;

  ErrorCode Start(const TagMap& header, std::string_view query);
  ErrorCode Step(BrokerTag& tag);

  const Broker* broker_ = nullptr;
  TagMap::ConstIterator position_;
  std::string_view name_filter_;  // empty for all names
};

// A field is empty, with a null data(), when the header lacks the tag.
struct BrokerComponentRow {
  std::string_view broker_string;
  std::string_view name;
  std::string_view version;
  std::string_view language;
};

class ComponentTableIterator {
 public:
  ComponentTableIterator() = default;
  ComponentTableIterator(const ComponentTableIterator&) = delete;
  ComponentTableIterator& operator=(const ComponentTableIterator&) = delete;
  ~ComponentTableIterator() { Close(); }

  // When the query lies beyond the last broker string, this answers kBadArgument.
  ErrorCode Next(BrokerComponentRow& row);
  void Close();

 private:
  friend Broker;

  ErrorCode Start(const BrokerClass& broker_class, std::string_view query);
  ErrorCode Step(BrokerComponentRow& row);

  const Broker* broker_ = nullptr;
  mrblstring query_{Heap()};
  Registry::Position position_;
  bool is_beyond_last_ = false;
};

}  // namespace kx
