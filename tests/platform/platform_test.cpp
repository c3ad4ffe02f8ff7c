/*
 * Checks how the platform layer builds its index of data files and its broker text, and how
 * streams, mappings and index lookups use them. Given directories, the layer scans them and can
 * save the result to a broker file and a list file; given none, it reads those files back. Tests
 * write small trees into a temporary directory, fetch the interfaces, then call through the
 * install structure, which one fixture holds and releases.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <map>

#include "datakit/byte_writer.h"
#include "tests/support/temp_dir.h"
#include "vdata.h"
#include "vfile.h"
#include "vplatform.h"

namespace kx::platform {
namespace {

using datakit::WriteFile;
using testing::AnyOf;
using testing::UnorderedElementsAre;
using IdsAndPaths = std::vector<std::pair<std::string, std::string>>;

// Owns the install structure and the temporary directory for one test. Tests call Get first, since
// Index and OpenStream work on the data context that it fills in.
class Platform : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the interfaces are let go while the directory still
  // exists. It also runs when a test released them itself or its last Get failed.
  ~Platform() override { vplatform_ReleaseInterfaces(&install_); }

  // Passing paths asks for a scan, passing none for reading the two files back. The previous
  // interfaces are released first, so a test may call this repeatedly. The config and its strings
  // last only for the call, so nothing in install_ may point into them afterwards.
  KX_ERROR Get(std::vector<std::string> paths, const char* broker_file = nullptr,
               const char* list_file = nullptr) {
    vplatform_ReleaseInterfaces(&install_);
    std::vector<const char*> pointers;
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    const PlatformConfig config{0x200, uint16_t(paths.size()), pointers.data(), broker_file,
                                list_file};
    return vplatform_GetInterfaces(&install_, &config);
  }

  // Copies the ids and paths, so a result can be compared with the index of a later Get, which
  // releases the one it came from.
  IdsAndPaths Index() {
    IdsAndPaths index;
    for (const DataFileEntry& entry : PlatformDataRecord::Of(install_.data_context).index) {
      index.emplace_back(entry.broker_id, entry.path);
    }
    return index;
  }

  KX_ERROR OpenStream(const std::string& name, const char* mode, void*& stream) {
    return install_.data_stream->Open(install_.data_context, nullptr, name.c_str(), mode, &stream);
  }

  // Must stay ahead of the two paths below, which are built from it.
  test::TempDir dir_;
  const std::string broker_ = dir_ / "binbroker.txt";
  const std::string list_ = dir_ / "filelist.txt";
  KX_INSTALL install_{};
};

TEST_F(Platform, ScanIsSavedAndReadBack) {
  const std::string root = dir_ / "tree";
  WriteFile(root + "/NAME.HDR", "<a/>");
  // Nothing stands before the dot, so its text must be missing from the headers.
  WriteFile(root + "/.hdr", "too short a name");
  WriteFile(root + "/readme.txt", "other");
  WriteFile(root + "/En_US_fe.x.DAT", "1");
  WriteFile(root + "/a voice.dat/v.hdr", "<b/>");
  WriteFile(root + "/a voice.dat/deep/lark.dat", "2");
  // Links back to the root: a scan that followed it would meet the same files again.
  std::filesystem::create_directory_symlink(root, root + "/a voice.dat/deep/loop");

  // A directory that does not exist is passed over without an error.
  ASSERT_EQ(Get({dir_ / "missing", root}, broker_.c_str(), list_.c_str()), 0u);
  const IdsAndPaths scanned = Index();
  const std::string headers = install_.broker_text;
  // The id is the file name up to its first dot, in lower case, with each _ turned into /:
  // En_US_fe.x.DAT gives en/us/fe. Directory names do not enter it.
  EXPECT_THAT(scanned,
              UnorderedElementsAre(std::pair("en/us/fe", root + "/En_US_fe.x.DAT"),
                                   std::pair("lark", root + "/a voice.dat/deep/lark.dat")));
  // The order in which a directory lists its entries is not fixed, so either order of the texts is
  // right.
  EXPECT_THAT(headers, AnyOf("<a/><b/>", "<b/><a/>"));
  std::string lines;
  for (const auto& [id, path] : scanned) lines += id + "\t" + path + "\r\n";
  EXPECT_EQ(datakit::ReadFile(list_), datakit::ToBytes(lines));

  ASSERT_EQ(Get({}, broker_.c_str(), list_.c_str()), 0u);
  EXPECT_EQ(Index(), scanned);
  EXPECT_EQ(install_.broker_text, headers);
}

// Each would make the saved list file read back as another id or path.
TEST_F(Platform, ScanLeavesOutWhatTheListFileCannotHold) {
  const std::string root = dir_ / "tree";
  // The id would be "a b", but in the list file a blank ends the id.
  WriteFile(root + "/a b.dat", "1");
  WriteFile(root + "/tab\there.dat", "2");
  WriteFile(root + "/line\nbreak/c.dat", "3");
  // Kept: the id ends at the first dot, so the blank is only in the path, which may hold blanks.
  WriteFile(root + "/kept.a b.dat", "4");
  WriteFile(root + "/inner blank/d.dat", "5");
  WriteFile(root + "/\rreturn.dat", "6");
  // Begins with a dot, which leaves an empty id.
  WriteFile(root + "/.hidden.dat", "7");
  WriteFile(root + "/.other.dat", "8");
  // The literal is split because the b of bom is a hex digit and would otherwise extend the \xBF
  // escape.
  WriteFile(root +
                "/\xEF\xBB\xBF"
                "bom.dat",
            "9");  // the list file may begin with one

  ASSERT_EQ(Get({root}, broker_.c_str(), list_.c_str()), 0u);
  const IdsAndPaths scanned = Index();
  EXPECT_THAT(scanned, UnorderedElementsAre(std::pair("kept", root + "/kept.a b.dat"),
                                            std::pair("d", root + "/inner blank/d.dat")));
  ASSERT_EQ(Get({}, broker_.c_str(), list_.c_str()), 0u);
  EXPECT_EQ(Index(), scanned);
}

// Opening a pipe for reading would wait for a writer that never comes.
TEST_F(Platform, PipesAreNeitherScannedNorRead) {
  WriteFile(dir_ / "tree/a.hdr", "<a/>");
  WriteFile(dir_ / "tree/b.dat", "1");
  for (const std::string& name : {dir_ / "tree/pipe.hdr", dir_ / "tree/pipe.dat", broker_, list_}) {
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0) << name;
  }
  // A link to a pipe has to be passed over too, so the kind of the link's target counts.
  std::filesystem::create_symlink(dir_ / "tree/pipe.hdr", dir_ / "tree/link.hdr");

  ASSERT_EQ(Get({dir_ / "tree"}), 0u);
  EXPECT_STREQ(install_.broker_text, "<a/>");
  EXPECT_EQ(Index(), (IdsAndPaths{{"b", dir_ / "tree/b.dat"}}));
  EXPECT_EQ(Get({}, nullptr, list_.c_str()), 0x80000004);
  // A well-formed list in a regular file, so the failure below can only come from the broker pipe.
  WriteFile(list_ + ".txt", "b " + dir_ / "tree/b.dat");
  EXPECT_EQ(Get({}, broker_.c_str(), (list_ + ".txt").c_str()), 0x80000004);
}

TEST_F(Platform, EmptyScanGivesEmptyFiles) {
  ASSERT_EQ(Get({dir_.path()}, broker_.c_str(), list_.c_str()), 0u);
  // A scan that finds no header leaves the text null, while reading back the empty file it saved
  // gives an empty string.
  EXPECT_EQ(install_.broker_text, nullptr);
  ASSERT_EQ(Get({}, broker_.c_str(), list_.c_str()), 0u);
  EXPECT_STREQ(install_.broker_text, "");
  EXPECT_EQ(Index(), IdsAndPaths{});
}

TEST_F(Platform, KeepsTheCallersBrokerTextAndHandsOutAHeap) {
  WriteFile(dir_ / "a.hdr", "<a/>");
  // A text set beforehand wins over the scanned header and stays the caller's: no release may free
  // or clear it, and Get itself begins with one.
  install_.broker_text = "mine";
  ASSERT_EQ(Get({dir_.path()}), 0u);
  auto* block = static_cast<char*>(install_.heap->Calloc(nullptr, 2, 4));
  block = static_cast<char*>(install_.heap->Realloc(nullptr, block, 100));
  // Byte 7 is the last of the 2 * 4 zeroed ones, and must survive the move to a larger block.
  EXPECT_EQ(block[7], 0);
  install_.heap->Free(nullptr, block);
  EXPECT_EQ(vplatform_ReleaseInterfaces(&install_), 0u);
  EXPECT_STREQ(install_.broker_text, "mine");
  EXPECT_EQ(install_.data_context, nullptr);
}

TEST_F(Platform, FailuresLeaveNothingToRelease) {
  const PlatformConfig newer{.version = 0x201};
  EXPECT_EQ(vplatform_GetInterfaces(&install_, &newer), 0x80000300);
  EXPECT_EQ(install_.heap, nullptr);

  WriteFile(dir_ / "a.hdr", std::string(100000, 'x'));
  // Saving the broker text without also naming a list file is refused.
  EXPECT_EQ(Get({dir_.path()}, broker_.c_str(), nullptr), 0x80000007);
  // /dev/full is a Linux device on which writes fail for lack of space.
  EXPECT_EQ(Get({dir_.path()}, "/dev/full", list_.c_str()), 0x80000005);
  // Also shows that the failed scans above left no list file behind.
  EXPECT_EQ(Get({}, nullptr, list_.c_str()), 0x80000003);
  EXPECT_EQ(Get({}, nullptr, dir_.path().c_str()), 0x80000004);
  // Unlike a pipe, a header whose link leads nowhere makes the whole scan fail.
  std::filesystem::create_symlink(dir_ / "missing", dir_ / "dangling.hdr");
  EXPECT_EQ(Get({dir_.path()}), 0x80000003);
  EXPECT_EQ(install_.data_context, nullptr);
  EXPECT_EQ(install_.broker_text, nullptr);
}

TEST_F(Platform, ListFileSyntax) {
  // Accepted forms: blanks or tabs around the id and the path are dropped, those inside the path
  // stay, lines end in \n or \r\n, a byte order mark may come first, and a last line of blanks
  // without a line end is ignored.
  for (const char* text : {"a\tp q\r\nb/c\tr\r\n",
                           "\xEF\xBB\xBF"
                           "a \t p q \t\nb/c r",
                           "a p q\n  b/c r\n \t"}) {
    WriteFile(list_, text);
    ASSERT_EQ(Get({}, nullptr, list_.c_str()), 0u) << text;
    EXPECT_EQ(Index(), (IdsAndPaths{{"a", "p q"}, {"b/c", "r"}})) << text;
  }
  // One bad line rejects the whole list: an empty line between entries, or an id with no path
  // behind it.
  for (const char* text : {"a p\n\nb q\n", "a", "a \t", "a \r\n", "a p\nb\n"}) {
    WriteFile(list_, text);
    EXPECT_EQ(Get({}, nullptr, list_.c_str()), 0x80000004) << text;
  }
}

TEST_F(Platform, StreamsOpenByIdOrPathAndSeek) {
  WriteFile(dir_ / "first.bin", "0123456789");
  // Both lines have the same id, and the first one wins. The second file does not exist, which
  // reading the list does not mind.
  WriteFile(list_, "a/b " + dir_ / "first.bin\na/b " + dir_ / "second.bin\n");
  ASSERT_EQ(Get({}, nullptr, list_.c_str()), 0u);
  const IDataStream& io = *install_.data_stream;

  void* stream = nullptr;
  // For reading, a name without a dot is looked up as an id; the next one has a dot and is opened
  // as a path, so its error differs.
  EXPECT_EQ(OpenStream("a/c", "rb", stream), 0x80000014);
  EXPECT_EQ(OpenStream(dir_ / "second.bin", "rb", stream), 0x80000003);
  ASSERT_EQ(OpenStream("a/b", "rb", stream), 0u);
  const auto read_two = [&] {
    char bytes[2];
    return std::string(bytes, io.Read(bytes, 1, 2, stream));
  };
  EXPECT_EQ(io.Seek(stream, 3, KX_SEEK_SET, KX_SEEK_FORWARD), 0u);
  // Asking for the size must not move the position, as the read that follows still starts at 3.
  EXPECT_EQ(io.GetSize(stream), 10u);
  EXPECT_EQ(read_two(), "34");
  // The position is 3 + 2 = 5 after the read, so four back is 1.
  EXPECT_EQ(io.Seek(stream, 4, KX_SEEK_CUR, KX_SEEK_BACKWARD), 0u);
  EXPECT_EQ(read_two(), "12");
  EXPECT_EQ(io.Seek(stream, 1, KX_SEEK_END, KX_SEEK_BACKWARD), 0u);
  EXPECT_EQ(read_two(), "9");
  // Reading at the end gives nothing and, as the next check shows, is no error.
  EXPECT_EQ(read_two(), "");
  EXPECT_EQ(io.Error(stream), 0u);
  EXPECT_EQ(io.Seek(stream, 0, 3, KX_SEEK_FORWARD), 0x80000007);
  // The offset is 2^31, one more than a signed 32-bit integer holds.
  EXPECT_EQ(io.Seek(stream, 0x80000000, KX_SEEK_SET, KX_SEEK_FORWARD), 0x80000104);
  EXPECT_EQ(io.Close(stream), 0u);

  // For writing, a name without a dot is a path too.
  ASSERT_EQ(OpenStream(dir_ / "log", "wb", stream), 0u);
  // The result counts elements, here two of two bytes each, not bytes.
  EXPECT_EQ(io.Write("abcd", 2, 2, stream), 2u);
  // The stream is still open, so the bytes must be flushed before another reader can see them.
  EXPECT_EQ(vplatform_file_Flush(stream), 0u);
  EXPECT_EQ(datakit::ReadFile(dir_ / "log"), datakit::ToBytes("abcd"));
  char byte = 0;
  // A failed read returns all ones instead of a count, and the error stays on the stream for Error
  // to report. Closing still succeeds.
  EXPECT_EQ(io.Read(&byte, 1, 1, stream), 0xFFFFFFFF);
  EXPECT_EQ(io.Error(stream), 0x80000004);
  EXPECT_EQ(io.Close(stream), 0u);
}

TEST_F(Platform, MappingHandsOutOneRangeAtATime) {
  WriteFile(dir_ / "a.dat", "0123456789");
  WriteFile(dir_ / "empty.dat", "");
  ASSERT_EQ(Get({dir_.path()}), 0u);
  const IDataMapping& io = vplatform_IDataMapping;

  void* mapping = nullptr;
  EXPECT_EQ(io.Open(install_.data_context, nullptr, "b", &mapping), 0x80000014);
  EXPECT_EQ(io.Open(install_.data_context, nullptr, "empty", &mapping), 0x80000004);
  ASSERT_EQ(io.Open(install_.data_context, nullptr, "a", &mapping), 0u);
  const void* data = nullptr;
  // The size goes in as a wish and comes back as what was mapped. From offset 7 of 10 bytes, 0
  // means up to the end, and ~0u is cut to the 3 that are left; adding 7 to it in 32 bits would
  // wrap to 6.
  for (auto [size, expected] :
       std::map<uint32_t, std::string>{{0, "789"}, {2, "78"}, {~0u, "789"}}) {
    uint32_t mapped = size;
    ASSERT_EQ(io.Map(mapping, 7, &mapped, &data), 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(data), mapped), expected);
    // Refused while a range is out, and data has to keep its value, since the Unmap below passes
    // it.
    EXPECT_EQ(io.Map(mapping, 0, &mapped, &data), 0x80000011);
    EXPECT_EQ(io.Unmap(mapping, data), 0u);
  }
  EXPECT_EQ(io.Unmap(mapping, data), 0x80000011);
  uint32_t size = 1;
  // Offset 10 is the file's size, so not one byte is left to map.
  EXPECT_EQ(io.Map(mapping, 10, &size, &data), 0x80000004);
  EXPECT_EQ(io.Close(mapping), 0u);
}

TEST_F(Platform, IndexEntriesKeepTheApplicationsData) {
  WriteFile(dir_ / "a.dat", "1");
  // Its id is "a" as well, since the case and the part behind the first dot do not count.
  WriteFile(dir_ / "deeper/A.x.dat", "2");
  ASSERT_EQ(Get({dir_.path()}), 0u);
  void* const context = install_.data_context;
  // Lookups give the first entry with the id. Which file that is depends on the scan order, so it
  // is taken from the index.
  const std::string first = Index().front().second;

  DataFileEntry* entry = nullptr;
  const char* path = nullptr;
  // Starts out non-null, so the null seen below proves that the call wrote it.
  void* stored = &entry;
  ASSERT_EQ(vplatform_data_GetEntry(context, "a", &entry, &path, &stored), 0u);
  EXPECT_EQ(path, first);
  EXPECT_EQ(stored, nullptr);
  int data = 0;
  // Only the pointer is kept with the entry, so later lookups return the address of data itself.
  EXPECT_EQ(vplatform_data_StoreData(entry, &data), 0u);
  ASSERT_EQ(vplatform_data_GetEntry(context, "a", &entry, &path, &stored), 0u);
  EXPECT_EQ(stored, &data);
  EXPECT_EQ(vplatform_data_RemoveData(entry), 0u);
  ASSERT_EQ(vplatform_data_GetEntry(context, "a", &entry, &path, &stored), 0u);
  EXPECT_EQ(stored, nullptr);

  ASSERT_EQ(vplatform_data_GetFullPathName("a", &path, context), 0u);
  EXPECT_EQ(path, first);
  EXPECT_EQ(vplatform_data_FreeFullPathName(path), 0u);

  void* info = &data;
  EXPECT_EQ(vplatform_data_GetPlatformInfo(context, &info), 0u);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(vplatform_data_SetPlatformInfo(context, &data), 0u);
  EXPECT_EQ(vplatform_data_GetPlatformInfo(context, &info), 0u);
  EXPECT_EQ(info, &data);

  // A lookup that fails must clear its three outputs, which hold older values here.
  stored = &data;
  EXPECT_EQ(vplatform_data_GetEntry(context, "b", &entry, &path, &stored), 0x80000014);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(stored, nullptr);
  EXPECT_EQ(vplatform_data_GetFullPathName("b", &path, context), 0x80000014);
  EXPECT_EQ(vplatform_data_GetEntry(nullptr, "a", &entry, &path, &stored), 0x80000007);
  EXPECT_EQ(vplatform_data_GetEntry(context, "a", nullptr, &path, &stored), 0x80000007);
  EXPECT_EQ(vplatform_data_GetFullPathName(nullptr, &path, context), 0x80000007);
  EXPECT_EQ(vplatform_data_StoreData(nullptr, &data), 0x80000007);
  EXPECT_EQ(vplatform_data_RemoveData(nullptr), 0x80000007);
  EXPECT_EQ(vplatform_data_GetPlatformInfo(nullptr, &info), 0x80000007);
  EXPECT_EQ(vplatform_data_SetPlatformInfo(nullptr, &data), 0x80000007);
}

TEST_F(Platform, FileNameHelpers) {
  // / becomes _, while capitals, _ and dots become -; lower-case letters and digits stay.
  EXPECT_EQ(vplatform_data_BuildFilenameFromBrokerId("en/uS_2.x"), "en_u--2-x.dat");
  WriteFile(list_, "");
  WriteFile(broker_, "x");
  EXPECT_TRUE(vplatform_CheckFileExists(broker_.c_str()));
  // An empty file counts as missing, and the check deletes it.
  EXPECT_FALSE(vplatform_CheckFileExists(list_.c_str()));
  EXPECT_FALSE(std::filesystem::exists(list_));
}

}  // namespace
}  // namespace kx::platform
