// The broker's walk over install directories.
#include "common/broker/directory_scan.h"

#include "common/broker/header_text.h"
#include "common/os/os_search.h"
#include "common/runtime/log.h"

namespace kx {
namespace {

// Ends a walk that follows links in a circle.
constexpr int kMaxDirectoryDepth = 64;
constexpr std::string_view kHeaderExtension = ".hdr";
constexpr std::string_view kDataExtension = ".dat";

// Up to and including the last "/"; empty without one.
std::string_view DirectoryOf(std::string_view path) { return path.substr(0, path.rfind('/') + 1); }

constexpr std::string_view kSameDirectory = "/./";
constexpr std::string_view kParentDirectory = "/../";

// Whether a following ".." cancels the component: it is neither empty nor made only of dots.
bool IsNamed(std::string_view component) { return !TrimLeft(component, ".").empty(); }

// From the second character on, "/./" becomes "/", and "/../" goes together with the named
// component before it. After a removal the walk looks again from the "/" before what it removed.
void Normalise(mrblstring& path) {
  constexpr size_t kFirst = 1;
  for (size_t at = kFirst; at < path.size();) {
    const std::string_view rest = path.view().substr(at);
    if (rest.starts_with(kSameDirectory)) {
      path.Remove(at, kSameDirectory.size() - 1);
      continue;
    }
    if (rest.starts_with(kParentDirectory)) {
      const size_t start = DirectoryOf(path.view().substr(0, at)).size();
      if (IsNamed(path.view().substr(start, at - start))) {
        path.Remove(start, at - start + kParentDirectory.size());
        at = std::max(start, kFirst + 1) - 1;  // on the "/" before it, if that is not the first
        continue;
      }
    }
    ++at;
  }
}

// Turns a module path that is relative to the header's file into "FULLPATHCOMPONENT".
ErrorCode ExpandComponentPath(TagMap& tags) {
  const bool is_common = tags.Find(kTagComponent) == nullptr;
  const std::string_view tag = is_common ? kTagCommonComponent : kTagComponent;
  const mrblstring* relative_path = FindText(tags, tag);
  const mrblstring* header_file = FindText(tags, kTagHeaderFile);
  if (relative_path == nullptr || header_file == nullptr) return kOk;

  mrblstring path(tags.heap());
  KX_TRY(JoinPath(DirectoryOf(*header_file), *relative_path, path));
  KX_TRY(AddTextTag(tags, kTagFullPath, path));
  KX_TRY(tags.Remove(tag));
  return is_common ? AddTextTag(tags, kTagCommon, "1") : kOk;
}

class Scan {
 public:
  Scan(const ResourceBundle& rsrc, Registry& registry)
      : rsrc_(rsrc), log_(rsrc, kBrokerModule), registry_(registry) {}

  ErrorCode Walk(std::string_view directory, int depth) {
    if (depth > kMaxDirectoryDepth) return kBrokerModule.Error(Reason::kLimitReached);
    bool has_headers = false;
    KX_TRY(ForEach(directory, "*.hdr", EntryKind::kFile, [&](const Entry& file) {
      has_headers = true;
      return AddHeaderFile(file);
    }));
    if (!has_headers) {
      KX_TRY(ForEach(directory, "*.dat", EntryKind::kFile,
                     [&](const Entry& file) { return AddDataFile(file); }));
    }
    return ForEach(directory, "*", EntryKind::kDirectory, [&](const Entry& below) {
      return below.name == "." || below.name == ".." ? kOk : Walk(below.path, depth + 1);
    });
  }

 private:
  struct Entry {
    mrblstring name;
    mrblstring path;
  };

  template <class Visit>
  ErrorCode ForEach(std::string_view directory, std::string_view pattern, EntryKind kind,
                    Visit visit) const {
    Entry entry{mrblstring(rsrc_.heap), mrblstring(rsrc_.heap)};
    KX_TRY(JoinPath(directory, pattern, entry.path));
    OsSearch search;
    ErrorCode found = search.FindOpen(rsrc_.osspi, entry.path.CStr(), kind, entry.name);
    for (; found.ok(); found = search.FindNext(entry.name)) {
      KX_TRY(JoinPath(directory, entry.name, entry.path));
      KX_TRY(visit(entry));
    }
    return found.Is(Reason::kNotFound) ? search.FindClose() : found;
  }

  ErrorCode AddHeaderFile(const Entry& file) {
    if (file.name == kHeaderExtension || !file.name.view().ends_with(kHeaderExtension)) return kOk;
    Vector<TagMap> headers(rsrc_.heap);
    const ErrorCode parsed =
        log_.Report(tts_kx_hdrpars_ReadHeader(rsrc_.osspi, file.path.CStr(), headers),
                    BrokerEvent::kHeaderParse, {"file", file.path});
    if (parsed.Is(Reason::kOutOfMemory)) return parsed;
    for (TagMap& tags : headers) {
      KX_TRY(ExpandComponentPath(tags));
      KX_TRY(registry_.Register(file.path, std::move(tags)));
    }
    return kOk;
  }

  ErrorCode AddDataFile(const Entry& file) {
    std::string_view surrogate = file.name;
    surrogate.remove_suffix(std::min(surrogate.size(), kDataExtension.size()));
    KX_LOG(log_, kLogCalls, "brkhlp_FindHdrFileAndAddItem szFullPathName=%s", file.path.CStr());
    KX_LOG(log_, kLogCalls, "brkhlp_FindHdrFileAndAddItem szSurrogateBrokerString=%.*s",
           KX_SV(surrogate));
    TagMap tags = MakeTagMap(rsrc_.heap);
    KX_TRY(tts_kx_hdrpars_CreateSurrogateTagMap(surrogate, file.path, tags));
    KX_TRY(registry_.Register(file.path, std::move(tags)));
    KX_LOG(log_, kLogCalls, "brkhlp_FindHdrFileAndAddItem AddedNewSurrogateBrokerString=%.*s",
           KX_SV(surrogate));
    return kOk;
  }

  const ResourceBundle& rsrc_;
  Log log_;
  Registry& registry_;
};

}  // namespace

ErrorCode ScanDirectory(const ResourceBundle& rsrc, std::string_view directory,
                        Registry& registry) {
  return Scan(rsrc, registry).Walk(directory, 0);
}

ErrorCode JoinPath(std::string_view directory, std::string_view name, mrblstring& path) {
  const bool needs_slash = !directory.empty() && !name.empty() && !directory.ends_with('/');
  KX_TRY(kBrokerModule.Relabel(path.AssignAll({directory, needs_slash ? "/" : "", name})));
  Normalise(path);
  return kOk;
}

}  // namespace kx
