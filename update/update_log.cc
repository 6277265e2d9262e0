#include "update/update_log.h"

#include "console/shown_text.h"
#include "update/folder_trust.h"
#include "update/update_names.h"

namespace korvant {
namespace {

std::string utc_time(std::time_t when) {
  std::tm parts{};
#ifdef _WIN32
  (void)gmtime_s(&parts, &when);
#else
  (void)gmtime_r(&when, &parts);
#endif
  char text[32] = {};
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
    return "?";
  }
  return text;
}

// "A, B" of `names`.
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace

std::string log_line(std::time_t when, const UpdateReport& report) {
  std::string line =
      utc_time(when) + " status " + std::to_string(report.result.status);
  std::string said;
  if (!report.replaced.empty()) said += "replaced " + listed(report.replaced);
  if (!report.unchanged.empty()) {
    if (!said.empty()) said += "; ";
    said += "unchanged " + listed(report.unchanged);
  }
  for (const std::string* message :
       {&report.repaired, &report.result.message}) {
    if (message->empty()) continue;
    if (!said.empty()) said += "; ";
    said += *message;
  }
  if (!said.empty()) line += ": " + said;
  return shown_text(line) + "\n";
}

std::optional<std::string> append_to_log(Disk& files, const std::string& path,
                                         const std::string& line) {
  const std::string kStands = "; the night's status stands";
  if (auto refused = refuse_foreign_folder(files, folder_to_open(path))) {
    std::string message = refused->message;
    message.resize(message.size() - std::string(kKeptWords).size());
    return message + kStands;
  }
  FileHandle handle = -1;
  int error = files.open_append(path, handle);
  if (error == 0) {
    FileStatus status;
    error = files.status(handle, status);
    // A FIFO or a device at the name takes no log.
    if (error == 0 && status.kind != FileKind::kRegular) {
      error = files.io_error();
    }
    if (error == 0) error = files.write(handle, line.data(), line.size());
    int closed = files.close(handle);
    if (error == 0) error = closed;
  }
  if (error == 0) return std::nullopt;
  return path + ": " + files.error_text(error) + kStands;
}

}  // namespace korvant
