#include "update/update_record.h"

#include <algorithm>
#include <utility>

#include "console/interrupts.h"
#include "update/update_names.h"

namespace korvant {
namespace {

struct StepWord {
  RecordStep step;
  const char* word;
  bool names_a_file;
};

// Each line is its word and, for a file, two paths, every field ended by a
// NUL: no path holds one, and a line that a crash cut off lacks its last.
constexpr StepWord kStepWords[] = {
    {RecordStep::kNew, "new", true},     {RecordStep::kAdded, "added", true},
    {RecordStep::kSaved, "saved", true}, {RecordStep::kCommit, "commit", false},
    {RecordStep::kUndo, "undo", false},
};

const StepWord* word_of(RecordStep step) {
  for (const StepWord& word : kStepWords) {
    if (word.step == step) return &word;
  }
  return nullptr;
}

const StepWord* step_of(const std::string& word) {
  for (const StepWord& step : kStepWords) {
    if (word == step.word) return &step;
  }
  return nullptr;
}

}  // namespace

RecordStep RecordText::decision() const {
  RecordStep last = RecordStep::kNew;
  for (const RecordLine& line : lines) {
    if (line.step == RecordStep::kCommit || line.step == RecordStep::kUndo) {
      last = line.step;
    }
  }
  return last;
}

std::vector<std::string> RecordText::targets() const {
  std::vector<std::string> found;
  for (const RecordLine& line : lines) {
    if (!line.target.empty() &&
        std::find(found.begin(), found.end(), line.target) == found.end()) {
      found.push_back(line.target);
    }
  }
  return found;
}

std::string record_bytes(const RecordLine& line) {
  const StepWord* word = word_of(line.step);
  std::string bytes = word->word;
  bytes += '\0';
  if (word->names_a_file) {
    bytes += line.target;
    bytes += '\0';
    bytes += line.file;
    bytes += '\0';
  }
  return bytes;
}

RecordText parse_record(const std::string& bytes) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    fields.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  RecordText text;
  for (std::size_t at = 0; at < fields.size();) {
    const StepWord* step = step_of(fields[at]);
    std::size_t size = step != nullptr && step->names_a_file ? 3 : 1;
    if (step == nullptr || at + size > fields.size()) break;
    RecordLine line;
    line.step = step->step;
    if (step->names_a_file) {
      line.target = fields[at + 1];
      line.file = fields[at + 2];
      if (line.target.empty() || line.file.empty()) break;
    }
    text.lines.push_back(std::move(line));
    at += size;
  }
  return text;
}

UpdateRecord::UpdateRecord(Disk& files, std::string path, std::string named)
    : files_(files), path_(std::move(path)), named_(std::move(named)) {
  readable_.mode = 0644;
}

UpdateRecord::~UpdateRecord() {
  if (made_) (void)remove();
}

int UpdateRecord::add(const RecordLine& line) {
  if (!made_) {
    // An interrupt between making the record and noting it would leave it.
    InterruptHold hold;
    int error = files_.create(path_, handle_);
    if (error != 0) {
      handle_ = -1;
      return error;
    }
    made_ = true;
    slot_ = remove_on_interrupt(path_);
    error = files_.take_owner_and_mode(handle_, readable_);
    if (error != 0) return error;
  }
  if (handle_ < 0) return files_.io_error();
  std::string bytes = record_bytes(line);
  return files_.write(handle_, bytes.data(), bytes.size());
}

int UpdateRecord::make_lasting() {
  if (handle_ < 0) return files_.io_error();
  if (int error = files_.sync(handle_)) return error;
  if (named_lasting_) return 0;
  int error = files_.sync_folder(folder_to_open(path_));
  named_lasting_ = error == 0;
  return error;
}

int UpdateRecord::remove() {
  if (handle_ >= 0) (void)files_.close(handle_);
  handle_ = -1;
  if (!made_) return 0;
  made_ = false;
  int error = files_.remove(path_);
  forget_on_interrupt(slot_);
  slot_ = -1;
  // A record that never lasted goes with the power anyway.
  if (error == 0 && named_lasting_) {
    error = files_.sync_folder(folder_to_open(path_));
  }
  return error;
}

void UpdateRecord::keep() {
  if (handle_ >= 0) (void)files_.close(handle_);
  handle_ = -1;
  made_ = false;
  forget_on_interrupt(slot_);
  slot_ = -1;
}

}  // namespace korvant
