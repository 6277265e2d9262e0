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
// NUL, which no path holds, and the line by a newline. A line that a crash
// cut off lacks its end; one that a power cut tore, its rest turned to
// zeros, has a NUL where the newline should be.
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

// What the file of each step is called beside its target.
SiblingKind file_kind(RecordStep step) {
  return step == RecordStep::kSaved ? SiblingKind::kOld
                                    : SiblingKind::kRecorded;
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
  bytes += '\n';
  return bytes;
}

namespace {

// The field of `bytes` at `at`, up to its NUL, which `at` passes; false
// when it has none.
bool next_field(const std::string& bytes, std::size_t& at, std::string& field) {
  std::size_t end = bytes.find('\0', at);
  if (end == std::string::npos) return false;
  field.assign(bytes, at, end - at);
  at = end + 1;
  return true;
}

// The whole line of `bytes` at `at` into `line`, `at` passing it; false
// for a line that is not whole.
bool next_line(const std::string& bytes, std::size_t& at, RecordLine& line) {
  std::string word;
  if (!next_field(bytes, at, word)) return false;
  const StepWord* step = step_of(word);
  if (step == nullptr) return false;
  line = RecordLine{step->step, "", ""};
  if (step->names_a_file &&
      (!next_field(bytes, at, line.target) || line.target.empty() ||
       !next_field(bytes, at, line.file) || line.file.empty())) {
    return false;
  }
  if (at >= bytes.size() || bytes[at] != '\n') return false;
  ++at;
  return true;
}

}  // namespace

RecordText parse_record(const std::string& bytes) {
  RecordText text;
  RecordLine line;
  for (std::size_t at = 0; next_line(bytes, at, line);) {
    text.lines.push_back(std::move(line));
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

void UpdateRecord::expect(std::vector<RecordLine> lines) {
  expected_ = std::move(lines);
}

int UpdateRecord::name_file(const RecordLine& line, bool taken,
                            std::string& file) {
  auto same = [&](const RecordLine& other) {
    return other.step == line.step && other.target == line.target;
  };
  auto given = std::find_if(named_files_.rbegin(), named_files_.rend(), same);
  if (given != named_files_.rend() && !taken) {
    file = given->file;
    return 0;
  }
  if (taken || std::none_of(expected_.begin(), expected_.end(), same)) {
    expected_.push_back(RecordLine{line.step, line.target, ""});
  }
  // One write, and one sync, for every file still to be named.
  std::string bytes;
  for (RecordLine& next : expected_) {
    next.file = sibling_name(next.target, file_kind(next.step), random_tag());
    bytes += record_bytes(next);
  }
  int error = write(bytes);
  if (error == 0) error = make_lasting();
  if (error != 0) return error;
  for (RecordLine& next : expected_) named_files_.push_back(std::move(next));
  expected_.clear();
  given = std::find_if(named_files_.rbegin(), named_files_.rend(), same);
  file = given->file;
  return 0;
}

int UpdateRecord::add(const RecordLine& line) {
  return write(record_bytes(line));
}

int UpdateRecord::write(const std::string& bytes) {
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
  unsynced_ = true;
  return files_.write(handle_, bytes.data(), bytes.size());
}

int UpdateRecord::make_lasting() {
  if (handle_ < 0) return files_.io_error();
  if (unsynced_) {
    if (int error = files_.sync(handle_)) return error;
    unsynced_ = false;
  }
  if (named_lasting_) return 0;
  int error = files_.sync_folder(folder_to_open(path_));
  named_lasting_ = error == 0;
  return error;
}

// The folders of the files named, each once: their removals must last
// before the record's, or a power cut could bring back a file that no
// record names.
int UpdateRecord::sync_named_folders() {
  std::vector<std::string> synced;
  for (const RecordLine& line : named_files_) {
    std::string folder = folder_to_open(line.file);
    if (std::find(synced.begin(), synced.end(), folder) != synced.end()) {
      continue;
    }
    if (int error = files_.sync_folder(folder)) return error;
    synced.push_back(folder);
  }
  return 0;
}

int UpdateRecord::remove() {
  if (handle_ >= 0) (void)files_.close(handle_);
  handle_ = -1;
  if (!made_) return 0;
  if (named_lasting_) {
    if (int error = sync_named_folders()) {
      keep();
      return error;
    }
  }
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
