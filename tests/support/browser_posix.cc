#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/browser.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace korvant::test {
namespace {

constexpr int kTimeoutMs = 60000;

void append_utf8(std::string& out, unsigned long point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The user-data folder of the one browser of the test program.
const ScratchDir& profile() {
  static ScratchDir folder;
  return folder;
}

}  // namespace

std::optional<std::string> json_string(const std::string& json,
                                       const std::string& key) {
  std::string opening = "\"" + key + "\":\"";
  std::size_t at = json.find(opening);
  if (at == std::string::npos) return std::nullopt;
  std::string value;
  for (std::size_t i = at + opening.size(); i < json.size(); ++i) {
    char c = json[i];
    if (c == '"') return value;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i >= json.size()) break;
    switch (json[i]) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'u': {
        unsigned long point =
            std::strtoul(json.substr(i + 1, 4).c_str(), nullptr, 16);
        i += 4;
        if (point >= 0xD800 && point < 0xDC00 &&
            json.compare(i + 1, 2, "\\u") == 0) {
          unsigned long low =
              std::strtoul(json.substr(i + 3, 4).c_str(), nullptr, 16);
          point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(value, point);
        break;
      }
      default:
        value += json[i];
    }
  }
  return std::nullopt;
}

std::string json_quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Browser::Browser() {
  if (::access(kChromium, X_OK) != 0) {
    trouble_ = "chromium is not installed";
    return;
  }
  int to[2];
  int from[2];
  if (::pipe(to) != 0 || ::pipe(from) != 0) {
    trouble_ = "no pipes";
    return;
  }
  std::string data_dir = "--user-data-dir=" + profile().path();
  // Chromium and the libraries under it keep their settings and caches in
  // the home folder, and as root make it when it is missing: they get a
  // home in the profile, so that the tests leave nothing outside their
  // scratch folders. Its sandbox cannot start as root, and is kept for
  // everyone else.
  // Its temporary folders (org.chromium.Chromium.*), which it leaves
  // behind, go in the profile too.
  const std::string home = profile().file("home");
  const std::string temporary = profile().file("tmp");
  (void)::mkdir(home.c_str(), 0700);
  (void)::mkdir(temporary.c_str(), 0700);
  std::vector<std::string> environment = {
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
      "XDG_CACHE_HOME=" + home + "/.cache",
      "XDG_DATA_HOME=" + home + "/.local/share", "TMPDIR=" + temporary};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string name(*variable, std::strcspn(*variable, "="));
    if (name != "HOME" && name != "TMPDIR" && name.rfind("XDG_", 0) != 0) {
      environment.emplace_back(*variable);
    }
  }
  std::vector<std::string> arguments = {kChromium,
                                        "--headless=new",
                                        "--disable-gpu",
                                        "--no-first-run",
                                        "--no-default-browser-check",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--remote-debugging-pipe",
                                        data_dir,
                                        "about:blank"};
  if (::geteuid() == 0) arguments.insert(arguments.begin() + 1, "--no-sandbox");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The protocol's pipes are descriptors 3 (in) and 4 (out).
    int in = ::dup(to[0]);
    int out = ::dup(from[1]);
    ::dup2(in, 3);
    ::dup2(out, 4);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 5; fd < 256; ++fd) ::close(fd);
    ::execve(kChromium, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  to_browser_ = to[1];
  from_browser_ = from[0];
  auto target = call("Target.createTarget", "{\"url\":\"about:blank\"}");
  std::optional<std::string> id;
  if (target) id = json_string(*target, "targetId");
  auto attached =
      id ? call("Target.attachToTarget",
                "{\"targetId\":" + json_quoted(*id) + ",\"flatten\":true}")
         : std::nullopt;
  std::optional<std::string> session;
  if (attached) session = json_string(*attached, "sessionId");
  if (!session) {
    if (trouble_.empty()) trouble_ = "the browser gave no page to drive";
    return;
  }
  session_ = *session;
  for (const char* domain : {"Page.enable", "Network.enable"}) {
    if (!call(domain, "{}")) return;
  }
}

Browser::~Browser() {
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool Browser::load(const std::string& path) {
  page_url_ = "file://" + path;
  loaded_ = false;
  if (!call("Page.navigate", "{\"url\":" + json_quoted(page_url_) + "}")) {
    return false;
  }
  while (!loaded_) {
    if (!next_message()) return false;
  }
  return true;
}

std::optional<std::string> Browser::evaluate(const std::string& expression) {
  auto answer =
      call("Runtime.evaluate", "{\"expression\":" + json_quoted(expression) +
                                   ",\"returnByValue\":true}");
  if (!answer) return std::nullopt;
  return json_string(*answer, "value");
}

std::optional<std::string> Browser::call(const std::string& method,
                                         const std::string& params) {
  if (to_browser_ < 0) return std::nullopt;
  int id = next_id_++;
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" +
                        method + "\",\"params\":" + params;
  if (!session_.empty()) message += ",\"sessionId\":" + json_quoted(session_);
  message += "}";
  message += '\0';
  for (std::size_t sent = 0; sent < message.size();) {
    ssize_t put =
        ::write(to_browser_, message.data() + sent, message.size() - sent);
    if (put < 0) {
      trouble_ = "the browser stopped reading";
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(put);
  }
  std::string answer_start = "{\"id\":" + std::to_string(id) + ",";
  for (;;) {
    auto reply = next_message();
    if (!reply) return std::nullopt;
    if (reply->rfind(answer_start, 0) != 0) continue;
    if (reply->find("\"error\":") != std::string::npos &&
        reply->find("\"result\":") == std::string::npos) {
      trouble_ = method + " failed: " + *reply;
      return std::nullopt;
    }
    return reply;
  }
}

std::optional<std::string> Browser::next_message() {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  for (;;) {
    std::size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      std::string message = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      note_event(message);
      return message;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{from_browser_, POLLIN, 0};
    if (left.count() <= 0 ||
        ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      trouble_ = "the browser did not answer in time";
      return std::nullopt;
    }
    char buffer[65536];
    ssize_t got = ::read(from_browser_, buffer, sizeof buffer);
    if (got <= 0) {
      trouble_ = "the browser ended";
      return std::nullopt;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

void Browser::note_event(const std::string& message) {
  if (message.find("\"method\":\"Page.loadEventFired\"") != std::string::npos) {
    loaded_ = true;
  } else if (message.find("\"method\":\"Page.javascriptDialogOpening\"") !=
             std::string::npos) {
    dialog_opened_ = true;
  } else if (message.find("\"method\":\"Network.requestWillBeSent\"") !=
             std::string::npos) {
    auto url = json_string(message, "url");
    if (url && *url != page_url_) fetched_.push_back(*url);
  }
}

}  // namespace korvant::test
