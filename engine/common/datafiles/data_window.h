// The RIFF reader's view of its source: one mapped window, which moves only when the bytes asked
// for lie outside it.
#pragma once

#include "common/base/mrblstring.h"
#include "common/datafiles/detached_data.h"
#include "common/runtime/log.h"
#include "common/runtime/resource_bundle.h"

namespace kx {

class DataWindow {
 public:
  // Failures and log lines are those of `log`'s module.
  DataWindow(const ResourceBundle& rsrc, Log log) : rsrc_(&rsrc), log_(log), name_(rsrc.heap) {}

  // The name is set first. The source is opened by it, and again after each Detach.
  ErrorCode SetName(std::string_view name) { return name_.Assign(name); }
  const mrblstring& name() const { return name_; }

  ErrorCode OpenBrokerData(bool quiet);
  ErrorCode OpenFile();
  void OpenMemory(ByteSpan memory);
  ErrorCode Close();
  bool is_open() const { return source_ != Source::kNone; }

  // `bytes` last until the next call. kBadData when the source ends before them.
  ErrorCode Get(u64 offset, u32 size, ByteSpan& bytes);
  // Gives the range away together with the open source.
  ErrorCode Detach(u64 offset, u32 size, DetachedData& detached);

 private:
  enum class Source { kNone, kBroker, kFile, kMemory };

  bool Holds(u64 offset, u32 size) const;
  ErrorCode OpenSource();
  ErrorCode Map(u64 offset, u32 size);
  ErrorCode Unmap();

  const ResourceBundle* rsrc_;
  Log log_;
  mrblstring name_;
  Source source_ = Source::kNone;
  bool quiet_ = false;
  bool source_is_open_ = false;
  BrokerData data_;
  OsData file_;
  u32 start_ = 0;  // the offset of `window_` in the source
  ByteSpan window_;
};

}  // namespace kx
