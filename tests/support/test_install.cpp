// Opening the base services on the platform in memory.
#include "tests/support/test_install.h"

#include <stdexcept>

namespace kx::test {

// Opens on first use, with the broker text and components gathered up to then. A failure throws,
// as there is no reference to return.
ClassServices& TestInstall::services() {
  if (services_ == nullptr) {
    services_ = std::make_unique<ClassServices>(Install());
    const ErrorCode opened =
        services_->Open({.broker_text = broker_text.c_str(), .components = components_.data()});
    if (opened.failed()) {
      throw std::runtime_error("the install did not open: " + testing::PrintToString(opened));
    }
    log.AttachTo(*services_->rsrc().log);
  }
  return *services_;
}

void TestInstall::Close() {
  if (services_ == nullptr) return;
  // Asked before the reset, so that an object still held shows up as a failed check.
  EXPECT_OK(objects().ObjClose()) << "a shared object was not released";
  services_.reset();
}

void TestInstall::AddData(std::string_view broker_string, ByteSpan content) {
  std::string id(broker_string);
  // Files are stored under the lower-case form of the broker string.
  MakeLower(id);
  AddFile(id, content);
}

void TestInstall::AddHeader(const datakit::HeaderWriter& header) {
  const std::string text = header.Text();
  // Kept even when the services are open, so that a later opening after Close has the header too.
  broker_text += text;
  if (services_ != nullptr) {
    EXPECT_OK(services_->broker_class().AddSystemInfo(text.c_str()));
  }
}

void TestInstall::AddComponent(const char* name, GetInterfaceFunction function) {
  ASSERT_LT(component_count_, kMaxComponents);
  components_[component_count_++] = {name, function};
}

}  // namespace kx::test
