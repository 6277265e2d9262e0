// The floor that a run's writes stand on: one process, on one thread,
// that reads the echolist and writes each output's bytes from memory, as
// many as the real output has, in step with the reading, and no more.
//
//   floor [--replace] [--read BYTES] LIST FILE=BYTES ...
//
// With --replace, the files are replaced as a careful program must, and
// no more carefully: each output's bytes go to a new file beside it, each
// file is synced and closed, their folders synced, each file renamed over
// its name, and the folders synced again. --read sets the size of the
// list's reads, 64 KiB unless it says otherwise.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDefaultRead = 1 << 16;

// One file to write, and how far it has come.
struct Output {
  std::string path;
  std::string staged;  // the new file beside it, with --replace
  unsigned long long bytes = 0;
  unsigned long long written = 0;
  int fd = -1;
};

[[noreturn]] void fail(const std::string& what) {
  (void)std::fprintf(stderr, "floor: %s: %s\n", what.c_str(),
                     std::strerror(errno));
  std::exit(1);
}

void write_all(int fd, const char* data, std::size_t size,
               const std::string& path) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put <= 0) fail(path);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

// Syncs each folder of `outputs` once.
void sync_folders(const std::vector<Output>& outputs) {
  std::vector<std::string> done;
  for (const Output& output : outputs) {
    std::string folder = folder_of(output.path);
    if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
    done.push_back(folder);
    int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) fail(folder);
    ::close(fd);
  }
}

int main(int argc, char** argv) {
  int first = 1;
  bool replace = false;
  std::size_t read_size = kDefaultRead;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    std::string option = argv[first];
    if (option == "--replace") {
      replace = true;
    } else if (option == "--read" && first + 1 < argc) {
      read_size =
          static_cast<std::size_t>(std::strtoul(argv[++first], nullptr, 10));
    } else {
      break;
    }
  }
  if (argc - first < 2 || read_size == 0) {
    (void)std::fprintf(
        stderr,
        "usage: floor [--replace] [--read BYTES] LIST FILE=BYTES ...\n");
    return 2;
  }
  const std::string list = argv[first];
  std::vector<Output> outputs;
  for (int i = first + 1; i < argc; ++i) {
    std::string word = argv[i];
    std::size_t equals = word.rfind('=');
    if (equals == std::string::npos) fail("FILE=BYTES: " + word);
    Output output;
    output.path = word.substr(0, equals);
    output.bytes = std::strtoull(word.c_str() + equals + 1, nullptr, 10);
    output.staged = replace ? folder_of(output.path) + ".floor-new" +
                                  std::to_string(outputs.size())
                            : output.path;
    output.fd = ::open(output.staged.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output.fd < 0) fail(output.staged);
    outputs.push_back(output);
  }
  int in = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (in < 0 || ::fstat(in, &status) != 0) fail(list);
  const auto list_bytes = static_cast<unsigned long long>(status.st_size);
  std::vector<char> chunk(read_size);
  // The bytes that stand for every output's: its own are no cheaper to
  // write.
  std::vector<char> memory(1 << 18, 'x');
  unsigned long long read_so_far = 0;
  for (;;) {
    ssize_t got = ::read(in, chunk.data(), chunk.size());
    if (got < 0) fail(list);
    read_so_far += static_cast<unsigned long long>(got);
    for (Output& output : outputs) {
      unsigned long long due = got == 0 || list_bytes == 0
                                   ? output.bytes
                                   : output.bytes * read_so_far / list_bytes;
      while (output.written < due) {
        auto part = static_cast<std::size_t>(
            std::min<unsigned long long>(due - output.written, memory.size()));
        write_all(output.fd, memory.data(), part, output.staged);
        output.written += part;
      }
    }
    if (got == 0) break;
  }
  ::close(in);
  for (Output& output : outputs) {
    if (replace && ::fsync(output.fd) != 0) fail(output.staged);
    if (::close(output.fd) != 0) fail(output.staged);
  }
  if (!replace) return 0;
  sync_folders(outputs);
  for (const Output& output : outputs) {
    if (::rename(output.staged.c_str(), output.path.c_str()) != 0) {
      fail(output.path);
    }
  }
  sync_folders(outputs);
  return 0;
}
