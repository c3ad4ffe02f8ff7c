// The platform tables over files in memory.
#include "tests/support/memory_platform.h"

#include <optional>

#include "common/base/strings.h"

namespace kx::test {
namespace {

constexpr KX_ERROR PlatformError(Reason reason) {
  return ErrorCode(0, ErrorClass::kApi, reason).value();
}

}  // namespace

// The state behind one handle, whether it was opened as a stream or as a mapping. Open allocates
// it and Close deletes it.
struct MemoryPlatform::OpenFile {
  static OpenFile& Of(void* handle) { return *static_cast<OpenFile*>(handle); }

  static KX_ERROR Open(void* context, void*, const char* name, const char* mode, void** handle) {
    MemoryPlatform& platform = *static_cast<MemoryPlatform*>(context);
    // While `fail_opens` is set, Refuses is not reached, so such opens are neither counted nor
    // bring a planned refusal closer.
    if (platform.fail_opens || platform.Refuses(Service::kOpen, name)) {
      return PlatformError(Reason::kOpenFailed);
    }
    // Writing starts with new, empty content, put in place before the check for existence. Handles
    // that are already open keep the old content.
    if (mode[0] == 'w') platform.AddFile(name, "");
    if (!platform.HasFile(name)) {
      // A dot marks the name as a path, otherwise it is a broker id: a missing "a.dat" gives
      // kOpenFailed, a missing "fe/a" gives kNotFound.
      return PlatformError(Contains(name, '.') ? Reason::kOpenFailed : Reason::kNotFound);
    }
    *handle = new OpenFile{platform, platform.files_.at(name)};
    ++platform.open_files_;
    return 0;
  }

  static KX_ERROR Close(void* handle) {
    EXPECT_FALSE(Of(handle).range) << "a file was closed while it was mapped";
    --Of(handle).platform.open_files_;
    delete &Of(handle);
    return 0;
  }

  static u32 Read(void* buffer, u32 size, u32 count, void* handle) {
    OpenFile& file = Of(handle);
    // The file reports the refused read until the next one.
    file.failed = file.platform.Refuses(Service::kRead);
    if (file.platform.fail_reads || file.failed) return KX_READ_ERROR;
    const ByteSpan rest = file.From(file.position);
    // Only whole items are delivered: with 10 bytes left, 5 items of 4 bytes become 2, and the
    // position moves by 8. At the end of the file the count is 0.
    count = std::min(count, u32(rest.size() / size));
    std::copy_n(rest.begin(), size * count, static_cast<u8*>(buffer));
    file.position += size * count;
    return count;
  }

  // Data goes to the end of the content whatever the position is, and the position does not move.
  static u32 Write(const void* buffer, u32 size, u32 count, void* handle) {
    OpenFile& file = Of(handle);
    if (file.platform.fail_writes) return 0;
    const u8* bytes = static_cast<const u8*>(buffer);
    file.content->insert(file.content->end(), bytes, bytes + size * count);
    return count;
  }

  static KX_ERROR Seek(void* handle, u32 offset, u32 origin, i32 direction) {
    OpenFile& file = Of(handle);
    // The origin indexes this array of start, current position and end, so it is checked before
    // use. The sum is made in 64 bits so that it can become negative instead of wrapping: 10 back
    // from the end of 100 bytes gives 90.
    const i64 origins[] = {0, i64(file.position), GetSize(handle)};
    if (origin > KX_SEEK_END) return PlatformError(Reason::kBadArgument);
    if (file.platform.Refuses(Service::kSeek)) return PlatformError(Reason::kSeekFailed);
    const i64 position = origins[origin] + i64{offset} * direction;
    // An offset with its top bit set is refused too. A position beyond the end is accepted, and
    // reads there deliver nothing.
    if (position < 0 || i32(offset) < 0) return PlatformError(Reason::kSeekFailed);
    file.position = size_t(position);
    return 0;
  }

  static u32 GetSize(void* handle) { return u32(Of(handle).content->size()); }

  static KX_ERROR Error(void* handle) {
    const OpenFile& file = Of(handle);
    return file.platform.fail_reads || file.failed ? PlatformError(Reason::kBadData) : 0;
  }

  // Opening a mapping is opening a stream for reading, so it counts as a kOpen call and in
  // `open_files_`.
  static KX_ERROR MapOpen(void* context, void* heap_context, const char* name, void** handle) {
    return Open(context, heap_context, name, "rb", handle);
  }

  // A range is a block of its own, so that the sanitizer sees a read beyond it or after Unmap.
  static KX_ERROR Map(void* handle, u32 offset, u32* size, const void** data) {
    OpenFile& file = Of(handle);
    const ByteSpan rest = file.From(offset);
    // A handle holds one range at a time, which must be unmapped before the next Map.
    if (file.range) return PlatformError(Reason::kWrongState);
    if (rest.empty() || file.platform.fail_reads || file.platform.Refuses(Service::kMap)) {
      return PlatformError(Reason::kBadData);
    }
    // The size is both request and answer. At offset 90 of 100 bytes, a request for 0 or for 50
    // becomes 10.
    if (*size == 0 || *size > rest.size()) *size = u32(rest.size());
    *data = file.range.emplace(rest.begin(), rest.begin() + *size).data();
    return 0;
  }

  static KX_ERROR Unmap(void* handle, const void* data) {
    OpenFile& file = Of(handle);
    // The pointer must be the very one that Map gave out, not one inside the range.
    if (!file.range || file.range->data() != data) return PlatformError(Reason::kWrongState);
    file.range.reset();
    return 0;
  }

  static constexpr IDataStream kStreams{Open, Close, Read, Seek, GetSize, Error, Write};
  static constexpr IDataMapping kMappings{MapOpen, Close, Map, Unmap, nullptr};

  // The offset is cut to the size because subspan is undefined beyond the end. Past the end this
  // gives an empty span.
  ByteSpan From(size_t offset) const {
    return ByteSpan(*content).subspan(std::min(offset, content->size()));
  }

  MemoryPlatform& platform;
  // Shared with the platform's map and with other handles on the file, so what one handle writes
  // shows at once in the others and in FileText.
  std::shared_ptr<datakit::Bytes> content;
  size_t position = 0;
  std::optional<datakit::Bytes> range;
  bool failed = false;
};

// A lock that counts its entries, so it may be entered again while held. It keeps no note of the
// thread.
struct MemoryPlatform::Lock {
  static Lock& Of(void* handle) { return *static_cast<Lock*>(handle); }

  static KX_ERROR Open(void* context, void*, void** handle) {
    if (static_cast<MemoryPlatform*>(context)->Refuses(Service::kLockOpen))
      return static_cast<MemoryPlatform*>(context)->lock_refusal;
    *handle = new Lock{*static_cast<MemoryPlatform*>(context)};
    ++Of(*handle).platform.open_locks_;
    return 0;
  }

  static KX_ERROR Close(void* handle) {
    int& refused = Of(handle).platform.fail_lock_close;
    // With a counter of 2, the first call lowers it to 1 and goes on, and the second reaches 0 and
    // is refused. A refused lock is not deleted, so it must be closed again before the platform
    // ends.
    if (refused != 0 && --refused == 0) return 0x80000001;
    if (Of(handle).platform.Refuses(Service::kLockClose)) return Of(handle).platform.lock_refusal;
    EXPECT_EQ(Of(handle).depth, 0) << "a lock was closed while it was held";
    --Of(handle).platform.open_locks_;
    delete &Of(handle);
    return 0;
  }

  static KX_ERROR Enter(void* handle) {
    int& refused = Of(handle).platform.fail_lock_entry;
    if (refused != 0 && --refused == 0) return 0x80000001;
    if (Of(handle).platform.Refuses(Service::kLockEnter)) return Of(handle).platform.lock_refusal;
    ++Of(handle).depth;
    return 0;
  }

  static KX_ERROR Leave(void* handle) {
    // The decrement is inside the assertion, so removing the check would also stop the count. It
    // comes before the refusals, since a refused Leave still leaves.
    EXPECT_GE(--Of(handle).depth, 0) << "a lock was left that was not held";
    int& refused = Of(handle).platform.fail_lock_leave;
    if (refused != 0 && --refused == 0) return 0x80000001;
    return Of(handle).platform.Refuses(Service::kLockLeave) ? Of(handle).platform.lock_refusal : 0;
  }

  static constexpr ICritSec kTable{Open, Close, Enter, Leave};

  MemoryPlatform& platform;
  int depth = 0;
};

MemoryPlatform::MemoryPlatform() : broker_text(datakit::HeaderWriter("install").Text()) {}

MemoryPlatform::~MemoryPlatform() {
  EXPECT_EQ(open_files_, 0) << "files were left open";
  EXPECT_EQ(open_locks_, 0) << "locks were left open";
}

// This replaces an earlier plan and resets has_refused.
void MemoryPlatform::RefuseCall(Service service, int n, std::string file) {
  refusal_ = {service, n, std::move(file), false};
}

// The call is counted before any filter. After RefuseCall(kOpen, 2, "a.dat"), opening a.dat lowers
// the countdown to 1, b.dat leaves it alone, and the next a.dat reaches 0 and is refused. At 0
// nothing more is refused.
bool MemoryPlatform::Refuses(Service service, std::string_view file) {
  ++calls_[size_t(service)];
  if (refusal_.countdown == 0 || refusal_.service != service) return false;
  if (!refusal_.file.empty() && refusal_.file != file) return false;
  if (--refusal_.countdown != 0) return false;
  refusal_.has_refused = true;
  return true;
}

void MemoryPlatform::AddFile(const std::string& name, ByteSpan content) {
  files_[name] = std::make_shared<datakit::Bytes>(content.begin(), content.end());
}

std::string MemoryPlatform::FileText(const std::string& name) const {
  return std::string(AsText(*files_.at(name)));
}

std::vector<std::string> MemoryPlatform::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [name, content] : files_) names.push_back(name);
  return names;
}

// Both contexts are `this`, because the Open functions cast them back to MemoryPlatform.
// `offers_mapping` is read here, so setting it later does not change a record already made.
KX_INSTALL MemoryPlatform::Install() {
  return {.version = KX_INSTALL_VERSION,
          .broker_text = broker_text.c_str(),
          .heap = &TestHeap::kTable,
          .heap_context = &heap,
          .critsec = &Lock::kTable,
          .critsec_context = this,
          .data_stream = &OpenFile::kStreams,
          .data_mapping = offers_mapping ? &OpenFile::kMappings : nullptr,
          .data_context = this};
}

}  // namespace kx::test
