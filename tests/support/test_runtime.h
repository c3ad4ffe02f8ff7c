// A resource bundle with heap, log, parameters and object container, for code that needs no broker.
#pragma once

#include "common/runtime/object_container.h"
#include "common/runtime/param_container.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_heap.h"

namespace kx::test {

struct TestRuntime {
  explicit TestRuntime(u32 log_level = kLogWarning) : log(log_level) { log.AttachTo(log_object); }
  ~TestRuntime() { EXPECT_OK(objects.ObjClose()) << "a shared object was not released"; }

  TestHeap heap;
  LogRecorder log;
  LogObject log_object{heap};
  ParamContainer params{heap};
  ResourceBundle rsrc{.heap = heap, .log = &log_object, .paramc = &params, .objc = &objects};
  ObjectContainer objects{rsrc};
};

}  // namespace kx::test
