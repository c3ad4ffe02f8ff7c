/*
 * Writes one folder of data files, headers and a notice. Constructing the object creates the
 * folder and clears old output, so that has to come before the first file is added; after that the
 * Add calls share only the folder's path and can come in any order.
 */
#include "samples/data/install/install.h"

#include "vdata.h"

namespace kx::samples {

Install::Install(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  for (const auto& file : std::filesystem::directory_iterator(folder_)) {
    const std::filesystem::path extension = file.path().extension();
    if (extension == ".dat" || extension == ".hdr") std::filesystem::remove(file);
  }
}

void Install::AddData(std::string_view broker_string, const datakit::Bytes& content) const {
  const std::string name = platform::vplatform_data_BuildFilenameFromBrokerId(broker_string);
  // The name is turned back and compared, so a broker string that does not survive both
  // conversions throws before anything is written.
  if (platform::vplatform_data_BuildBrokerIdFromFilename(name) != broker_string) {
    throw std::invalid_argument("no file name stands for " + std::string(broker_string));
  }
  datakit::WriteFile(folder_ / name, content);
}

void Install::AddHeader(const std::string& name, const datakit::HeaderWriter& header) const {
  datakit::WriteFile(folder_ / (name + ".hdr"), header.Text());
}

void Install::AddNotice(const std::string& package, std::string_view changes) const {
  datakit::ByteWriter notice;
  notice.Text("The data in this folder are a modified form of those in the Debian package ")
      .Text(package + ".\n")
      .Text(changes)
      .Text("\nThe package's own notice follows.\n\n")
      .Append(datakit::ReadFile("/usr/share/doc/" + package + "/copyright"));
  datakit::WriteFile(folder_ / "NOTICE.txt", notice.bytes());
}

}  // namespace kx::samples
