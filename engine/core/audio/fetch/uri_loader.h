// Loads audio through the URI fetch service, checks it, and converts a file format to its samples.
#pragma once

#include "common/runtime/log.h"
#include "core/audio/fetch/task.h"
#include "interfaces/inet.h"

namespace kx {

// Fills one task, whose URI is set.
class UriLoader {
 public:
  UriLoader(const ResourceBundle& rsrc, InetService inet, u32 engine_rate, AudioVarLenBuf& task)
      : rsrc_(rsrc), inet_(inet), engine_rate_(engine_rate), task_(task) {}

  ErrorCode Load(std::string_view base_uri, SafeHandle caller_properties);

 private:
  ErrorCode OpenFetch(std::string_view base_uri, SafeHandle caller_properties);
  ErrorCode MergeProperties(SafeHandle base, SafeHandle added, std::string_view base_uri,
                            InetPropertyMap& merged) const;
  ErrorCode CopyProperties(SafeHandle source, InetPropertyMap& target) const;
  ErrorCode Override(InetPropertyMap& map, std::string_view key, InetProperty value) const;
  u64 AnnouncedSize() const;
  ErrorCode CheckSize(u64 size) const;
  ErrorCode ReadFormat();
  ErrorCode ReadAll(u64 announced_size);
  ErrorCode Convert();
  void DropSpareRoom();

  const ResourceBundle& rsrc_;
  const Log log_{rsrc_, kAudioFetchModule};
  const InetService inet_;
  const u32 engine_rate_;
  AudioVarLenBuf& task_;
  FetchStream fetch_{inet_};
  InetPropertyMap info_{*inet_.table()};
};

}  // namespace kx
