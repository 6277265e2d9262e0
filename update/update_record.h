// The record of an update, beside its ASCII bulletin: a log, written ahead
// of each step, from which a run after a crash or a power cut learns every
// file that the update made and what it had decided to do with them.
#ifndef KORVANT_UPDATE_UPDATE_RECORD_H_
#define KORVANT_UPDATE_UPDATE_RECORD_H_

#include <string>
#include <vector>

#include "io/disk.h"

namespace korvant {

// What one line of the record tells.
enum class RecordStep {
  kNew,     // a new file for a target that holds an old one
  kAdded,   // a new file for a target that held none
  kSaved,   // the old file of a target, saved under a second name
  kCommit,  // every new file is on the disk: put them all in place
  kUndo,    // a rename failed: put every old file back
};

// One line of the record: a step, and for a file its target and its name.
struct RecordLine {
  RecordStep step = RecordStep::kNew;
  std::string target;
  std::string file;
};

// What a record read back holds: its whole lines, in order. A line cut off
// by a crash, and all after it, are not there.
struct RecordText {
  std::vector<RecordLine> lines;
  // The last decision written, kNew for none yet.
  RecordStep decision() const;
  // The targets that it names, each once, in the order first named.
  std::vector<std::string> targets() const;
};

// The bytes of `line` as the record keeps them.
std::string record_bytes(const RecordLine& line);

// Reads back what `bytes` holds.
RecordText parse_record(const std::string& bytes);

// The record of this run, made at the first line written and removed by
// its owner once nothing it names is left to finish. Each file is named
// in it, and the line lasts through a power cut with the record's own
// name, before the file is made; a decision lasts once make_lasting()
// says so.
class UpdateRecord {
 public:
  // The record `path`, the run's own and readable by everyone. It is
  // never given to a bulletin's owner: a record that another user can
  // write could send the next run, perhaps root's, to move any file.
  UpdateRecord(Disk& files, std::string path, std::string named);
  // A record still standing is removed: the run ends with nothing to
  // finish.
  ~UpdateRecord();
  UpdateRecord(const UpdateRecord&) = delete;
  UpdateRecord& operator=(const UpdateRecord&) = delete;

  // The files that the run may make, as `lines` without their names: a
  // new or an added one for each target, a saved one for each old file.
  // The first name_file() names them all, in one write and one sync.
  void expect(std::vector<RecordLine> lines);
  // The name of the file that `line` tells of, its own name left out,
  // into `file`: written in the record, and lasting there, before it is
  // given. With `taken`, the name given before was taken, and a new one
  // is written. 0 or the error.
  int name_file(const RecordLine& line, bool taken, std::string& file);
  // Appends `line`, making the record first if needed; 0 or the error.
  int add(const RecordLine& line);
  // Puts what was written, and the record's name, on the disk.
  int make_lasting();
  // Removes the record, once every step it names lasts: the removal of
  // each file that it names first, in that file's folder.
  int remove();
  // Leaves the record for the next run, which finishes what it names.
  void keep();
  const std::string& path() const { return path_; }
  // True while the record that this run made stands.
  bool made() const { return made_; }
  // The record's name beside the ASCII bulletin as the sysop spelt it.
  const std::string& named() const { return named_; }

 private:
  int write(const std::string& bytes);
  int sync_named_folders();

  Disk& files_;
  std::string path_;
  std::string named_;
  FileStatus readable_;
  FileHandle handle_ = -1;
  int slot_ = -1;
  bool made_ = false;
  bool named_lasting_ = false;
  // Written since the last sync.
  bool unsynced_ = false;
  // The files named so far, and those to be named at the next name_file().
  std::vector<RecordLine> named_files_;
  std::vector<RecordLine> expected_;
};

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_RECORD_H_
