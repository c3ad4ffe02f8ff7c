// Handles, result codes, opening and closing, and the log.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "core/api/api_common.h"
#include "core/api/content_types.h"
#include "core/api/live_record.h"
#include "interfaces/markers.h"
#include "tests/core/api/api_fixture.h"

namespace kx::test {
namespace {

using LifeCycle = ApiFixture;

TEST(PublicCodes, OnlyKnownReasonsPass) {
  // Codes without the top bit are no errors and map to 0. Of the others the low 12 bits are kept
  // if they form a known reason, else the bare 0x80000000 remains. The whole of those bits
  // decides: 0x00d passes, but 0x40d and 0x80d, with the same low byte, do not.
  const std::pair<u32, u32> cases[] = {
      {0x81202807, 0x80000807}, {0x8120200d, 0x8000000d}, {0x8120201b, 0x8000001b},
      {0x8120201c, 0x80000000}, {0x81202113, 0x80000113}, {0x81202114, 0x80000000},
      {0x8120240e, 0x8000040e}, {0x8120240d, 0x80000000}, {0x8120280d, 0x80000000},
      {0x81202880, 0x80000880}, {0x00000001, 0},          {0x01202003, 0}};
  for (const auto& [inner, outer] : cases) {
    EXPECT_EQ(tts_kx_mrbl_MapTtsegErrToAPI(ErrorCode(inner)), outer) << std::hex << inner;
  }
  EXPECT_EQ(tts_kx_TextMime2kx("text/html")->format, 1u);
  EXPECT_FALSE(tts_kx_TextMime2kx("text/html")->is_plain);
  EXPECT_FALSE(tts_kx_TextMime2kx("text/plain"));
  // A field added to or widened in one of these records would move its size and fail here.
  EXPECT_EQ(sizeof(KX_MARKINFO), 48u);
  EXPECT_EQ(sizeof(KX_TAINFO), 32u);
  EXPECT_EQ(sizeof(MarkerT), 32u);
}

TEST_F(LifeCycle, InitializeChecksTheInstallRecord) {
  const auto initialize = [&](auto change) {
    KX_INSTALL install = platform.Install();
    change(install);
    // The handle starts out filled, so a null record afterwards shows that a failed initialize
    // clears it and leaves the caller nothing that looks usable.
    KX_HCLASS engine{&install, 1};
    const KX_ERROR result = kx_ttsInitialize(&install, &engine);
    EXPECT_EQ(engine.record, nullptr);
    return result;
  };
  // A wrong version, a missing heap and a missing data stream share one code. Absent broker text
  // has another, and broken broker text need only fail.
  EXPECT_EQ(initialize([](KX_INSTALL& it) { it.version = 0x510; }), 0x80000300);
  EXPECT_EQ(initialize([](KX_INSTALL& it) { it.heap = nullptr; }), 0x80000300);
  EXPECT_EQ(initialize([](KX_INSTALL& it) { it.data_stream = nullptr; }), 0x80000300);
  EXPECT_EQ(initialize([](KX_INSTALL& it) { it.broker_text = nullptr; }), 0x80000012);
  EXPECT_NE(initialize([](KX_INSTALL& it) { it.broker_text = "<?xml <broken"; }), KX_OK);
  EXPECT_EQ(kx_ttsInitialize(nullptr, nullptr), 0x80000006);
}

// The platform's heap frees what it is given back, so a released handle points at freed memory.
TEST_F(LifeCycle, HandlesAreCheckedAndReleasedOnesRefused) {
  KX_INSTALL install = platform.Install();
  KX_HCLASS engine;
  KX_HINSTANCE channel;
  ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
  ASSERT_EQ(kx_ttsOpen(engine, install.heap_context, nullptr, &channel, nullptr), KX_OK);
  EXPECT_EQ(*static_cast<u32*>(channel.record), 0x734f424au);

  EXPECT_EQ(kx_ttsStop({}), 0x80000008);
  // Both halves of a handle must belong together, and to the right kind. Either half taken from
  // the other handle, or a tag off by one, is refused.
  EXPECT_EQ(kx_ttsStop({engine.record, channel.tag}), 0x80000008);
  EXPECT_EQ(kx_ttsStop({channel.record, channel.tag + 1}), 0x80000008);
  EXPECT_EQ(kx_ttsUnInitialize({engine.record, channel.tag}), 0x80000008);
  EXPECT_EQ(kx_ttsUnInitialize({channel.record, engine.tag}), 0x80000008);
  // The class still has an open instance, so its release is refused and it stays usable: the same
  // call succeeds once the channel is closed.
  EXPECT_EQ(kx_ttsUnInitialize(engine), 0x80000011);
  EXPECT_EQ(kx_ttsClose(channel), KX_OK);
  const KX_INTEXT text = InText(Wide("a"));
  // The record's memory is already freed here, so the handle has to be refused without reading
  // what it points at.
  EXPECT_EQ(kx_ttsProcessText2Speech(channel, &text), 0x80000008);
  EXPECT_EQ(kx_ttsClose(channel), 0x80000008);
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
  EXPECT_EQ(kx_ttsUnInitialize(engine), 0x80000008);
  EXPECT_EQ(kx_ttsClose(channel), 0x80000008);
}

// A heap that hands a freed block out again for the next request of its size, so that an instance
// opened after another was closed takes the record's address.
class ReusingHeap {
 public:
  ReusingHeap() = default;
  // The heap owns the blocks in freed_; a copy would free them a second time.
  ReusingHeap(const ReusingHeap&) = delete;
  ReusingHeap& operator=(const ReusingHeap&) = delete;
  ~ReusingHeap() {
    // Only blocks that were given back are freed here. Those still listed in sizes_ belong to
    // their users, so the engine must be released before the heap goes.
    for (const auto& [block, size] : freed_) std::free(block);
  }

  static const IHeap kTable;

 private:
  static ReusingHeap& Of(void* heap) { return *static_cast<ReusingHeap*>(heap); }

  void* Take(u32 size) {
    // The search runs from the back, so the block freed last among those of exactly this size is
    // taken. This is what puts a reopened record at the address of the one just closed.
    const auto found = std::find_if(freed_.rbegin(), freed_.rend(),
                                    [&](const auto& block) { return block.second == size; });
    void* block = found != freed_.rend() ? found->first : std::malloc(size);
    // The base of a reverse iterator points one element past it, so the next one's base is the
    // forward iterator to the found block itself.
    if (found != freed_.rend()) freed_.erase(std::next(found).base());
    sizes_[block] = size;
    return block;
  }

  void* Resize(void* block, u32 size) {
    // The new block is taken before the old one is given back, so the two never overlap and the
    // copy reads intact data. The copy stops at the smaller size, and a null block makes this a
    // plain allocation.
    void* fresh = Take(size);
    if (block != nullptr) {
      std::memcpy(fresh, block, std::min(size, sizes_.at(block)));
      Give(block);
    }
    return fresh;
  }

  void Give(void* block) {
    if (block == nullptr) return;
    // Null is ignored. A block that is not handed out, such as one given back twice, has no entry
    // in sizes_, and at() throws.
    freed_.emplace_back(block, sizes_.at(block));
    sizes_.erase(block);
  }

  // Blocks now in use, with the size each was asked for. A block is either here or in freed_, not
  // in both.
  std::map<void*, u32> sizes_;
  // Blocks given back, oldest first, waiting for a request of the same size.
  std::vector<std::pair<void*, u32>> freed_;
};

const IHeap ReusingHeap::kTable{
    [](void* heap, u32 size) { return Of(heap).Take(size); },
    [](void* heap, u32 count, u32 size) {
      // A reused block still holds the bytes of its last user, so the zeroing cannot be left to
      // the system's allocator.
      return std::memset(Of(heap).Take(count * size), 0, count * size);
    },
    [](void* heap, void* block, u32 size) { return Of(heap).Resize(block, size); },
    [](void* heap, void* block) { Of(heap).Give(block); }};

TEST_F(LifeCycle, AStaleHandleDoesNotReachTheRecordThatTookItsPlace) {
  ReusingHeap heap;
  KX_INSTALL install = platform.Install();
  install.heap = &ReusingHeap::kTable;
  install.heap_context = &heap;
  KX_HCLASS engine;
  KX_HINSTANCE first, second;
  ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
  ASSERT_EQ(kx_ttsOpen(engine, &heap, nullptr, &first, nullptr), KX_OK);
  ASSERT_EQ(kx_ttsClose(first), KX_OK);
  ASSERT_EQ(kx_ttsOpen(engine, &heap, nullptr, &second, nullptr), KX_OK);
  // Without this the rest would prove nothing: both handles must name the same address, so that
  // only their tags differ.
  ASSERT_EQ(second.record, first.record) << "the heap gave the record's block out again";
  EXPECT_EQ(kx_ttsStop(first), 0x80000008);
  EXPECT_EQ(kx_ttsClose(first), 0x80000008);
  // The refused calls with the old handle left the new instance open.
  EXPECT_EQ(kx_ttsClose(second), KX_OK);
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);

  KX_HCLASS again;
  ASSERT_EQ(kx_ttsInitialize(&install, &again), KX_OK);
  // The engine's record returns to its address as well, so the old class handle too can be told
  // from the new one by its tag alone.
  ASSERT_EQ(again.record, engine.record);
  EXPECT_EQ(kx_ttsUnInitialize(engine), 0x80000008);
  EXPECT_EQ(kx_ttsUnInitialize(again), KX_OK);
}

// Random sequences of initializing, opening, closing and releasing, on a heap that hands freed
// blocks out again, against a plain model of which handles are open. Every call is also tried with
// released handles, with the handle of the other kind and with made-up tags and addresses: those
// are refused and change nothing.
TEST_F(LifeCycle, HandlesFollowAModelOfWhatIsOpen) {
  ReusingHeap heap;
  KX_INSTALL install = platform.Install();
  install.heap = &ReusingHeap::kTable;
  install.heap_context = &heap;
  // The model's view of a class. One with open instances must refuse its release, so their number
  // is kept. Released entries stay in the list, to be tried again as stale handles.
  struct Engine {
    KX_HCLASS handle;
    int instances = 0;
    bool open = true;
  };
  // The engine is held as an index, because a reference would dangle when the vector grows.
  struct Channel {
    KX_HINSTANCE handle;
    size_t engine;
    bool open = true;
  };
  std::vector<Engine> engines;
  std::vector<Channel> channels;
  // The fixed seed gives the same sequence in each run, so a failing step number can be replayed.
  std::mt19937 random(46);
  // size must not be zero, so the branches below check for an empty list first.
  const auto any = [&](size_t size) { return size_t(random() % size); };
  // Stopping an idle instance is refused as a wrong state and changes nothing, which makes it a
  // probe: the two codes tell an open handle from a stale one.
  const auto stop_gives = [](bool open) { return open ? KX_E_WRONG_STATE : KX_E_BAD_HANDLE; };
  int reused = 0;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    // Of eight values, 0 initializes, 1 releases, 2 to 4 open, 5 and 6 close and 7 tries bad
    // handles. Opening is likelier than closing, so instances pile up. Until there is a channel, 5
    // to 7 do nothing.
    const u32 action = random() % 8;
    if (action == 0 || engines.empty()) {
      KX_HCLASS handle;
      ASSERT_EQ(kx_ttsInitialize(&install, &handle), KX_OK);
      engines.push_back({handle});
    } else if (action == 1) {
      Engine& engine = engines[any(engines.size())];
      const KX_ERROR expected = !engine.open            ? KX_E_BAD_HANDLE
                                : engine.instances != 0 ? KX_E_WRONG_STATE
                                                        : KX_OK;
      ASSERT_EQ(kx_ttsUnInitialize(engine.handle), expected);
      // A refused release leaves the class open; only a successful one marks it closed.
      engine.open = engine.open && expected != KX_OK;
    } else if (action <= 4) {
      const size_t index = any(engines.size());
      KX_HINSTANCE handle{};
      const KX_ERROR opened = kx_ttsOpen(engines[index].handle, &heap, nullptr, &handle, nullptr);
      ASSERT_EQ(opened, engines[index].open ? KX_OK : KX_E_BAD_HANDLE);
      if (opened != KX_OK) continue;
      // Adds one for each earlier channel whose record had this address, so a block used many
      // times over counts more than once.
      for (const Channel& before : channels) reused += before.handle.record == handle.record;
      channels.push_back({handle, index});
      ++engines[index].instances;
    } else if (action <= 6 && !channels.empty()) {
      Channel& channel = channels[any(channels.size())];
      ASSERT_EQ(kx_ttsClose(channel.handle), channel.open ? KX_OK : KX_E_BAD_HANDLE);
      if (channel.open) --engines[channel.engine].instances;
      channel.open = false;
    } else if (!channels.empty()) {
      const Channel& channel = channels[any(channels.size())];
      const Engine& engine = engines[any(engines.size())];
      const u32 tag = u32(random());
      u16 count = 0;
      ASSERT_EQ(kx_ttsStop(channel.handle), stop_gives(channel.open));
      // A null list asks only for the count. It serves as the harmless probe for a class handle.
      ASSERT_EQ(kx_ttsGetLanguageList(engine.handle, nullptr, &count),
                engine.open ? KX_OK : KX_E_BAD_HANDLE);
      ASSERT_EQ(kx_ttsStop({engine.handle.record, engine.handle.tag}), KX_E_BAD_HANDLE);
      ASSERT_EQ(kx_ttsUnInitialize({channel.handle.record, channel.handle.tag}), KX_E_BAD_HANDLE);
      ASSERT_EQ(kx_ttsClose({channel.handle.record, tag}), KX_E_BAD_HANDLE);
      ASSERT_EQ(kx_ttsUnInitialize({engine.handle.record, tag}), KX_E_BAD_HANDLE);
      // An address inside the record, with the right tag, is still not the record.
      ASSERT_EQ(kx_ttsClose({static_cast<char*>(channel.handle.record) + 8, channel.handle.tag}),
                KX_E_BAD_HANDLE);
      ASSERT_EQ(kx_ttsClose({nullptr, channel.handle.tag}), KX_E_BAD_HANDLE);
    }
  }
  // Guards the test itself: had the heap seldom reused an address, the model would have proved
  // little about stale handles.
  EXPECT_GT(reused, 100) << "the heap gave records' blocks out again";
  // Instances are closed before the classes, as a class with an open one refuses its release.
  // Handles already closed must still be refused at the very end.
  for (Channel& channel : channels) {
    EXPECT_EQ(kx_ttsClose(channel.handle), channel.open ? KX_OK : KX_E_BAD_HANDLE);
  }
  for (Engine& engine : engines) {
    EXPECT_EQ(kx_ttsUnInitialize(engine.handle), engine.open ? KX_OK : KX_E_BAD_HANDLE);
  }
}

// While every place in the table of open records is taken, an open and an initialize fail as out
// of memory and leave nothing behind. With one place free, every record takes that one, and the
// heap gives it the same block: only the handle's tag tells the closed instance from the next.
TEST_F(LifeCycle, HandlesStayApartWhenRecordsShareTheirPlaceAndBlock) {
  ReusingHeap heap;
  KX_INSTALL install = platform.Install();
  install.heap = &ReusingHeap::kTable;
  install.heap_context = &heap;
  KX_HCLASS engine;
  ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
  std::vector<std::unique_ptr<LiveRecord>> taken;
  const int record = 0;
  // Places are taken until the table refuses one. The engine already holds its own, and the check
  // below allows for fewer than eight places that were not free.
  for (;;) {
    auto place = std::make_unique<LiveRecord>();
    if (place->Enter(&record, 1).failed()) break;
    taken.push_back(std::move(place));
  }
  ASSERT_GT(taken.size(), LiveRecord::kCapacity - 8);
  KX_HINSTANCE first, second;
  KX_HCLASS other;
  EXPECT_EQ(kx_ttsOpen(engine, &heap, nullptr, &first, nullptr), 0x8000000a);
  EXPECT_EQ(kx_ttsInitialize(&install, &other), 0x8000000a);

  // Destroying the last entry frees its place, the only one in the table, so first and second must
  // both land there.
  taken.pop_back();
  ASSERT_EQ(kx_ttsOpen(engine, &heap, nullptr, &first, nullptr), KX_OK);
  ASSERT_EQ(kx_ttsClose(first), KX_OK);
  ASSERT_EQ(kx_ttsOpen(engine, &heap, nullptr, &second, nullptr), KX_OK);
  ASSERT_EQ(second.record, first.record);
  EXPECT_EQ(kx_ttsClose(first), 0x80000008);
  EXPECT_EQ(kx_ttsStop(second), KX_E_WRONG_STATE) << "it is open, and idle";
  EXPECT_EQ(kx_ttsClose(second), KX_OK);
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK) << "the failed open left no instance";
}

// Each lock entry of the release is refused in turn. The step that fails ends the release with
// its code, and the class can then be released whole: no failure is dropped, nothing leaks.
TEST_F(LifeCycle, TheFirstFailingStepEndsTheRelease) {
  KX_INSTALL install = platform.Install();
  // Round n has the nth lock entry refused, on a fresh class. The counter reads zero once that
  // refusal has happened. If it has not, the release took fewer than n entries, each has had its
  // turn, and the loop ends.
  for (int n = 1;; ++n) {
    KX_HCLASS engine;
    ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
    platform.fail_lock_entry = n;
    const KX_ERROR result = kx_ttsUnInitialize(engine);
    const bool refused = platform.fail_lock_entry == 0;
    // Cleared before the next call, so that a leftover count cannot refuse a lock in a later step.
    platform.fail_lock_entry = 0;
    if (!refused) {
      EXPECT_EQ(result, KX_OK);
      EXPECT_GT(n, 3) << "the release takes locks at every step";
      break;
    }
    EXPECT_EQ(result, 0x80000001) << n;
    // The failed release must have left the handle valid and the remaining parts in order, or this
    // second one could not succeed.
    EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK) << n;
  }
}

// Each lock that the release closes refuses in turn, once the engine has spoken and so holds the
// classes of a pipeline. The failure ends the release, and a second one finishes it.
TEST_F(LifeCycle, AReleaseReportsEachLockThatDoesNotClose) {
  KX_INSTALL install = platform.Install();
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    KX_HCLASS engine;
    ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
    {
      Speaker user(engine, install.heap_context);
      ASSERT_OK(user.Select("Ann"));
      ASSERT_EQ(user.Speak("abc").pcm, Tone(kAnn, "abc"));
    }
    // Set only now, so that n counts the locks closed by the release and not those of the speaker.
    platform.fail_lock_close = n;
    const KX_ERROR result = kx_ttsUnInitialize(engine);
    const bool refused = platform.fail_lock_close == 0;
    platform.fail_lock_close = 0;
    if (!refused) {
      EXPECT_EQ(result, KX_OK);
      EXPECT_GT(n, 5) << "the release closes a lock for each part";
      break;
    }
    // The second release needs the record, so a failure must not have freed it.
    ASSERT_EQ(result, 0x80000001) << "the record is gone";
    EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
  }
}

// Each lock entry of an open is refused in turn: the open fails, or the instance has its defaults.
// A refused read is no missing value, which the engine object would fill with its own.
TEST_F(LifeCycle, AnOpenWhoseLockIsRefusedFailsOrKeepsTheDefaults) {
  KX_INSTALL install = platform.Install();
  KX_HCLASS engine;
  ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    KX_HINSTANCE channel{};
    platform.fail_lock_entry = n;
    const KX_ERROR result = kx_ttsOpen(engine, install.heap_context, nullptr, &channel, nullptr);
    const bool refused = platform.fail_lock_entry == 0;
    platform.fail_lock_entry = 0;
    // An open may fail only because of the refusal. Nothing is closed in that case, and the final
    // release of the class shows that no instance was left behind.
    if (result != KX_OK) {
      EXPECT_TRUE(refused);
      continue;
    }
    // The open may also succeed in spite of a refused lock. Then the default must be there, 1 for
    // this parameter, and not a value filled in from elsewhere.
    KX_PARAM wait{KX_PARAM_WAITFACTOR};
    ASSERT_EQ(kx_ttsGetParamList(channel, &wait, 1), KX_OK);
    EXPECT_EQ(wait.value.number, 1);
    ASSERT_EQ(kx_ttsClose(channel), KX_OK);
    if (!refused) break;
  }
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
}

// Each lock that the close of an instance closes refuses in turn. The instance is gone all the
// same, so the close succeeds, the handle is refused from then on, and no lock stays open.
TEST_F(LifeCycle, ACloseWhoseLockDoesNotCloseSucceedsAndLeavesNoneOpen) {
  KX_INSTALL install = platform.Install();
  KX_HCLASS engine;
  ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
  // The locks of the class alone. Each close must bring the count back to this number, also when
  // one of its locks refused to close.
  const int locks = platform.open_locks();
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    KX_HINSTANCE channel{};
    ASSERT_EQ(kx_ttsOpen(engine, install.heap_context, nullptr, &channel, nullptr), KX_OK);
    platform.fail_lock_close = n;
    EXPECT_EQ(kx_ttsClose(channel), KX_OK);
    const bool refused = platform.fail_lock_close == 0;
    platform.fail_lock_close = 0;
    EXPECT_EQ(platform.open_locks(), locks);
    // The instance counts as closed although a lock failed, so its handle must not work a second
    // time.
    EXPECT_EQ(kx_ttsClose(channel), 0x80000008);
    if (!refused) {
      EXPECT_GT(n, 3) << "the objects, the parameters and the state each have a lock";
      break;
    }
  }
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
}

// Each lock entry of the close of an instance that has spoken is refused in turn. The instance is
// gone, so the close succeeds: the engine then releases whole, with nothing left.
TEST_F(LifeCycle, ACloseWhoseLockIsRefusedStillTakesTheInstanceDown) {
  KX_INSTALL install = platform.Install();
  std::vector<i16> pcm(64);
  // The callback lends the whole vector at each request for a buffer and ignores the other
  // messages. The samples themselves are not looked at: speaking only serves to fill the instance
  // with what the close must take down.
  const KX_OUTDEVINFO device{&pcm, [](KX_HINSTANCE, void* buffer, KX_CALLBACKMSG* message, void*) {
                               auto& samples = *static_cast<std::vector<i16>*>(buffer);
                               if (message->id == KX_MSG_OUTBUFREQ) {
                                 *static_cast<KX_OUTDATA*>(message->data) = {
                                     0, u32(samples.size() * sizeof(i16)), samples.data()};
                               }
                               return KX_OK;
                             }};
  const KX_PARAM voice[] = {Param(KX_PARAM_VOICE, "Ann"),
                            Param(KX_PARAM_TYPE_OF_CHAR, KX_CHAR_UTF8)};
  const KX_INTEXT text = InText("abc");
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    // A new class in each round, so that at its end the heap can be checked for being entirely
    // empty.
    KX_HCLASS engine;
    KX_HINSTANCE channel;
    ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
    ASSERT_EQ(kx_ttsOpen(engine, install.heap_context, nullptr, &channel, nullptr), KX_OK);
    ASSERT_EQ(kx_ttsSetOutDevice(channel, &device), KX_OK);
    ASSERT_EQ(kx_ttsSetParamList(channel, voice, 2), KX_OK);
    ASSERT_EQ(kx_ttsProcessText2Speech(channel, &text), KX_OK);
    // Counted from here, after the instance has spoken, so that n covers the lock entries of the
    // close alone.
    platform.fail_lock_entry = n;
    EXPECT_EQ(kx_ttsClose(channel), KX_OK);
    const bool refused = platform.fail_lock_entry == 0;
    platform.fail_lock_entry = 0;
    ASSERT_EQ(kx_ttsUnInitialize(engine), KX_OK);
    // Nothing may remain on the platform's heap, even though the close reported success over a
    // refused lock.
    ASSERT_EQ(platform.heap.live_blocks(), 0u);
    if (!refused) break;
  }
}

TEST_F(LifeCycle, AnInstanceHasItsOwnHeapAndCallbackContext) {
  ASSERT_OK(speaker.Open());
  TestHeap own_heap;
  std::vector<u32> messages;
  KX_HINSTANCE second;
  ASSERT_EQ(kx_ttsOpen(speaker.engine(), &own_heap, &speaker.log, &second, &messages), KX_OK);
  EXPECT_GT(own_heap.live_blocks(), 0u);

  const KX_PARAM voice = Param(KX_PARAM_VOICE, "Bob");
  const std::string text = Wide("a");
  const KX_INTEXT input = InText(text);
  KX_OUTDEVINFO device{};
  ASSERT_EQ(kx_ttsSetParamList(second, &voice, 1), KX_OK);
  // The device has no callback yet. It is refused, so the request after it finds no output device
  // and fails with a code of its own.
  EXPECT_EQ(kx_ttsSetOutDevice(second, &device), 0x80000012);
  EXPECT_EQ(kx_ttsProcessText2Speech(second, &input), 0x80000880);
  // The context is the pointer given to kx_ttsOpen, here the messages vector, and not one from the
  // device.
  device.callback = [](KX_HINSTANCE, void*, KX_CALLBACKMSG* message, void* context) {
    static_cast<std::vector<u32>*>(context)->push_back(message->id);
    return KX_OK;
  };
  ASSERT_EQ(kx_ttsSetOutDevice(second, &device), KX_OK);
  EXPECT_EQ(kx_ttsProcessText2Speech(second, &input), 0x80000807) << "it gives no buffer";
  // The request fails for want of a buffer, yet the last message, 2, still arrives after the
  // others.
  EXPECT_THAT(messages, ElementsAre(1, 8, 16, 2));
  // own_heap is destroyed at the end of the test, so the instance must have given its blocks back
  // by then.
  EXPECT_EQ(kx_ttsClose(second), KX_OK);
}

TEST_F(LifeCycle, EveryAllocationMayBeRefused) {
  // The function runs again for each refused allocation, so it closes what it opened, also after
  // an open that failed halfway.
  platform.heap.FailEachAllocation([&] {
    const ErrorCode result = speaker.Open();
    speaker.Close();
    return result;
  });
  EXPECT_TRUE(speaker.log.HasEvent(18011)) << "the instance's lip-sync object was not refused";

  // Whatever has failed, the instance speaks afterwards as before.
  ASSERT_OK(speaker.Select("Ann"));
  // The text changes the voice midway, so that the refusals also hit the switch from Ann to Bob.
  const std::string text = "A! \x1b\\voice=Bob\\ b.";
  const std::vector<i16> expected = speaker.Speak(text).pcm;
  for (const auto request : {&Speaker::Speak, &Speaker::SpeakCooperatively, &Speaker::Analyze}) {
    platform.heap.FailEachAllocation([&] {
      const Speech speech = (speaker.*request)(text);
      // A refused allocation may be survived, but then the audio must be complete: success with
      // missing or altered samples is not accepted. Analyze is left out of the comparison.
      if (speech.result.ok() && request != &Speaker::Analyze) {
        EXPECT_EQ(speech.pcm, expected);
      }
      return speech.result;
    });
  }
  // Goes to the other voice and back, so that a successful run ends where it began, on Ann. KX_TRY
  // leaves at the first failure.
  platform.heap.FailEachAllocation([&] {
    KX_TRY(speaker.Select("Cleo"));
    return speaker.Select("Ann");
  });
  EXPECT_EQ(speaker.Speak(text).pcm, expected);
}

TEST_F(LifeCycle, AnotherThreadCanStopARequest) {
  using Mutex = std::recursive_mutex;
  // The entries open, close, enter and leave a lock. The comma operator makes each return KX_OK
  // after its work.
  const ICritSec locks{[](void*, void*, void** lock) { return *lock = new Mutex, KX_OK; },
                       [](void* lock) { return delete static_cast<Mutex*>(lock), KX_OK; },
                       [](void* lock) { return static_cast<Mutex*>(lock)->lock(), KX_OK; },
                       [](void* lock) { return static_cast<Mutex*>(lock)->unlock(), KX_OK; }};
  KX_INSTALL install = platform.Install();
  install.critsec = &locks;
  KX_HCLASS engine;
  KX_HINSTANCE channel;
  ASSERT_EQ(kx_ttsInitialize(&install, &engine), KX_OK);
  ASSERT_EQ(kx_ttsOpen(engine, install.heap_context, nullptr, &channel, nullptr), KX_OK);
  // A buffer of a single sample makes the engine call back for each one, so the stop arrives while
  // speech is still to come.
  i16 sample;
  const KX_OUTDEVINFO device{&sample,
                             [](KX_HINSTANCE it, void* buffer, KX_CALLBACKMSG* message, void*) {
                               auto* data = static_cast<KX_OUTDATA*>(message->data);
                               if (message->id == KX_MSG_OUTBUFREQ)
                                 *data = {0, sizeof(i16), buffer};
                               if (message->id == KX_MSG_OUTBUFDONE && message->value == 0) {
                                 // The join holds up the callback until the stop has returned. If
                                 // the engine kept a lock during the callback that kx_ttsStop
                                 // needs, the two threads would wait for each other for good.
                                 std::thread([it] { EXPECT_EQ(kx_ttsStop(it), KX_OK); }).join();
                               }
                               return KX_OK;
                             }};
  const KX_PARAM voice = Param(KX_PARAM_VOICE, "Ann");
  const std::string text = Wide("abc");
  const KX_INTEXT input = InText(text);
  EXPECT_EQ(kx_ttsSetParamList(channel, &voice, 1), KX_OK);
  EXPECT_EQ(kx_ttsSetOutDevice(channel, &device), KX_OK);
  // The stopped request ends with 0x80000807. The next one on the same instance runs to its end,
  // so a stop does not outlast the request it hit.
  EXPECT_EQ(kx_ttsProcessText2Speech(channel, &input), 0x80000807);
  EXPECT_EQ(kx_ttsProcessText2Speech(channel, &input), KX_OK);
  EXPECT_EQ(kx_ttsClose(channel), KX_OK);
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
}

TEST_F(LifeCycle, TheFileLogTurnsOnTheLinesOfLaterInstances) {
  ASSERT_OK(speaker.Open());
  EXPECT_TRUE(speaker.log.lines.empty());
  KX_FILELOG settings{"logs", 0, 4, nullptr};
  EXPECT_EQ(kx_ttsSetFileLog(speaker.engine(), nullptr), 0x80000008);
  ASSERT_EQ(kx_ttsSetFileLog(speaker.engine(), &settings), KX_OK);
  LogRecorder own_log;
  KX_HINSTANCE second;
  // Opened after the log was set, since the setting reaches instances opened from then on. It has
  // its own recorder, which keeps its lines apart from the speaker's.
  ASSERT_EQ(kx_ttsOpen(speaker.engine(), &platform.heap, &own_log, &second, nullptr), KX_OK);
  // Nothing is being spoken, so the pause is refused, but the call is still logged from begin to
  // end.
  EXPECT_EQ(kx_ttsPause(second), 0x80000011);
  EXPECT_EQ(kx_ttsClose(second), KX_OK);
  EXPECT_THAT(own_log.lines, testing::IsSupersetOf({"Pause : Begin", "Pause : End"}));
  EXPECT_THAT(platform.FileText("logs/kalimorix_0.txt"), testing::HasSubstr("Pause : End"));
}

TEST_F(LifeCycle, TheTraceFileIsNamedWholeOrNotAtAll) {
  ASSERT_OK(speaker.Open());
  // "d/" and 509 characters make 511, the longest path that is taken. With "dd/" it would be 512,
  // which is refused.
  const std::string longest(509, 'f');
  // A slash is added only after a directory that is not empty and does not end in one. A null
  // directory counts as empty, and a null file leaves just "d/".
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"f", "d", "d/f"},   {"f", "d/", "d/f"},   {"f", "", "f"},
      {"f", nullptr, "f"}, {nullptr, "d", "d/"}, {longest.c_str(), "d", "d/" + longest}};
  for (const auto& [file, directory, path] : cases) {
    EXPECT_EQ(kx_ttsSetTsoLog(instance(), file, directory), KX_OK);
    EXPECT_EQ(params().TextOr("logtso.filename"), path);
  }
  EXPECT_EQ(kx_ttsSetTsoLog(instance(), longest.c_str(), "dd"), 0x80000009);
  // The refused name was not stored, not even in part: the path set before is still there.
  EXPECT_EQ(params().TextOr("logtso.filename"), "d/" + longest);
}

}  // namespace
}  // namespace kx::test
