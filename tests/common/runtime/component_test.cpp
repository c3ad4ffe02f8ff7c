/*
 * Tests the base for components and the container that shares objects and data between them. A
 * small component, Echo, is wrapped into an interface table, and calls through that table show the
 * checks of versions and handles, the logging and the handling of refused memory. The container
 * tests follow registered objects and shared data from the first user to the last, also when
 * memory or the container's lock is refused. The last test covers the lock by itself.
 */
#include "common/runtime/component.h"

#include "tests/support/test_runtime.h"

namespace kx {
namespace {

struct IEcho : ComponentInterface {
  static constexpr std::string_view kType = "IEcho";
  size_t (*Length)(SafeHandle object) = nullptr;
};

// Has no object behind it; it serves to show that a cast to the wrong interface type is refused.
struct IOther : ObjectInterface {
  static constexpr std::string_view kType = "IOther";
};

enum class Event { kOutOfMemory = 30000 };

class Echo : public Component {
 public:
  // The last number marks the component's error codes: 0x99 shifted left by 20 bits, with the top
  // bit set, gives the 0x899 at the front of 0x89902807.
  static constexpr ModuleInfo kModule{"ECHO", "5.0", 0x99};
  static constexpr u32 kTag = 1;
  static constexpr u32 kClassTag = 2;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"Entering echo_%s", "Leaving echo_%s: %x"};

  explicit Echo(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  // Allocates the text, so opening an Echo takes two allocations: the object and this one.
  ErrorCode ObjOpen() { return text_.Assign("hello"); }
  // Fills in the result and still fails, so the caller gets both a result and an error code.
  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    return kModule.Error(Reason::kStopped);
  }
  size_t Length() const { return text_.size(); }

 private:
  mrblstring text_{heap()};
};

// Built at compile time. The helper fills the common slots from Echo, and Length is added by hand.
// Echo has no ObjReopen, so that slot stays null, as a test below checks.
constexpr IEcho kEcho = [] {
  auto table = MakeStageInterface<Echo, IEcho>();
  table.Length = kSlot<Echo, &Echo::Length>;
  return table;
}();

TEST(Component, ChecksVersionsAndHandlesAndLogsItsCalls) {
  test::TestRuntime runtime(kLogCalls);
  const ObjectInterface* table = nullptr;
  EXPECT_EQ(HandOutInterface<Echo>(kEcho, 2, table), 0x89902001);
  ASSERT_OK(HandOutInterface<Echo>(kEcho, 1, table));
  EXPECT_EQ(InterfaceCast<ComponentInterface>(table), &kEcho);
  EXPECT_EQ(InterfaceCast<IOther>(table), nullptr);
  EXPECT_EQ(kEcho.ObjReopen, nullptr);

  SafeHandle class_handle, object;
  ASSERT_OK(kEcho.ClassOpen(runtime.rsrc.handle(), &class_handle, nullptr));
  // The class object refers to the caller's bundle and does not copy it, so the bundle must
  // outlive it.
  EXPECT_EQ(ClassResources<Echo>(class_handle), &runtime.rsrc);
  OwnedObject<IEcho> echo;
  ASSERT_OK(echo.Open(&kEcho, class_handle, runtime.rsrc));
  ProcessResult result{};
  EXPECT_EQ(echo.Call(&IEcho::Process, kNullHandle, result), 0x89902807);
  EXPECT_EQ(echo.Call(&IEcho::Length), 5u);
  // Closed by hand, so that the lines for ObjClose are in the log before it is compared. Length
  // was called as well but leaves no lines.
  EXPECT_OK(echo.Close());
  EXPECT_EQ(runtime.log.lines,
            (std::vector<std::string>{"Entering echo_ObjOpen", "Leaving echo_ObjOpen: 0",
                                      "Entering echo_Process", "Leaving echo_Process: 89902807",
                                      "Entering echo_ObjClose", "Leaving echo_ObjClose: 0"}));

  // The wrong arguments are, in order: no place for the new handle, a class handle where resources
  // are due, a class handle where an object is due, and null handles. Length cannot return an
  // error code, so it returns 0.
  EXPECT_EQ(kEcho.ObjOpen(class_handle, runtime.rsrc.handle(), nullptr), 0x89902007);
  EXPECT_EQ(kEcho.ObjOpen(class_handle, class_handle, &object), 0x81602008);
  EXPECT_EQ(kEcho.Process(class_handle, kNullHandle, result), 0x89902008);
  EXPECT_EQ(kEcho.ObjClose(kNullHandle), 0x89902008);
  EXPECT_EQ(kEcho.Length(kNullHandle), 0u);
}

TEST(Component, ReportsRefusedMemoryAsItsOwn) {
  test::TestRuntime runtime;
  for (size_t allocation : {1, 2}) {
    runtime.heap.FailAllocation(allocation);
    // Starts as a non-null handle to show that a failed open resets it.
    SafeHandle object{&runtime, 5};
    EXPECT_EQ(kEcho.ObjOpen(kNullHandle, runtime.rsrc.handle(), &object), 0x8990200a);
    EXPECT_EQ(object, kNullHandle);
  }
  EXPECT_EQ(runtime.log.EventIds(), (std::vector<u32>{30000, 30000}));
}

TEST(ObjectContainer, CountsTheReferencesToARegisteredObject) {
  test::TestRuntime runtime;
  ObjectContainer& objects = runtime.objects;
  SharedObject<IEcho> user;
  EXPECT_EQ(user.Open(runtime.rsrc, "ECHO"), 0x8b602014);
  ASSERT_OK(objects.RegisterObject("ECHO", {1, &kEcho}));
  ASSERT_OK(user.Open(runtime.rsrc, "ECHO"));
  // A failed open must not leave a reference behind, or the object could not be unregistered
  // further down.
  EXPECT_EQ(SharedObject<IOther>().Open(runtime.rsrc, "ECHO"), 0x8b602008);

  // Registering the name again while it is in use replaces the entry, and the existing user sees
  // the new handle.
  ASSERT_OK(objects.RegisterObject("ECHO", {1, &kEcho, {&runtime, 9}}));
  EXPECT_EQ(user.handle().tag, 9u);
  // An object in use can neither be unregistered nor lost by closing the container.
  EXPECT_EQ(objects.UnregisterObject("ECHO"), 0x8b602011);
  EXPECT_EQ(objects.ObjClose(), 0x8b602011);
  user.Close();
  // No reference is left to release after the user closed.
  EXPECT_EQ(objects.ReleaseObject("ECHO"), 0x8b602011);
  EXPECT_OK(objects.UnregisterObject("ECHO"));
  EXPECT_EQ(objects.UnregisterObject("ECHO"), 0x89002014);
}

TEST(ObjectContainer, SharedDataLiveFromTheFirstUserToTheLast) {
  struct Voice {
    enum { kTag = 3 };
    explicit Voice(const ResourceBundle& rsrc) : name(rsrc.heap) {}
    mrblstring name;
  };
  test::TestRuntime runtime;
  runtime.heap.FailEachAllocation([&] {
    // Holds at the start of each run, so a run that failed must have freed all it took.
    EXPECT_EQ(runtime.heap.live_blocks(), 0u);
    int loads = 0;
    const auto load = [&](Voice& voice) { return ++loads, voice.name.Assign("Lark"); };
    SharedData<Voice> first, second;
    KX_TRY(first.Open(runtime.rsrc, "voice", load));
    KX_TRY(second.Open(runtime.rsrc, "voice", load));
    // The data must survive as long as the second user holds them, and they were loaded once for
    // both.
    first.Close();
    EXPECT_EQ(second->name, "Lark");
    EXPECT_EQ(loads, 1);
    return kOk;
  });
}

// Each entry of the container's lock is refused in turn while the first user opens shared data:
// the open fails and leaves nothing loaded, or it succeeds.
TEST(ObjectContainer, SharedDataThatCannotBeHandedOutIsClosed) {
  struct Voice {
    enum { kTag = 3 };
    explicit Voice(const ResourceBundle& rsrc) : name(rsrc.heap) {}
    mrblstring name;
  };
  // Static because the lock table takes plain functions, which cannot capture. It counts down at
  // each entry, and the entry that brings it to 0 is refused; started at 0 it goes negative and
  // refuses nothing.
  static int refuse_entry = 0;
  CritSecClass locks;
  locks.table.Enter = [](void*) { return --refuse_entry == 0 ? 0x80000062u : 0u; };
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    test::TestRuntime runtime;
    runtime.rsrc.critsec = &locks;
    ASSERT_OK(runtime.objects.ObjOpen());
    // Set after the container is open, so that only the entries made by opening the shared data
    // are counted.
    refuse_entry = n;
    SharedData<Voice> voice;
    const ErrorCode opened =
        voice.Open(runtime.rsrc, "voice", [](Voice& it) { return it.name.Assign("Lark"); });
    // A counter still above 0 means the open took fewer than n entries. All of them have then been
    // refused once, and the loop can end.
    const bool refused = refuse_entry <= 0;
    // Lets the cleanup that follows enter the lock unhindered.
    refuse_entry = 0;
    if (!refused) {
      EXPECT_OK(opened);
      break;
    }
    EXPECT_TRUE(opened.failed());
    EXPECT_EQ(runtime.heap.live_blocks(), 0u) << "the voice was loaded and left";
  }
}

TEST(CritSec, IsLeftAfterAFailureAndClosedWithItsOwner) {
  std::string calls;
  CritSecClass locks{.context = &calls};
  // Hands out the context as the lock, so that the other functions can append to the string: "("
  // for entering, ")" for leaving and "." for closing.
  locks.table.ObjOpen = [](void* context, void*, void** lock) { return *lock = context, 0u; };
  locks.table.Enter = [](void* lock) { return *static_cast<std::string*>(lock) += "(", 0u; };
  locks.table.Leave = [](void* lock) {
    // Leaving always fails here, yet Locked returns the result of the function it ran.
    return *static_cast<std::string*>(lock) += ")", 0x80000011;
  };
  locks.table.ObjClose = [](void* lock) { return *static_cast<std::string*>(lock) += ".", 0u; };
  {
    CritSec lock;
    ASSERT_OK(lock.ObjOpen(&locks));
    EXPECT_EQ(lock.Locked([] { return kOutOfMemory; }), kOutOfMemory);
    EXPECT_OK(lock.Locked([] { return kOk; }));
  }
  EXPECT_EQ(calls, "()().");
}

}  // namespace
}  // namespace kx
