// An application's platform services with nothing on disk: a counting heap, files in memory, and
// locks that check their use. A file or lock that is still open at the end fails the test.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "datakit/byte_writer.h"
#include "datakit/header_writer.h"
#include "tests/support/test_heap.h"

namespace kx::test {

class MemoryPlatform {
 public:
  MemoryPlatform();
  ~MemoryPlatform();

  // Under a path, or a broker id in lower case. It replaces a file of that name; whoever has the
  // old one open keeps it.
  void AddFile(const std::string& name, ByteSpan content);
  void AddFile(const std::string& name, std::string_view text) { AddFile(name, AsBytes(text)); }
  void RemoveFile(const std::string& name) { files_.erase(name); }
  bool HasFile(const std::string& name) const { return files_.contains(name); }
  std::string FileText(const std::string& name) const;
  std::vector<std::string> FileNames() const;

  // Files that are open, as streams or as mappings.
  int open_files() const { return open_files_; }
  int open_locks() const { return open_locks_; }

  // It refers to this object, and to `broker_text` as that is now.
  KX_INSTALL Install();

  TestHeap heap;
  // Starts with one header, since a broker refuses an empty text.
  std::string broker_text;
  // Whether the install record offers data mapping. Else the engine reads data into its heap.
  bool offers_mapping = false;
  // While set, every open, every read or every write fails.
  bool fail_opens = false;
  bool fail_reads = false;
  bool fail_writes = false;
  // Refuses the n-th lock entry from now (1 is the next, 0 none), and only that one.
  int fail_lock_entry = 0;
  // The n-th lock leave from now, and only that one, leaves the lock but reports a failure.
  int fail_lock_leave = 0;
  // Refuses the n-th closing of a lock from now, and only that one. The lock stays open.
  int fail_lock_close = 0;

  // The services of which one call can be refused. A refused read delivers nothing and the file
  // reports an error until the next read; a refused Leave leaves the lock but reports failure.
  enum class Service { kOpen, kRead, kSeek, kMap, kLockOpen, kLockEnter, kLockLeave, kLockClose };
  // Refuses the n-th call of `service` from now (1 is the next, 0 none), and only that one. With
  // `file`, only the opens of that file count.
  void RefuseCall(Service service, int n, std::string file = "");
  // What a refused lock call answers.
  KX_ERROR lock_refusal = 0x80000001;
  // Whether the refused call was reached.
  bool has_refused() const { return refusal_.has_refused; }
  // How often each service has been called.
  int calls(Service service) const { return calls_[size_t(service)]; }

 private:
  struct OpenFile;
  struct Lock;

  struct Refusal {
    Service service{};
    int countdown = 0;
    std::string file;
    bool has_refused = false;
  };
  // Counts the call; whether it is the one to refuse.
  bool Refuses(Service service, std::string_view file = "");

  std::map<std::string, std::shared_ptr<datakit::Bytes>> files_;
  Refusal refusal_;
  std::array<int, 8> calls_{};
  int open_files_ = 0;
  int open_locks_ = 0;
};

}  // namespace kx::test
