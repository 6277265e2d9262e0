// What a power cut would leave of the folders that a test watches: every
// name and every file's bytes as they stand after each call, and when
// each was last made durable. A file's bytes and mode last once the file
// is synced; a name made, renamed or removed lasts once its folder is
// synced. After the cut, each folder and file goes back to its state at
// its last sync, or at a later call up to which the unsynced work is kept:
// the names and the bytes each up to a call of their own, so that a later
// change may outlast an earlier one, and the last write of a file may be
// torn, a part of it kept and the rest zeros.
#ifndef KORVANT_TESTS_SUPPORT_DURABLE_STATE_H_
#define KORVANT_TESTS_SUPPORT_DURABLE_STATE_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/file_bytes.h"
#include "support/system_path.h"
#include "update/update_names.h"

namespace korvant::test {

// How much of the work that was not made to last a power cut keeps.
struct CutKind {
  int names_kept = 0;  // folders' changes, up to this call; 0 for none
  int bytes_kept = 0;  // files' writes and modes, up to this call
  bool torn = false;   // the last of those writes kept only in part
  // The first folder watched keeps its changes as above; every other
  // loses all that were not made to last.
  bool first_folder_only = false;
};

class DurableState {
 public:
  // Watches `folder` (ending in its separator, as the update names it):
  // all that it holds now counts as durable.
  void watch(const std::string& folder) {
    Names names;
    for (const auto& entry :
         std::filesystem::directory_iterator(system_path(folder))) {
      if (!entry.is_regular_file()) continue;
      int id = next_id_++;
      std::string name = utf8_path(entry.path().filename());
      names[name] = id;
      Data data{read_file(folder + name),
                static_cast<unsigned>(entry.status().permissions())};
      data_[id].push_back({0, data});
    }
    folders_[folder].push_back({0, names});
    if (first_folder_.empty()) first_folder_ = folder;
  }

  // The calls, by number, as the update makes them; each is noted once it
  // has been made.
  void created(int call, const std::string& path, int handle) {
    Names* names = names_of(call, path);
    if (names == nullptr) return;
    int id = next_id_++;
    (*names)[name_part(path)] = id;
    handles_[handle] = id;
    data_[id].push_back({call, Data{}});
  }
  void wrote(int call, int handle, const char* bytes, std::size_t size) {
    Data* data = data_of(call, handle);
    if (data != nullptr) data->bytes.append(bytes, size);
  }
  void moded(int call, int handle, unsigned mode) {
    Data* data = data_of(call, handle);
    if (data != nullptr) data->mode = mode;
  }
  void synced(int call, int handle) {
    auto found = handles_.find(handle);
    if (found != handles_.end()) file_syncs_[found->second] = call;
  }
  void closed(int handle) { handles_.erase(handle); }
  void linked(int call, const std::string& path, const std::string& link) {
    int id = current_id(path);
    Names* names = names_of(call, link);
    if (id >= 0 && names != nullptr) (*names)[name_part(link)] = id;
  }
  void renamed(int call, const std::string& from, const std::string& to) {
    int id = current_id(from);
    if (id < 0 || current_id(to) == id) return;
    if (Names* names = names_of(call, from)) names->erase(name_part(from));
    if (Names* names = names_of(call, to)) (*names)[name_part(to)] = id;
  }
  void removed(int call, const std::string& path) {
    if (Names* names = names_of(call, path)) names->erase(name_part(path));
  }
  void folder_synced(int call, const std::string& folder) {
    if (folders_.count(folder) != 0) folder_syncs_[folder] = call;
  }
  // A lock file made by the lock call.
  void lock_made(int call, const std::string& path) {
    if (current_id(path) >= 0) return;
    Names* names = names_of(call, path);
    if (names == nullptr) return;
    int id = next_id_++;
    (*names)[name_part(path)] = id;
    data_[id].push_back({call, Data{}});
  }

  // The call of the last sync of any kind, 0 for none.
  int last_sync() const {
    int last = 0;
    for (const auto& sync : file_syncs_) last = std::max(last, sync.second);
    for (const auto& sync : folder_syncs_) last = std::max(last, sync.second);
    return last;
  }

  // Puts every watched folder back as the power cut leaves it, with the
  // unsynced work of the calls up to `kept` kept: 0 keeps none of it.
  void cut(int kept) const { cut(CutKind{kept, kept, false}); }

  // Puts every watched folder back as a cut of `kind` leaves it.
  void cut(const CutKind& kind) const {
    for (const auto& folder : folders_) {
      bool kept = !kind.first_folder_only || folder.first == first_folder_;
      int at = std::max(kept ? kind.names_kept : 0,
                        sync_of(folder_syncs_, folder.first));
      Names names = state_at(folder.second, at);
      for (const auto& entry :
           std::filesystem::directory_iterator(system_path(folder.first))) {
        if (entry.is_regular_file()) std::filesystem::remove(entry.path());
      }
      std::map<int, std::string> made;
      for (const auto& [name, id] : names) {
        std::string path = folder.first + name;
        auto first = made.find(id);
        if (first != made.end()) {
          std::filesystem::create_hard_link(system_path(first->second),
                                            system_path(path));
          continue;
        }
        int synced = sync_of(file_syncs_, id);
        Data data = state_at(data_.at(id), std::max(kind.bytes_kept, synced));
        if (kind.torn) tear(data_.at(id), synced, kind.bytes_kept, data);
        write_file(path, data.bytes);
        std::filesystem::permissions(
            system_path(path), static_cast<std::filesystem::perms>(data.mode));
        made[id] = path;
      }
    }
  }

 private:
  using Names = std::map<std::string, int>;
  struct Data {
    std::string bytes;
    unsigned mode = 0644;
  };
  template <typename State>
  using History = std::vector<std::pair<int, State>>;

  template <typename Key>
  static int sync_of(const std::map<Key, int>& syncs, const Key& key) {
    auto found = syncs.find(key);
    return found == syncs.end() ? 0 : found->second;
  }

  // The state after the last change at or before `call`; a file made
  // later has no bytes yet.
  template <typename State>
  static State state_at(const History<State>& history, int call) {
    State state{};
    for (const auto& change : history) {
      if (change.first > call) break;
      state = change.second;
    }
    return state;
  }

  // Tears the last write of `history` kept up to `kept` past the sync at
  // `synced`: of what it added to `data`, the first half stays and the
  // rest becomes zeros, as a sector that the power cut reached halfway.
  static void tear(const History<Data>& history, int synced, int kept,
                   Data& data) {
    std::size_t last = 0;
    while (last + 1 < history.size() && history[last + 1].first <= kept) {
      ++last;
    }
    if (last == 0 || history[last].first <= synced) return;
    const std::string& before = history[last - 1].second.bytes;
    const std::string& after = history[last].second.bytes;
    if (after.size() <= before.size() ||
        after.compare(0, before.size(), before) != 0) {
      return;
    }
    std::size_t whole = before.size() + (after.size() - before.size()) / 2;
    data.bytes = after.substr(0, whole);
    data.bytes.append(after.size() - whole, '\0');
  }

  // The names of `path`'s folder, to change at `call`; none for a folder
  // not watched.
  Names* names_of(int call, const std::string& path) {
    auto found = folders_.find(folder_part(path));
    if (found == folders_.end()) return nullptr;
    History<Names>& history = found->second;
    if (history.back().first != call) {
      history.push_back({call, history.back().second});
    }
    return &history.back().second;
  }
  Data* data_of(int call, int handle) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) return nullptr;
    History<Data>& history = data_[found->second];
    if (history.back().first != call) {
      history.push_back({call, history.back().second});
    }
    return &history.back().second;
  }
  int current_id(const std::string& path) const {
    auto found = folders_.find(folder_part(path));
    if (found == folders_.end()) return -1;
    const Names& names = found->second.back().second;
    auto name = names.find(name_part(path));
    return name == names.end() ? -1 : name->second;
  }

  std::map<std::string, History<Names>> folders_;
  std::map<int, History<Data>> data_;
  std::map<int, int> handles_;
  std::map<int, int> file_syncs_;
  std::map<std::string, int> folder_syncs_;
  std::string first_folder_;
  int next_id_ = 1;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_DURABLE_STATE_H_
