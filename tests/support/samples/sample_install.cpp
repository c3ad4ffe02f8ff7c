/*
 * Fills the install from the sample directory and its subdirectories: .hdr files are joined into
 * the broker text, and .dat files are added under their broker ids, a_b_c.dat as "a/b/c".
 */
#include "tests/support/samples/sample_install.h"

#include <algorithm>

namespace kx::test {

SampleInstall::SampleInstall() {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KX_SAMPLE_DATA)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() == ".hdr") broker_text += AsText(datakit::ReadFile(path));
    if (path.extension() != ".dat") continue;
    std::string broker_id = path.stem();
    std::replace(broker_id.begin(), broker_id.end(), '_', '/');
    AddFile(broker_id, datakit::ReadFile(path));
  }
}

}  // namespace kx::test
