// What the broker objects of one engine class share: the registry of component headers and the
// cache of opened components.
#pragma once

#include "common/broker/archive_cache.h"
#include "common/broker/interface_cache.h"

namespace kx {

enum class BrokerMode : u16 { kScanDirectories = 2, kReadBrokerText = 3 };

struct BrokerConfig {
  BrokerMode mode = BrokerMode::kReadBrokerText;
  // Scanned at ClassOpen in that mode, and at every ClassUpdate. They are copied.
  std::span<const char* const> directories;
  const char* broker_text = nullptr;
  // Ended by a row without a name. It must outlive the class.
  const BuiltinComponent* components = nullptr;
};

class BrokerClass {
 public:
  // `rsrc` is the class's bundle; it must outlive `out`.
  static ErrorCode ClassOpen(const ResourceBundle& rsrc, const BrokerConfig& config,
                             Owned<BrokerClass>& out);

  explicit BrokerClass(const ResourceBundle& rsrc)
      : rsrc_(rsrc),
        directories_(rsrc.heap),
        registry_(rsrc),
        archives_(rsrc),
        cache_(*this, rsrc.heap) {}

  // After the class's own broker object has closed. The registry stays readable. What has closed
  // stays closed, so that a call that has failed can be made again.
  ErrorCode ClassClose() {
    KX_TRY(cache_lock_.ObjClose());
    KX_TRY(archives_.Close());
    return registry_.Close();
  }

  // Scans the directories again; known headers stay as they are.
  ErrorCode ClassUpdate();

  // Registers the headers of another broker text.
  ErrorCode AddSystemInfo(const char* text);
  // The whole registry as a broker text.
  ErrorCode GetSystemInfo(mrblstring& text) const { return registry_.Write(text); }

  const ResourceBundle& rsrc() const { return rsrc_; }
  const Registry& registry() const { return registry_; }
  Registry& registry() { return registry_; }
  ArchiveCache& archives() { return archives_; }
  const BuiltinComponent* components() const { return components_; }

 private:
  friend class Broker;

  ErrorCode Open(const BrokerConfig& config);
  ErrorCode ScanDirectories();

  const ResourceBundle& rsrc_;
  const BuiltinComponent* components_ = nullptr;
  Vector<mrblstring> directories_;
  Registry registry_;
  ArchiveCache archives_;
  CritSec cache_lock_;
  InterfaceCache cache_;
};

}  // namespace kx
