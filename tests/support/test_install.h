// An install that lives in memory, with the engine's real broker, log, parameters and shared
// objects open on it. It knows only the components that the test adds, so a test program links
// just the libraries that it uses.
//
//   TestInstall install;
//   install.AddData("lid/enu", WriteLanguageModel(...));
//   install.AddComponent("fe/fe_lid", tts_kx_fe_lid_GetInterface);
//   ASSERT_OK(model.Load(install.rsrc(), "lid/enu"));
//   EXPECT_TRUE(install.log.HasEvent(275));
//
// Declare it before whatever is opened on it. Leaked memory, files, locks or shared objects fail
// the test.
#pragma once

#include "common/services/class_services.h"
#include "tests/support/log_recorder.h"
#include "tests/support/memory_platform.h"

namespace kx::test {

class TestInstall : public MemoryPlatform {
 public:
  ~TestInstall() { Close(); }

  // The services open at their first use; headers and components can be added before and after.
  const ResourceBundle& rsrc() { return services().rsrc(); }
  Broker& broker() { return *rsrc().broker; }
  ParamContainer& params() { return *rsrc().paramc; }
  ObjectContainer& objects() { return *rsrc().objc; }
  ClassServices& services();
  // Shuts the services down; their next use opens them anew.
  void Close();

  void AddData(std::string_view broker_string, ByteSpan content);
  void AddData(std::string_view broker_string, std::string_view text) {
    AddData(broker_string, AsBytes(text));
  }
  void AddHeader(const datakit::HeaderWriter& header);
  // `name` is a constant.
  void AddComponent(const char* name, GetInterfaceFunction function);

  LogRecorder log;

 private:
  static constexpr size_t kMaxComponents = 100;

  std::array<BuiltinComponent, kMaxComponents + 1> components_{};
  size_t component_count_ = 0;
  std::unique_ptr<ClassServices> services_;
};

}  // namespace kx::test
